/*
 * Percent-escapes and unescapes URL text one byte at a time. Both escaping functions pass a
 * keep-test to escapeWith, which copies kept bytes and writes every other byte as '%' and two
 * upper-case hex digits; unescape reverses that, taking hex digits of either case.
 */
#include "platform/foundation/PercentEscaping.h"

namespace core {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isAsciiAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <typename Keep> std::string escapeWith(std::string_view text, Keep keep) {
    std::string out;
    // Only a lower bound: each escaped byte takes three characters instead of one.
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High nibble first: a space (0x20) becomes "%20", the byte 0xC3 becomes "%C3".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string PercentEscaping::escapeAscii(std::string_view text) {
    return escapeWith(text, [](unsigned char c) {
        if (isAsciiAlnum(c))
            return true;
        switch (c) {
        case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
        case ';': case '/': case '?': case ':': case '@': case '&': case '=': case '+': case '$':
        case ',':
            return true;
        default:
            return false;
        }
    });
}

std::string PercentEscaping::escapeComponent(std::string_view text) {
    return escapeWith(text, [](unsigned char c) {
        return isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

std::optional<std::string> PercentEscaping::unescape(std::string_view text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // The two digits must sit at i+1 and i+2, so a '%' among the last two characters, as
            // in "ab%4", fails.
            if (i + 2 >= text.size())
                return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%2B" gives 2*16+11 = 43, a '+', which is never turned into a space because this
            // branch has already taken it.
            out.push_back(static_cast<char>(hi * 16 + lo));
            // Together with the loop's ++i this steps past both digits.
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace core
