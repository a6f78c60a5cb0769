/*
 * Checks the flex ad dictionary conversions against a table of JSON inputs and the text each
 * should produce. parse reads a case's JSON into a value, and convert picks the Parsing method
 * named by the case. That result is rendered as space-separated numbers through text, list and
 * describe, with "-" when a try-style method returns nothing. The one test runs every case under a
 * decimal-comma locale, so string-to-number reading is shown not to follow the process locale.
 */
#include "ads/render/PennantFlexAdDictionaryParsing.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "tests/platform/foundation/DecimalCommaLocale.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <variant>

namespace {

using Parsing = PennantFlexAdDictionaryParsing;

// Nine significant digits show whether a number went through single precision (0.1 reads as
// 0.100000001).
std::string text(double number) {
    // 64 bytes is well beyond what nine significant digits need, even with a sign, a decimal point
    // and an exponent.
    char buffer[64];
    // The general format with precision 9 chooses fixed or scientific notation and drops trailing
    // zeros. A float 0.1 widened to double prints as 0.100000001, while a double 0.1 prints as
    // 0.1. to_chars writes no terminator, so the string is built from the buffer up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

// The comma fold appends each number in argument order, with a space before every number except
// the first; for example, list(1, 2.5) gives "1 2.5".
template <typename... Numbers> std::string list(Numbers... numbers) {
    std::string out;
    ((out += (out.empty() ? "" : " ") + text(numbers)), ...);
    return out;
}

// The output is a tag for the variant's alternative followed by its components, so the table can
// tell a rect from a size that happens to have equal numbers.
std::string describe(const anim::AnimationValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // if constexpr compiles only the branch that matches T; a plain if would fail to
            // compile on field access such as v.x when T is double.
            if constexpr (std::is_same_v<T, double>)
                return "F " + text(v);
            else if constexpr (std::is_same_v<T, gfx::Rect>)
                return "R " + list(v.x, v.y, v.width, v.height);
            else if constexpr (std::is_same_v<T, gfx::Point>)
                return "P " + list(v.x, v.y);
            else if constexpr (std::is_same_v<T, gfx::Size>)
                return "S " + list(v.width, v.height);
            else if constexpr (std::is_same_v<T, anim::Transform3D>) {
                // A transform prints every entry in the order values() yields them, which is
                // sixteen entries in the table's cases.
                std::string out = "T3";
                for (double m : v.values())
                    out += " " + text(m);
                return out;
            } else
                return "other";
        },
        value);
}

// End defaults as the animations use them: 1 for numbers, zero geometry, identity transforms.
std::optional<anim::AnimationValue> endDefaults(std::string_view type) {
    // Only "F" and "R" get a default here; every other type code gets nullopt. The table expects
    // valueOfType itself to fall back for the rest, e.g. "type:S" of junk gives "S 0 0" and a
    // short "type:AT" array gives the identity.
    if (type == "F")
        return anim::AnimationValue(1.0);
    if (type == "R")
        return anim::AnimationValue(gfx::Rect());
    return std::nullopt;
}

