#include "platform/web/WebView.h"

#include <glib.h>

#include <cstdio>

namespace web {

namespace {

void appendEscape(std::string& out, gunichar c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
    out += buffer;
}

bool startsWithCaseless(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (g_ascii_tolower(text[at + i]) != prefix[i])
            return false;
    return true;
}

} // namespace

std::string WebView::scriptStringLiteral(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const char* start = text.data() + i;
        if (*start == '\0') {
            // GLib's decoder stops at a NUL; in a script it is one more control character.
            out += "\\u0000";
            ++i;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(text.size() - i));
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A byte that is not UTF-8 text stands for itself as the replacement character.
            out += "\\uFFFD";
            ++i;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(g_utf8_next_char(start) - start);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '<':
            // "</script" would end an inline script element around the literal.
            out += startsWithCaseless(text, i, "</script") ? "\\u003C" : "<";
            break;
        default:
            if (c < 0x20 || c == 0x7f || c == 0x2028 || c == 0x2029)
                appendEscape(out, c);
            else
                out.append(start, length);
        }
        i += length;
    }
    out += '"';
    return out;
}

} // namespace web
