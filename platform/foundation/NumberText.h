#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Numbers as text for everything that leaves the process or goes to disk (request parameters,
// cache files, touch records). The decimal point is always '.' and nothing is grouped, whatever
// locale the process runs in: the window front end adopts the user's, where printf's "%f" may
// write "52,520000".
class NumberText {
public:
    // The text of printf's "%.<decimals>f" in the C locale ("%f" is six decimals): correctly
    // rounded, "-0" for small negative values rounded away, "inf", "-inf" and "nan" for those.
    static std::string fixed(double value, int decimals = 6);
    // A plain decimal number filling the whole text: optional '-', digits with at most one '.',
    // optional exponent. No spaces, no '+', no hexadecimal, infinities or NaN. Values beyond
    // the range of a double are refused.
    static std::optional<double> parse(std::string_view text);
};

} // namespace core
