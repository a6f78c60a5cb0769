#include "ads/public/PennantServerSettings.h"

#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"

void PennantServerSettings::setAdServer(std::optional<std::string> baseURL) {
    PennantEnvironment::sharedConfiguration().setAdServer(std::move(baseURL));
}

void PennantServerSettings::setRequestHost(std::optional<std::string> baseURL) {
    PennantEnvironment::sharedConfiguration().setRequestHost(std::move(baseURL));
}

void PennantServerSettings::setStaticHost(std::optional<std::string> baseURL) {
    PennantEnvironment::sharedConfiguration().setStaticHost(std::move(baseURL));
}
