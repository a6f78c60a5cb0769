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

std::optional<PennantConfiguration::StoreHosts> storeHostsDefault() {
    const auto value = core::UserDefaults::standard().object("PennantStoreHosts");
    if (!value)
        return std::nullopt;
    if (value->isString())
        return PennantConfiguration::parseStoreHosts(value->utf8());
    if (!value->isArray() || value->array().size() != PennantConfiguration::StoreHostCount)
        return std::nullopt;
    PennantConfiguration::StoreHosts hosts;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const auto& item = value->array()[i];
        if (!item.isString() || !PennantConfiguration::isHostName(item.utf8()))
            return std::nullopt;
        hosts[i] = item.utf8();
    }
    return hosts;
}

} // namespace

bool PennantConfiguration::isHostName(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-')
        return false;
    for (char c : name) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '-' && c != '.')
            return false;
    }
    return true;
}

std::optional<PennantConfiguration::StoreHosts> PennantConfiguration::parseStoreHosts(std::string_view text) {
    StoreHosts hosts;
    std::size_t count = 0;
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view name = text.substr(0, comma);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (count == hosts.size() || !isHostName(name))
            return std::nullopt;
        hosts[count++] = std::string(name);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != hosts.size())
        return std::nullopt;
    return hosts;
}

bool PennantConfiguration::setStoreHosts(std::optional<StoreHosts> hosts) {
    if (hosts) {
        for (const auto& name : *hosts) {
            if (!isHostName(name))
                return false;
        }
    }
    m_storeHosts = std::move(hosts);
    return true;
}

bool PennantConfiguration::setAffiliateHost(std::optional<std::string> host) {
    if (host && !isHostName(*host))
        return false;
    m_affiliateHost = std::move(host);
    return true;
}

PennantConfiguration::StoreHosts PennantConfiguration::storeHosts() const {
    if (m_storeHosts)
        return *m_storeHosts;
    if (auto hosts = storeHostsDefault())
        return *hosts;
    return {"store.pelmo.example", "apps.pelmo.example", "music.pelmo.example", "books.pelmo.example"};
}

std::string PennantConfiguration::affiliateHost() const {
    if (m_affiliateHost)
        return *m_affiliateHost;
    if (auto host = defaultsText("PennantAffiliateHost"); host && isHostName(*host))
        return *host;
    return "click.pelmo.example";
}

bool PennantConfiguration::pauseRefreshWhileCovered() const {
    if (m_pauseRefreshWhileCovered)
        return *m_pauseRefreshWhileCovered;
    const auto value = core::UserDefaults::standard().object("PennantPauseRefreshWhileCovered");
    if (!value)
        return false;
    if (value->isString()) {
        const std::string text = value->utf8();
        return text == "1" || text == "true" || text == "YES" || text == "yes";
    }
    return value->isNumeric() && value->boolean();
}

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
