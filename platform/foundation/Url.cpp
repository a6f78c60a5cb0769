/*
 * Parses URL text into its still-escaped components, using GLib's URI splitter for the syntax
 * after a character-level check of its own. It also derives file paths, decoded paths and query
 * pairs from those components. A Url is only built by parse(); resolved references and file URLs
 * yield text that is parsed again, so every Url passes the same checks. GLib hands back allocated
 * strings, which take() copies and frees.
 */
#include "platform/foundation/Url.h"

#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/String.h"

#include <glib.h>

namespace core {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The character-level rules; the component syntax is left to GLib's splitter.
bool hasValidCharacters(std::string_view text) {
    // Counted so that a second '#' rejects the text, since only one fragment delimiter is allowed.
    int hashes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F)
            return false;
        switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return false;
        case '#':
            if (++hashes > 1)
                return false;
            break;
        case '%':
            // The escape must fit inside the text: "a%4" has size 3 and i + 2 = 3, so it is
            // rejected.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

std::optional<std::string> take(gchar* part) {
    if (!part)
        return std::nullopt;
    std::string s(part);
    g_free(part);
    return s;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    // Checked before GLib sees the text, because the splitter does not apply these character
    // rules.
    if (text.empty() || !hasValidCharacters(text))
        return std::nullopt;
    std::string owned(text);
    gchar *scheme = nullptr, *userinfo = nullptr, *host = nullptr, *path = nullptr, *query = nullptr,
          *fragment = nullptr;
    gint port = -1;
    // G_URI_FLAGS_ENCODED leaves percent escapes undecoded in each component; a port of -1 after
    // the split means none was given, and m_port stays empty.
    if (!g_uri_split(owned.c_str(), G_URI_FLAGS_ENCODED, &scheme, &userinfo, &host, &port, &path, &query,
                     &fragment, nullptr))
        return std::nullopt;
    Url url;
    url.m_text = std::move(owned);
    if (scheme) {
        // Lower-cased into a new string, so both that copy and GLib's original must be freed.
        gchar* lower = g_ascii_strdown(scheme, -1);
        url.m_scheme = lower;
        g_free(lower);
        g_free(scheme);
    }
    url.m_userInfo = take(userinfo);
    url.m_host = take(host);
    if (port >= 0)
        url.m_port = port;
    // An absent path is stored as empty, which is why path() is not optional.
    url.m_path = take(path).value_or(std::string());
    url.m_query = take(query);
    url.m_fragment = take(fragment);
    return url;
}

std::optional<Url> Url::parse(std::string_view reference, const Url& base) {
    if (!base.isAbsolute())
        return std::nullopt;
    auto ref = parse(reference);
    if (!ref)
        return std::nullopt;
    // An absolute reference needs no base and is returned as parsed.
    if (ref->isAbsolute())
        return ref;
    gchar* resolved = g_uri_resolve_relative(base.m_text.c_str(), ref->m_text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    auto text = take(resolved);
    if (!text)
        return std::nullopt;
    // The resolved text is parsed again so its components are split and checked like any other
    // Url.
    return parse(*text);
}

Url Url::fileUrl(std::string_view path) {
    std::string owned(path);
    // With no base directory, g_canonicalize_filename resolves a relative path against the current
    // directory and removes . and .. segments.
    gchar* absolute = g_canonicalize_filename(owned.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    g_free(absolute);
    std::optional<Url> url = uri ? parse(uri) : std::nullopt;
    g_free(uri);
    // g_filename_to_uri escapes everything that needs it, so the result always parses.
    return url ? *url : *parse("file:///");
}

std::optional<std::string> Url::decodedPath() const {
    auto decoded = PercentEscaping::unescape(m_path);
    if (!decoded || !isValidUtf8(*decoded))
        return std::nullopt;
    return decoded;
}

std::optional<std::string> Url::filePath() const {
    if (!isFileUrl())
        return std::nullopt;
    // Only the local host may be named; the query and fragment are not part of the file.
    if (m_host && !m_host->empty() && *m_host != "localhost")
        return std::nullopt;
    auto decoded = PercentEscaping::unescape(m_path);
    // The decoded path must be absolute and free of NUL bytes; otherwise "%00" would cut the path
    // short when it is handed to C file functions.
    if (!decoded || decoded->empty() || (*decoded)[0] != '/' || decoded->find('\0') != std::string::npos)
        return std::nullopt;
    return decoded;
}

std::vector<std::pair<std::string, std::string>> Url::queryItems(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> items;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // A trailing or doubled '&' yields an empty pair, which is skipped: "a=1&&b" gives ("a",
        // "1") and ("b", "").
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        std::size_t eq = pair.find('=');
        auto key = PercentEscaping::unescape(pair.substr(0, eq), true);
        auto value = eq == std::string_view::npos ? std::optional<std::string>(std::string())
                                                  : PercentEscaping::unescape(pair.substr(eq + 1), true);
        if (key && value)
            items.emplace_back(std::move(*key), std::move(*value));
    }
    return items;
}

} // namespace core
