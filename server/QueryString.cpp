#include "server/QueryString.h"

#include "platform/foundation/PercentEscaping.h"

namespace adserver {

// A '+' stays a plus: the client does not escape it, so reading it as a space would misreport
// what was sent.
std::optional<std::string> QueryString::percentDecode(std::string_view text) {
    return core::PercentEscaping::unescape(text);
}

std::map<std::string, std::string> QueryString::parse(std::string_view query) {
    std::map<std::string, std::string> result;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty())
            continue;
        size_t eq = piece.find('=');
        std::string_view rawKey = piece.substr(0, eq);
        std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        // A pair that does not decode is kept as sent rather than dropped: the event log should
        // show what arrived.
        std::string key = percentDecode(rawKey).value_or(std::string(rawKey));
        std::string value = percentDecode(rawValue).value_or(std::string(rawValue));
        result[key] = value;
    }
    return result;
}

std::string QueryString::percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

} // namespace adserver
