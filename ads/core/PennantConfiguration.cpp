#include "ads/core/PennantConfiguration.h"

#include "platform/foundation/UserDefaults.h"

#include <cstdlib>

namespace {

std::optional<std::string> defaultsText(const char* key) {
    const auto value = core::UserDefaults::standard().object(key);
    if (!value || !value->isString() || value->string().empty())
        return std::nullopt;
    return value->utf8();
}

} // namespace

std::optional<std::string> PennantConfiguration::normalized(std::optional<std::string> baseURL) {
    if (!baseURL)
        return std::nullopt;
    while (!baseURL->empty() && (baseURL->back() == '/' || baseURL->back() == ' '))
        baseURL->pop_back();
    while (!baseURL->empty() && baseURL->front() == ' ')
        baseURL->erase(0, 1);
    if (baseURL->empty())
        return std::nullopt;
    return baseURL;
}

void PennantConfiguration::setAdServer(std::optional<std::string> baseURL) {
    setRequestHost(baseURL);
    setStaticHost(std::move(baseURL));
}

std::string PennantConfiguration::resolve(const std::optional<std::string>& explicitValue,
                                          const char* specificKey) const {
    if (explicitValue)
        return *explicitValue;
    if (const char* environment = std::getenv(EnvironmentVariable))
        if (auto value = normalized(std::string(environment)))
            return *value;
    if (auto value = normalized(defaultsText(specificKey)))
        return *value;
    if (auto value = normalized(defaultsText("PennantAdServer")))
        return *value;
    return DefaultHost;
}

std::string PennantConfiguration::requestHost() const {
    return resolve(m_requestHost, "PennantRequestHost");
}

std::string PennantConfiguration::staticHost() const {
    return resolve(m_staticHost, "PennantStaticHost");
}

std::string PennantConfiguration::defaultAdEndpoint() const {
    return requestHost() + "/ad_source.php";
}
