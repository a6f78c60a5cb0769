#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace adserver {

// Query strings as the ad client writes them: pairs split at "&" and the first "=", each side
// percent-decoded. A "+" stays a plus sign: the client does not escape it, so reading it as a
// space (the HTML form convention) would misreport what it sent.
class QueryString {
public:
    // Later pairs replace earlier ones with the same key.
    static std::map<std::string, std::string> parse(std::string_view query);

    // Decodes %XX escapes; gives nothing for a malformed escape.
    static std::optional<std::string> percentDecode(std::string_view text);

    // Escapes everything except unreserved characters (RFC 3986), for building URLs.
    static std::string percentEncode(std::string_view text);
};

} // namespace adserver
