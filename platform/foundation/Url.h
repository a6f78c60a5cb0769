#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// A URL or relative reference, kept as its text and split into its components (still
// percent-escaped, as they stand in the text). Made only from text that is a valid URL: no
// spaces, control characters or bytes outside ASCII, no " < > \ ^ ` { | }, every '%' followed
// by two hex digits, at most one '#', a port of digits up to 65535.
class Url {
public:
    // Nothing for empty or malformed text (callers report that as their own error).
    static std::optional<Url> parse(std::string_view text);
    // `reference` resolved against `base` (an absolute URL); nothing when either is malformed or
    // the base has no scheme.
    static std::optional<Url> parse(std::string_view reference, const Url& base);
    // A file URL for a local path; a relative path is taken from the current directory.
    static Url fileUrl(std::string_view path);

    // The full text: for a parsed URL exactly the text it was made from.
    const std::string& absoluteString() const noexcept { return m_text; }
    // Lower-cased scheme; empty for a relative reference.
    const std::string& scheme() const noexcept { return m_scheme; }
    bool isAbsolute() const noexcept { return !m_scheme.empty(); }
    bool isFileUrl() const noexcept { return m_scheme == "file"; }
    // The parts that may be absent entirely are optional; "http://h/?" has an empty query.
    const std::optional<std::string>& userInfo() const noexcept { return m_userInfo; }
    const std::optional<std::string>& host() const noexcept { return m_host; }  // IPv6 without brackets
    std::optional<int> port() const noexcept { return m_port; }
    const std::string& path() const noexcept { return m_path; }
    const std::optional<std::string>& query() const noexcept { return m_query; }
    const std::optional<std::string>& fragment() const noexcept { return m_fragment; }

    // The path with its escapes decoded (nothing if that is not valid UTF-8).
    std::optional<std::string> decodedPath() const;
    // For file URLs, the local path; nothing otherwise.
    std::optional<std::string> filePath() const;
    // The reference resolved against this URL.
    std::optional<Url> resolve(std::string_view reference) const { return parse(reference, *this); }

    // Splits "a=1&b=x+y%21" into decoded pairs ("b" → "x y!"); a pair without '=' has an empty
    // value; pairs whose escapes are broken are skipped.
    static std::vector<std::pair<std::string, std::string>> queryItems(std::string_view query);

    friend bool operator==(const Url& a, const Url& b) noexcept { return a.m_text == b.m_text; }

private:
    Url() = default;
    std::string m_text;
    std::string m_scheme;
    std::optional<std::string> m_userInfo;
    std::optional<std::string> m_host;
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

} // namespace core
