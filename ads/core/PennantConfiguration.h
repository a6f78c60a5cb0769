#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Where the ad network lives: the request host (ad requests) and the static-content host
// (icons, pictures, string tables, the canvas page), each a base URL such as
// "http://127.0.0.1:8765" without a final slash.
//
// Each value is taken from the first of: a value set here (the command line: `--ad-server URL`
// sets both), the environment variable PENNANT_AD_SERVER (both), the user defaults
// "PennantRequestHost" / "PennantStaticHost", then "PennantAdServer" (both), and finally the
// demo server's loopback address.
//
// It also names the application store's link hosts and the affiliate redirect host, whose links
// the click-through opens in the store instead of a browser: each set here (the command line:
// `--store-hosts`, `--affiliate-host`), else the user defaults "PennantStoreHosts" (an array of
// four names, or the four names separated by commas) and "PennantAffiliateHost", else names under
// "pelmo.example" that no real store uses. The first store host is the main one, the host of
// every cleaned store link.
//
// Whether the banners hold back their fresh ads while a landing screen covers the application
// (off unless set here, from the command line's `--pause-refresh-while-covered`, or by the user
// default "PennantPauseRefreshWhileCovered", a boolean).
//
// Likewise the map service's two host prefixes (each ends with a dot and is matched as the start
// of a host) and the video site's two host names (matched exactly), whose links the in-ad browser
// hands to the system: each set here (the command line: `--map-host-prefixes`, `--video-hosts`),
// else the user defaults "PennantMapHostPrefixes" / "PennantVideoHosts" (an array of two names, or
// the two separated by a comma), else names under "pelmo-maps." and "pelmo-video.example".
//
// Each ad client environment has one. Main thread only.
class PennantConfiguration {
public:
    static constexpr const char* DefaultHost = "http://127.0.0.1:8765";
    static constexpr const char* EnvironmentVariable = "PENNANT_AD_SERVER";
    static constexpr std::size_t StoreHostCount = 4;
    using StoreHosts = std::array<std::string, StoreHostCount>;
    using HostPair = std::array<std::string, 2>;

    std::string requestHost() const;
    std::string staticHost() const;
    // The default ad request URL: the request host plus "/ad_source.php".
    std::string defaultAdEndpoint() const;

    void setAdServer(std::optional<std::string> baseURL);
    void setRequestHost(std::optional<std::string> baseURL) {
        m_requestHost = normalized(std::move(baseURL));
    }
    void setStaticHost(std::optional<std::string> baseURL) { m_staticHost = normalized(std::move(baseURL)); }

    StoreHosts storeHosts() const;
    std::string affiliateHost() const;
    // Nothing puts back the defaults' choice. False (nothing changed) for a name that is not a
    // host name.
    bool setStoreHosts(std::optional<StoreHosts> hosts);
    bool setAffiliateHost(std::optional<std::string> host);
    // Four host names separated by commas ("a.example,b.example,c.example,d.example").
    static std::optional<StoreHosts> parseStoreHosts(std::string_view text);
    static bool isHostName(std::string_view name);

    bool pauseRefreshWhileCovered() const;
    // Nothing leaves the choice to the user defaults.
    void setPauseRefreshWhileCovered(std::optional<bool> pause) { m_pauseRefreshWhileCovered = pause; }
    HostPair mapHostPrefixes() const;
    HostPair videoHosts() const;
    // False (nothing changed) for a prefix that is no host name ending with a dot, or a video host
    // that is no host name or ends with a dot.
    bool setMapHostPrefixes(std::optional<HostPair> prefixes);
    bool setVideoHosts(std::optional<HostPair> hosts);
    // Two names separated by a comma, each checked as a map prefix or as a video host.
    static std::optional<HostPair> parseMapHostPrefixes(std::string_view text);
    static std::optional<HostPair> parseVideoHosts(std::string_view text);
    static bool isMapHostPrefix(std::string_view name);
    static bool isVideoHost(std::string_view name);

    // Drops a final "/" so that paths can be appended as they are.
    static std::optional<std::string> normalized(std::optional<std::string> baseURL);

    PennantConfiguration() = default;
    PennantConfiguration(const PennantConfiguration&) = delete;
    PennantConfiguration& operator=(const PennantConfiguration&) = delete;

private:
    std::string resolve(const std::optional<std::string>& explicitValue, const char* specificKey) const;

    std::optional<std::string> m_requestHost;
    std::optional<std::string> m_staticHost;
    std::optional<StoreHosts> m_storeHosts;
    std::optional<std::string> m_affiliateHost;
    std::optional<bool> m_pauseRefreshWhileCovered;
    std::optional<HostPair> m_mapHostPrefixes;
    std::optional<HostPair> m_videoHosts;
};
