/*
 * Resolves the ad client's hosts and switches, each from the first source with a usable value: an
 * override set on the object, then (for the request and static hosts) an environment variable,
 * then user defaults, then a built-in fallback. The host-list and affiliate setters refuse an
 * invalid value by answering false and keep the old one; passing nothing clears the override. The
 * getters read user defaults on every call rather than caching them.
 */
#include "ads/core/PennantConfiguration.h"

#include "platform/foundation/UserDefaults.h"

#include <cstdlib>

namespace {

// Non-text values and empty text count as absent, so the caller falls through to its next source.
std::optional<std::string> defaultsText(const char* key) {
    const auto value = core::UserDefaults::standard().object(key);
    if (!value || !value->isString() || value->string().empty())
        return std::nullopt;
    return value->utf8();
}

// Exactly N names separated by commas (spaces around each ignored), each accepted by `valid`.
template <std::size_t N>
std::optional<std::array<std::string, N>> parseNames(std::string_view text, bool (*valid)(std::string_view)) {
    std::array<std::string, N> names;
    std::size_t count = 0;
    // Each pass takes the text up to the next comma: with N = 2, "a, b" gives a and b, while
    // "a,b," fails on its third name and "a" fails the count check after the loop.
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view name = text.substr(0, comma);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        // Testing the count before storing keeps writes inside the array and rejects any name
        // beyond the N-th.
        if (count == names.size() || !valid(name))
            return std::nullopt;
        names[count++] = std::string(name);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != names.size())
        return std::nullopt;
    return names;
}

// A user default holding N names: an array of texts, or one text of names separated by commas.
template <std::size_t N>
std::optional<std::array<std::string, N>> namesDefault(const char* key, bool (*valid)(std::string_view)) {
    // An array must hold exactly N texts, each valid; one bad item discards the whole default
    // rather than part of it.
    const auto value = core::UserDefaults::standard().object(key);
    if (!value)
        return std::nullopt;
    if (value->isString())
        return parseNames<N>(value->utf8(), valid);
    if (!value->isArray() || value->array().size() != N)
        return std::nullopt;
    std::array<std::string, N> names;
    for (std::size_t i = 0; i < N; ++i) {
        const auto& item = value->array()[i];
        if (!item.isString() || !valid(item.utf8()))
            return std::nullopt;
        names[i] = item.utf8();
    }
    return names;
}

std::optional<PennantConfiguration::StoreHosts> storeHostsDefault() {
    return namesDefault<PennantConfiguration::StoreHostCount>("PennantStoreHosts",
                                                              PennantConfiguration::isHostName);
}

} // namespace

// Only ASCII letters, digits, '-' and '.', at most 253 bytes, not starting with '.' or '-'; a
// trailing dot is allowed, which isMapHostPrefix depends on.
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
    return parseNames<StoreHostCount>(text, isHostName);
}

// Requires the trailing dot: "maps.pelmo-maps." passes, while "maps" and a lone "." do not.
bool PennantConfiguration::isMapHostPrefix(std::string_view name) {
    return name.size() > 1 && name.back() == '.' && isHostName(name);
}

// The opposite of a map prefix: a name ending in '.' is refused, so no value passes both checks.
bool PennantConfiguration::isVideoHost(std::string_view name) {
    return isHostName(name) && name.back() != '.';
}

std::optional<PennantConfiguration::HostPair>
PennantConfiguration::parseMapHostPrefixes(std::string_view text) {
    return parseNames<2>(text, isMapHostPrefix);
}

std::optional<PennantConfiguration::HostPair> PennantConfiguration::parseVideoHosts(std::string_view text) {
    return parseNames<2>(text, isVideoHost);
}

// A refused pair leaves the previous override in place; nothing clears it, so the getter falls
// back to user defaults.
bool PennantConfiguration::setMapHostPrefixes(std::optional<HostPair> prefixes) {
    if (prefixes && !(isMapHostPrefix((*prefixes)[0]) && isMapHostPrefix((*prefixes)[1])))
        return false;
    m_mapHostPrefixes = std::move(prefixes);
    return true;
}

bool PennantConfiguration::setVideoHosts(std::optional<HostPair> hosts) {
    if (hosts && !(isVideoHost((*hosts)[0]) && isVideoHost((*hosts)[1])))
        return false;
    m_videoHosts = std::move(hosts);
    return true;
}

PennantConfiguration::HostPair PennantConfiguration::mapHostPrefixes() const {
    if (m_mapHostPrefixes)
        return *m_mapHostPrefixes;
    if (auto prefixes = namesDefault<2>("PennantMapHostPrefixes", isMapHostPrefix))
        return *prefixes;
    return {"maps.pelmo-maps.", "local.pelmo-maps."};
}

PennantConfiguration::HostPair PennantConfiguration::videoHosts() const {
    if (m_videoHosts)
        return *m_videoHosts;
    if (auto hosts = namesDefault<2>("PennantVideoHosts", isVideoHost))
        return *hosts;
    return {"www.pelmo-video.example", "pelmo-video.example"};
}

// All four names must pass before any is stored, so a partial list never replaces the override.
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
    // A missing default leaves the switch off.
    if (!value)
        return false;
    // Only these four spellings count as true, so "TRUE" or "on" leave the switch off, as do
    // values that are neither text nor numbers.
    if (value->isString()) {
        const std::string text = value->utf8();
        return text == "1" || text == "true" || text == "YES" || text == "yes";
    }
    return value->isNumeric() && value->boolean();
}

// Trims trailing slashes and spaces, then leading spaces: " host// " becomes "host", and text made
// only of slashes and spaces becomes nothing.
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
    // Copies the value for the request host before moving it into the static host, so both get the
    // same text.
    setRequestHost(baseURL);
    setStaticHost(std::move(baseURL));
}

// Order: the explicit override as given, the environment variable, the setting's own default, the
// shared PennantAdServer default, then DefaultHost; a source that trims to nothing is skipped.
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
    // Trimmed sources carry no trailing slash, so the path's leading slash joins them without
    // doubling.
    return requestHost() + "/ad_source.php";
}
