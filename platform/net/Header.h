#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// One HTTP header line. Names compare without regard to case (as HTTP says); values are sent and
// reported byte for byte.
struct Header {
    std::string name;
    std::string value;

    friend bool operator==(const Header&, const Header&) = default;
};

// Headers in the order they were given or received; a name may repeat.
using Headers = std::vector<Header>;

// True when the two header names are the same name (ASCII case-insensitive).
bool sameHeaderName(std::string_view a, std::string_view b) noexcept;

// The value of the first header called `name`, if any.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

// A header name is an HTTP token; a value holds no line break or NUL, so a caller's text can
// never add a header line or a request of its own.
bool isValidHeaderName(std::string_view name) noexcept;
bool isValidHeaderValue(std::string_view value) noexcept;

} // namespace net
