#include "ads/public/PennantServerSettings.h"

#include "ads/core/PennantConfiguration.h"

void PennantServerSettings::setAdServer(std::optional<std::string> baseURL) {
    PennantConfiguration::shared().setAdServer(std::move(baseURL));
}

void PennantServerSettings::setRequestHost(std::optional<std::string> baseURL) {
    PennantConfiguration::shared().setRequestHost(std::move(baseURL));
}

void PennantServerSettings::setStaticHost(std::optional<std::string> baseURL) {
    PennantConfiguration::shared().setStaticHost(std::move(baseURL));
}
