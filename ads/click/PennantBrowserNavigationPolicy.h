#pragma once

namespace core {
class Url;
}
class PennantConfiguration;

// What the in-ad browser does with a navigation, decided by its URL alone (exact, case-sensitive
// comparisons, in this order): local files are refused; "about:" pages load; any scheme other than
// http and https, the map service's hosts and the video site's watch pages go to the system; store
// links load while their store link is resolved in the background; everything else loads. Only
// the refusal stops the web view: it is told to go on in every other case (it shows nothing for a
// scheme it cannot display).
class PennantBrowserNavigationPolicy {
public:
    enum class Decision { Refuse, Load, HandToSystem, ResolveStoreLink };

    static Decision decide(const core::Url& url, const PennantConfiguration& configuration);
    // Whether the web view goes on with the navigation.
    static bool allowsLoad(Decision decision) { return decision != Decision::Refuse; }
};
