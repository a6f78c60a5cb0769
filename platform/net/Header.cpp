/*
 * Compares, looks up and checks HTTP header names and values, folding case for ASCII letters only.
 */
#include "platform/net/Header.h"

#include <algorithm>

namespace net {

namespace {

char lowerAscii(char c) noexcept {
    // Only A to Z are folded, so bytes outside ASCII compare exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isTokenChar(char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Besides letters and digits, these are the other characters the HTTP token rule allows.
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return extra.find(c) != std::string_view::npos;
}

} // namespace

bool sameHeaderName(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
    for (const Header& header : headers) {
        if (sameHeaderName(header.name, name))
            return header.value;
    }
    return std::nullopt;
}

bool isValidHeaderName(std::string_view name) noexcept {
    return !name.empty() && std::all_of(name.begin(), name.end(), isTokenChar);
}

bool isValidHeaderValue(std::string_view value) noexcept {
    // The length 3 is given so the NUL byte is part of the set; a plain literal would end before
    // it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace net
