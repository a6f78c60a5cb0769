/*
 * Decides whether a URL handed to another application is opened or refused, and phrases the
 * outcome as a log line. decide checks in order: a scheme is present, it is not a local or script
 * scheme, a listed application owns it, the URL parses, web schemes name a host, and tel holds a
 * number. The first failure sets the reason and returns with no application set.
 */
#include "platform/ui/URLHandOff.h"

#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/Url.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ui {

namespace {

struct SchemeOwner {
    std::string_view scheme;
    std::string_view application;
};

// The applications that take URLs handed over, by scheme.
constexpr std::array kOwners{
    SchemeOwner{"tel", "Phone"},           SchemeOwner{"sms", "Messages"}, SchemeOwner{"mailto", "Mail"},
    SchemeOwner{"http", "Safari"},         SchemeOwner{"https", "Safari"}, SchemeOwner{"itms", "App Store"},
    SchemeOwner{"itms-apps", "App Store"},
};

// Schemes that reach local files or run script: refused by name, whatever handlers exist.
constexpr std::array<std::string_view, 6> kLocalSchemes{"file",  "data", "javascript",
                                                        "about", "blob", "vbscript"};

// The scheme as written before the first ':', lower-cased; empty when the text does not start
// with one.
std::string schemeOf(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other))
            return {};
        scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return scheme;
}

} // namespace

URLHandOff URLHandOff::decide(const std::string& url) {
    URLHandOff result;
    result.m_url = url;
    result.m_scheme = schemeOf(url);
    const std::string& scheme = result.m_scheme;
    if (scheme.empty()) {
        result.m_reason = "it has no scheme";
        return result;
    }
    // These are checked before the owner table, so they stay refused even if an owner for them
    // were listed.
    if (std::find(kLocalSchemes.begin(), kLocalSchemes.end(), scheme) != kLocalSchemes.end()) {
        result.m_reason = "local and script URLs are never opened";
        return result;
    }
    auto owner = std::find_if(kOwners.begin(), kOwners.end(),
                              [&](const SchemeOwner& o) { return o.scheme == scheme; });
    if (owner == kOwners.end()) {
        result.m_reason = "no application opens " + scheme + ": URLs";
        return result;
    }
    auto parsed = core::Url::parse(url);
    if (!parsed) {
        result.m_reason = "it is not a valid URL";
        return result;
    }
    if ((scheme == "http" || scheme == "https") && parsed->host().value_or("").empty()) {
        result.m_reason = "it names no host";
        return result;
    }
    if (scheme == "tel") {
        // Example: "tel:555%20123?x" drops "tel:" and the query, then unescapes to "555 123". When
        // unescaping fails, the raw text is kept. A number of only spaces, like "tel:%20", is
        // refused.
        std::string_view number(url);
        number.remove_prefix(scheme.size() + 1);
        if (number.starts_with("//"))
            number.remove_prefix(2);
        if (auto end = number.find_first_of("?#"); end != std::string_view::npos)
            number = number.substr(0, end);
        result.m_phoneNumber = core::PercentEscaping::unescape(number).value_or(std::string(number));
        if (result.m_phoneNumber.find_first_not_of(" ") == std::string::npos) {
            result.m_reason = "it holds no phone number";
            return result;
        }
    }
    result.m_application = std::string(owner->application);
    return result;
}

std::string URLHandOff::logLine() const {
    // A refused URL logs its reason; an accepted one names the application that takes it.
    if (isRefused())
        return "Refused to open URL " + m_url + ": " + m_reason + ".";
    return "Opening URL " + m_url + " in " + m_application + ".";
}

} // namespace ui