// What one conversion makes of a value; "-" when the try form has nothing (absent or unreadable).
std::string convert(std::string_view conversion, const core::Value* value) {
    // The lambda accepts any optional-like result plus a formatter, so each branch below is one
    // call. An empty result always shows as "-", whatever the type.
    auto orDash = [](const auto& optional, auto&& format) -> std::string {
        return optional ? format(*optional) : "-";
    };
    // Float results are formatted through text, so the single-precision value is widened to double
    // and its rounding shows in nine digits.
    if (conversion == "float")
        return orDash(Parsing::tryFloat(value), [](float f) { return text(f); });
    if (conversion == "int")
        return orDash(Parsing::tryInteger(value), [](int i) { return std::to_string(i); });
    if (conversion == "bool")
        return orDash(Parsing::tryBool(value), [](bool b) { return std::string(b ? "true" : "false"); });
    if (conversion == "rect")
        return orDash(Parsing::tryRect(value), [](gfx::Rect r) { return list(r.x, r.y, r.width, r.height); });
    if (conversion == "point")
        return orDash(Parsing::tryPoint(value), [](gfx::Point p) { return list(p.x, p.y); });
    if (conversion == "size")
        return orDash(Parsing::trySize(value), [](gfx::Size s) { return list(s.width, s.height); });
    // Passing nullopt as the default makes an absent or unreadable color come back empty, so it
    // prints "-" like the try-style methods.
    if (conversion == "color")
        return orDash(Parsing::colorWithValue(value, std::nullopt),
                      [](gfx::Color c) { return list(c.r, c.g, c.b, c.a); });
    if (conversion == "affine")
        return orDash(Parsing::tryAffineTransform(value),
                      [](gfx::AffineTransform t) { return list(t.a, t.b, t.c, t.d, t.tx, t.ty); });
    if (conversion == "T3")
        return orDash(Parsing::tryTransform3D(value),
                      [](const anim::Transform3D& t) { return describe(anim::AnimationValue(t)); });
    // The timing function is never missing: with "l" as the default code, absent input and unknown
    // codes both give the control points 0 0 1 1 in the table.
    if (conversion == "timing") {
        const auto f = Parsing::timingFunctionWithValue(value, "l");
        return list(f.c1x(), f.c1y(), f.c2x(), f.c2y());
    }
    if (conversion == "fill") {
        // Fill mode always yields one of the four modes, with "r" as the default code, so a
        // non-string or an unrecognised code prints "removed".
        switch (Parsing::fillModeWithValue(value, "r")) {
        case anim::FillMode::Removed:
            return "removed";
        case anim::FillMode::Forwards:
            return "forwards";
        case anim::FillMode::Backwards:
            return "backwards";
        case anim::FillMode::Both:
            return "both";
        }
    }
    // "type:F" and so on: the typed animation value with the end defaults.
    if (conversion.substr(0, 5) == "type:")
        return orDash(Parsing::valueOfType(conversion.substr(5), value, endDefaults),
                      [](const anim::AnimationValue& v) { return describe(v); });
    // No case expects this text, so a misspelt conversion name fails its EXPECT_EQ instead of
    // passing silently.
    return "unknown conversion";
}

// A JSON text as a value (wrapped in an array, as the reader wants a container on top).
core::Value parse(const std::string& json) {
    // Wrapping turns a bare scalar such as 2.5 or null into a one-element array. An array input
    // like [1, 2] becomes [[1, 2]], whose single element is the original.
    auto wrapped = CJSONDeserializer::deserializer()->deserialize(core::Data::fromString("[" + json + "]"));
    // The failure message carries the offending JSON text, so a malformed case in the table can be
    // found.
    EXPECT_TRUE(wrapped && wrapped->isArray() && wrapped->array().size() == 1) << json;
    // When reading fails, the function returns an empty Value instead of indexing into nothing, so
    // the loop carries on and reports the remaining cases.
    return wrapped && wrapped->isArray() && !wrapped->array().empty() ? wrapped->array()[0] : core::Value();
}

struct Case {
    const char* conversion;
    const char* json; // nullptr: the key is absent
    const char* expected;
};

