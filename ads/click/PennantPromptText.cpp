/*
 * Helpers for the click prompts. One picks the environment's localizer, falling back to the shared
 * one. One puts a single argument into a localized format. One reads the system's major version
 * number, parsing it the way an integer read from text is parsed.
 */
#include "ads/click/PennantPromptText.h"

#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantLocalizer.h"
#include "platform/foundation/Device.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace pennant_prompt {

PennantLocalizer& localizer(const std::shared_ptr<PennantEnvironment>& environment) {
    return environment ? environment->localizer() : PennantLocalizer::sharedLocalizer();
}

// Only the first "%@" is replaced, and a text without one comes back unchanged; "Open %@?" with
// "the page" gives "Open the page?".
std::string format(PennantLocalizer& localizer, std::string_view format, std::string_view argument) {
    std::string text = localizer.localizedStringForKey(format);
    if (auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// Examples: "10.3.1" reads 10, " -2.x" reads -2, and "" or "beta" read 0 because no digits follow.
int systemMajorVersion() {
    const std::string version = core::Device::systemVersion();
    const std::string_view major = std::string_view(version).substr(0, version.find('.'));
    // Read as an integer reads text: leading blanks, a sign, then digits up to the first other
    // character.
    std::size_t i = 0;
    while (i < major.size() && std::isspace(static_cast<unsigned char>(major[i])))
        ++i;
    bool negative = false;
    if (i < major.size() && (major[i] == '+' || major[i] == '-'))
        negative = major[i++] == '-';
    long long value = 0;
    for (; i < major.size() && std::isdigit(static_cast<unsigned char>(major[i])); ++i)
        value = std::min<long long>(value * 10 + (major[i] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

} // namespace pennant_prompt
