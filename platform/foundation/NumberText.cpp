#include "platform/foundation/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace core {

std::string NumberText::fixed(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 40);
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The largest double has 309 integer digits; the rest is the fraction and the sign.
    char buffer[320 + 41];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "nan"; // not reached: the buffer holds every finite value
    return std::string(buffer, result.ptr);
}

std::optional<double> NumberText::parse(std::string_view text) {
    // from_chars would also take "inf", "nan" and "infinity"; only digits are numbers here.
    const auto digits = text.substr(!text.empty() && text.front() == '-' ? 1 : 0);
    if (digits.empty() ||
        !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace core
