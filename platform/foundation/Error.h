#pragma once

#include <optional>
#include <string>
#include <utility>

namespace core {

// A failure reported to a caller: the domain it comes from, a negative code, and, where the
// domain has one, a sentence describing it.
struct Error {
    std::string domain;
    int code = 0;
    std::optional<std::string> description;

    Error() = default;
    Error(std::string domain_, int code_, std::optional<std::string> description_ = std::nullopt)
        : domain(std::move(domain_)), code(code_), description(std::move(description_)) {}

    friend bool operator==(const Error&, const Error&) = default;
};

} // namespace core
