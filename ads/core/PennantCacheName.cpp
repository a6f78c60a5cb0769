/*
 * Copies the bytes that keptAsIs accepts and percent-encodes every other byte as two uppercase hex
 * digits, after refusing empty or overlong names.
 */
#include "ads/core/PennantCacheName.h"

namespace {

bool keptAsIs(unsigned char c, bool first) {
    if (c <= 0x20 || c >= 0x7F)
        return false; // control characters, space, non-ASCII bytes
    if (c == '/' || c == '\\' || c == '%' || c == ':')
        return false;
    // Only a leading dot is encoded, so ".." becomes "%2E.", which can no longer name a parent or
    // hidden entry.
    if (first && c == '.')
        return false; // no ".", "..", or hidden files
    return true;
}

} // namespace

std::optional<std::string> PennantCacheName::fileNameFor(std::string_view name) {
    if (name.empty() || name.size() > MaxLength)
        return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (keptAsIs(c, i == 0)) {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            // High nibble first, then low: '/' (0x2F) becomes "%2F".
            result.push_back(hex[c >> 4]);
            result.push_back(hex[c & 0xF]);
        }
    }
    return result;
}