// Cases are grouped by conversion. expected is the exact string convert returns, with "-" for no
// result.
const Case kCases[] = {
    // Rectangles and the other array shapes: read whole or not at all; extra elements ignored.
    {"rect", "[1, 2, 3]", "-"},
    {"rect", R"(["10", "20", "30", "40"])", "10 20 30 40"},
    {"rect", "[1, 2, 3, null]", "-"},
    {"rect", "[1, 2, 3, [4]]", "-"},
    {"rect", R"("1,2,3,4")", "-"},
    {"rect", R"({"x": 1})", "-"},
    {"rect", "[1, 2, 3, 4, 5]", "1 2 3 4"},
    {"rect", "[true, false, \"abc\", 0.1]", "1 0 0 0.100000001"},
    {"rect", nullptr, "-"},
    {"point", R"(["1", 2])", "1 2"},
    {"point", "[1]", "-"},
    {"size", "[3, 4.5]", "3 4.5"},
    {"size", "null", "-"},
    {"color", "[1, 0, 0]", "-"},
    {"color", "[1, 0, 0, 1, 9]", "1 0 0 1"},
    {"color", "[0.5, \"0.25\", 0, 0.75]", "0.5 0.25 0 0.75"},
    {"affine", "[1, 0, 0, 1, 5, 6]", "1 0 0 1 5 6"},
    {"affine", "[1, 0, 0, 1, 5]", "-"},
    {"T3", "[1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1]", "T3 1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1"},
    {"T3", "[1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9]", "-"},
    // Floats: numbers, booleans and the leading decimal number of a string, in single precision.
    {"float", R"("2.5")", "2.5"},
    {"float", R"("abc")", "0"},
    {"float", R"("")", "0"},
    {"float", "null", "-"},
    {"float", "[1]", "-"},
    {"float", "{}", "-"},
    {"float", "true", "1"},
    {"float", "false", "0"},
    {"float", nullptr, "-"},
    {"float", "0.1", "0.100000001"},
    {"float", R"("0.1")", "0.100000001"},
    {"float", R"("  -1.5e2xyz")", "-150"},
    {"float", R"("\t\n+.5")", "0.5"},
    {"float", R"("7.")", "7"},
    {"float", R"("1e")", "1"},
    {"float", R"("2E+1")", "20"},
    {"float", R"("1,5")", "1"},
    {"float", R"("- 3")", "0"},
    {"float", R"(".")", "0"},
    {"float", R"("1e400")", "inf"},
    {"float", R"("-1e-400")", "-0"},
    {"float", "1e300", "inf"},
    {"float", R"("\u00a0 4")", "4"},
    // Integers: numbers truncated toward zero, a string's leading integer.
    {"int", "3.9", "3"},
    {"int", "-3.9", "-3"},
    {"int", R"("  42abc")", "42"},
    {"int", R"(" -17")", "-17"},
    {"int", R"("4.9")", "4"},
    {"int", R"("abc")", "0"},
    {"int", "1e20", "2147483647"},
    {"int", R"("-99999999999999999999")", "-2147483648"},
    {"int", "true", "1"},
    {"int", "[]", "-"},
    {"int", nullptr, "-"},
    // Booleans: non-zero numbers; strings by their first significant character.
    {"bool", R"("yes")", "true"},
    {"bool", R"("true")", "true"},
    {"bool", R"("  Y")", "true"},
    {"bool", R"("no")", "false"},
    {"bool", R"("0")", "false"},
    {"bool", R"("")", "false"},
    {"bool", R"("false")", "false"},
    {"bool", R"(" +007")", "true"},
    {"bool", R"("-0t")", "true"},
    {"bool", R"("000")", "false"},
    {"bool", "2", "true"},
    {"bool", "0.5", "true"},
    {"bool", "0", "false"},
    {"bool", "false", "false"},
    {"bool", "null", "-"},
    {"bool", "[1]", "-"},
    // Timing and fill codes: exact, case-sensitive; anything else the default code.
    {"timing", R"("io")", "0.42 0 0.58 1"},
    {"timing", R"("i")", "0.42 0 1 1"},
    {"timing", R"("o")", "0 0 0.58 1"},
    {"timing", R"("IO")", "0 0 1 1"},
    {"timing", "5", "0 0 1 1"},
    {"timing", nullptr, "0 0 1 1"},
    {"fill", R"("fb")", "both"},
    {"fill", R"("f")", "forwards"},
    {"fill", R"("b")", "backwards"},
    {"fill", R"("FB")", "removed"},
    {"fill", R"("x")", "removed"},
    {"fill", "[\"f\"]", "removed"},
    // Typed animation values, with the end defaults.
    {"type:F", "[1]", "F 1"},
    {"type:F", R"("0.5")", "F 0.5"},
    {"type:F", nullptr, "F 1"},
    {"type:Q", "1", "-"},
    {"type:f", "1", "-"},
    {"type:R", "[1, 2, 3]", "R 0 0 0 0"},
    {"type:R", "[1, 2, 3, 4]", "R 1 2 3 4"},
    {"type:P", "[1, 2]", "P 1 2"},
    {"type:S", "\"junk\"", "S 0 0"},
    {"type:AT", "[2, 0, 0, 3, 5, 6]", "T3 2 0 0 0 0 3 0 0 0 0 1 0 5 6 0 1"},
    {"type:AT", "[2, 0, 0, 3]", "T3 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
    {"type:T3", "[2]", "T3 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
};

TEST(FlexValueParsing, ConvertsEveryShapeOrFallsBackWhole) {
    // Numeric strings read the same whatever the process's locale says about decimal points.
    DecimalCommaLocale locale;
    for (const Case& c : kCases) {
        // A null json leaves the key absent, so convert receives nullptr. This differs from the
        // JSON text "null", which parses to a value that is passed by address.
        const core::Value value = c.json ? parse(c.json) : core::Value();
        // The message names the conversion and the input, so one failing row among many is
        // identifiable.
        EXPECT_EQ(convert(c.conversion, c.json ? &value : nullptr), c.expected)
            << c.conversion << " of " << (c.json ? c.json : "(absent)");
    }
}

} // namespace
