#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace json {

// One line of plain ASCII that shows a value exactly, for tools and tests to compare:
// object keys sorted by code units ({"k":v,...}), arrays [a,b], strings with \" \\ \b \f \n \r \t
// and every other code unit outside 0x20..0x7E as a lowercase \uXXXX (so lone surrogates stay
// visible), integral numbers below 2^53 in magnitude as plain digits (negative zero as -0), other
// finite numbers in the shortest form that reads back exactly (1e+300), infinities as inf and
// -inf, true, false, null.
std::string canonicalForm(const core::Value& value);

} // namespace json
