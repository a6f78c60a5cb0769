/*
 * Passes each server setting on to the shared configuration, and while an ad server is set, points
 * the store and affiliate host names at that server's address through host aliases. Any call that
 * changes the ad server, the store hosts or the affiliate host rebuilds the aliases from the
 * configuration's current names. A comma-separated value that fails to parse returns false before
 * the configuration is touched.
 */
#include "ads/public/PennantServerSettings.h"

#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "platform/foundation/Url.h"
#include "platform/net/HostAliases.h"

#include <vector>

namespace {

// The names aliased to the ad server, and that server's address ("127.0.0.1:8765").
std::vector<std::string>& aliasedNames() {
    static std::vector<std::string> names;
    return names;
}
std::optional<std::string>& aliasAddress() {
    static std::optional<std::string> address;
    return address;
}

// Every alias set earlier is removed before new ones are added, so a name dropped from the
// configuration, or a cleared ad server, leaves no alias behind. Only names whose alias was set
// are remembered, so a failed set is never removed later.
void aliasPartnerHosts() {
    for (const auto& name : aliasedNames())
        net::HostAliases::remove(name);
    aliasedNames().clear();
    if (!aliasAddress())
        return;
    const auto& configuration = PennantEnvironment::sharedConfiguration();
    const auto storeHosts = configuration.storeHosts();
    std::vector<std::string> names(storeHosts.begin(), storeHosts.end());
    // The affiliate host is aliased along with the store hosts, all to the same address.
    names.push_back(configuration.affiliateHost());
    for (const auto& name : names) {
        if (net::HostAliases::set(name, *aliasAddress()))
            aliasedNames().push_back(name);
    }
}

std::optional<std::string> addressOf(const std::optional<std::string>& baseURL) {
    auto url = baseURL ? core::Url::parse(*baseURL) : std::nullopt;
    if (!url || !url->host() || url->host()->empty())
        return std::nullopt;
    std::string host = *url->host();
    // A host containing a colon is bracketed so the port separator stays distinct; host ::1 with
    // no port gives "[::1]:80".
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return host + ":" + std::to_string(url->port().value_or(url->scheme() == "https" ? 443 : 80));
}

} // namespace

void PennantServerSettings::setAdServer(std::optional<std::string> baseURL) {
    // The address is worked out before baseURL is moved into the configuration, since the move
    // leaves it unusable.
    aliasAddress() = addressOf(baseURL);
    PennantEnvironment::sharedConfiguration().setAdServer(std::move(baseURL));
    aliasPartnerHosts();
}

void PennantServerSettings::setRequestHost(std::optional<std::string> baseURL) {
    PennantEnvironment::sharedConfiguration().setRequestHost(std::move(baseURL));
}

void PennantServerSettings::setStaticHost(std::optional<std::string> baseURL) {
    PennantEnvironment::sharedConfiguration().setStaticHost(std::move(baseURL));
}

bool PennantServerSettings::setStoreHosts(std::optional<std::string> commaSeparatedHosts) {
    std::optional<PennantConfiguration::StoreHosts> hosts;
    if (commaSeparatedHosts) {
        hosts = PennantConfiguration::parseStoreHosts(*commaSeparatedHosts);
        if (!hosts)
            return false;
    }
    PennantEnvironment::sharedConfiguration().setStoreHosts(std::move(hosts));
    aliasPartnerHosts();
    return true;
}

bool PennantServerSettings::setMapHostPrefixes(std::optional<std::string> commaSeparatedPrefixes) {
    std::optional<PennantConfiguration::HostPair> prefixes;
    if (commaSeparatedPrefixes) {
        prefixes = PennantConfiguration::parseMapHostPrefixes(*commaSeparatedPrefixes);
        if (!prefixes)
            return false;
    }
    return PennantEnvironment::sharedConfiguration().setMapHostPrefixes(std::move(prefixes));
}

bool PennantServerSettings::setVideoHosts(std::optional<std::string> commaSeparatedHosts) {
    std::optional<PennantConfiguration::HostPair> hosts;
    if (commaSeparatedHosts) {
        hosts = PennantConfiguration::parseVideoHosts(*commaSeparatedHosts);
        if (!hosts)
            return false;
    }
    return PennantEnvironment::sharedConfiguration().setVideoHosts(std::move(hosts));
}

bool PennantServerSettings::setAffiliateHost(std::optional<std::string> host) {
    if (!PennantEnvironment::sharedConfiguration().setAffiliateHost(std::move(host)))
        return false;
    aliasPartnerHosts();
    return true;
}

void PennantServerSettings::setPauseRefreshWhileCovered(std::optional<bool> pause) {
    PennantEnvironment::sharedConfiguration().setPauseRefreshWhileCovered(pause);
}
