/*
 * Sorts a navigation by its URL through a fixed order of checks, each returning at its first
 * match: the scheme first, then the configured map host prefixes, then watch pages on the
 * configured video hosts, then store links, with loading as the fallback.
 */
#include "ads/click/PennantBrowserNavigationPolicy.h"

#include "ads/click/PennantITunesURLCleaner.h"
#include "ads/core/PennantConfiguration.h"
#include "platform/foundation/Url.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

PennantBrowserNavigationPolicy::Decision
PennantBrowserNavigationPolicy::decide(const core::Url& url, const PennantConfiguration& configuration) {
    const std::string& scheme = url.scheme();
    if (scheme == "file")
        return Decision::Refuse;
    if (scheme == "about")
        return Decision::Load;
    if (scheme != "http" && scheme != "https")
        return Decision::HandToSystem;

    const std::string host = url.host().value_or("");
    // A missing host compares as empty, and an empty prefix in the configuration matches every
    // host.
    for (const auto& prefix : configuration.mapHostPrefixes()) {
        if (startsWith(host, prefix))
            return Decision::HandToSystem;
    }
    for (const auto& videoHost : configuration.videoHosts()) {
        if (host == videoHost && (startsWith(url.path(), "/watch") || startsWith(url.path(), "/v/")))
            return Decision::HandToSystem;
    }
    if (PennantITunesURLCleaner::isITunesURL(url, configuration))
        return Decision::ResolveStoreLink;
    return Decision::Load;
}
