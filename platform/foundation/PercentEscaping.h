#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Percent escapes for URL texts. Input and output are UTF-8; escapes use upper-case hex digits.
class PercentEscaping {
public:
    // The URL-text rule used for the ad request's query string: letters, digits and
    // - _ . ! ~ * ' ( ) ; / ? : @ & = + $ , stay; space, control characters, " # % < > [ \ ] ^ `
    // { | } become %XX. Bytes outside ASCII are escaped as well, one %XX per UTF-8 byte, so any
    // text gives a valid URL text.
    static std::string escapeAscii(std::string_view text);
    // The same rule for texts meant as UTF-8 (the two only differ on the phone, where the ASCII
    // form had no answer for text outside ASCII).
    static std::string escapeUtf8(std::string_view text) { return escapeAscii(text); }
    // Escapes everything except the unreserved characters (letters, digits, - . _ ~), for one
    // query value or path segment that may itself hold & = / ? #.
    static std::string escapeComponent(std::string_view text);
    // Replaces every %XX by its byte. A '%' not followed by two hex digits makes the text invalid
    // (no value). With plusAsSpace, '+' decodes to a space (HTML form encoding). The bytes are
    // not checked for UTF-8.
    static std::optional<std::string> unescape(std::string_view text, bool plusAsSpace = false);
};

} // namespace core
