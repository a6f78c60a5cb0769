#pragma once

#include <optional>
#include <string>

// Where the banners made from now on find the ad network, for the host application to set before
// it asks for its first banner (typically from the command line). Each value is a base URL such
// as "http://127.0.0.1:8765"; a final "/" is dropped. Nothing set, or a value set back to nothing,
// leaves the choice to the environment variable PENNANT_AD_SERVER, then the user defaults, then
// the demo server's loopback address. Main thread only.
class PennantServerSettings {
public:
    // The request host (ad requests) and the static-content host (icons, pictures, string
    // tables) together.
    static void setAdServer(std::optional<std::string> baseURL);
    static void setRequestHost(std::optional<std::string> baseURL);
    static void setStaticHost(std::optional<std::string> baseURL);

    // The application store's four link hosts (the first is the main one) and the affiliate
    // redirect host, which decide what a click opens in the store. Nothing, or a value set back
    // to nothing, leaves the choice to the user defaults "PennantStoreHosts" and
    // "PennantAffiliateHost", then to names that no real store uses. False (nothing changed)
    // for names that are not host names.
    static bool setStoreHosts(std::optional<std::string> commaSeparatedHosts);
    static bool setAffiliateHost(std::optional<std::string> host);

    // Whether banners ask for no fresh ad while a landing screen covers the application (and ask
    // at once when it leaves, if one came due). Nothing leaves it to the user default
    // "PennantPauseRefreshWhileCovered"; off when that is not set either.
    static void setPauseRefreshWhileCovered(std::optional<bool> pause);

    // The map service's two host prefixes (each ending with a dot) and the video site's two host
    // names, whose links a landing page hands to the system, each pair separated by a comma.
    // Nothing leaves the choice to the user defaults "PennantMapHostPrefixes" and
    // "PennantVideoHosts", then to names no real service uses. False (nothing changed) for a
    // value that is not two such names.
    static bool setMapHostPrefixes(std::optional<std::string> commaSeparatedPrefixes);
    static bool setVideoHosts(std::optional<std::string> commaSeparatedHosts);

    // While an ad server is set here, the store and affiliate hosts are names of it: links to
    // them reach that server, so a demo network serves a store link's whole redirect chain.
};
