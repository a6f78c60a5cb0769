/*
 * Turns single loosely typed markup values into floats, integers, booleans, geometry, transforms,
 * timing functions, fill modes and typed animation values. A few text and number helpers carry all
 * of it: the float readers narrow with overflow mapped to infinity, strings are scanned for a
 * leading number or boolean, and fixed-size array shapes are read element by element through one
 * float conversion. The try forms give nothing for null or unreadable input. The WithValue forms
 * and valueOfType add a fallback on top of them, so changing a try form changes every defaulted
 * reader too.
 */
#include "ads/render/PennantFlexAdDictionaryParsing.h"

#include "platform/foundation/Value.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Matches space, the ASCII controls from tab through carriage return, and a fixed set of wider
// Unicode space and line-separator code points, each tested as one UTF-16 unit.
bool isWhiteSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Returns the view past the leading white space. An empty or all-blank text gives an empty view,
// which every leading reader then treats as having no number.
std::u16string_view skipWhiteSpace(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Narrowing a double beyond the float range is undefined, so those become infinities here.
float toFloat(double value) {
    // Example: 1e39 is above FLT_MAX and becomes +infinity, while 1e-50 is inside the range test
    // and narrows to 0. A NaN fails both tests and is cast as it is.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

// The leading decimal number of a text after optional white space: sign, digits with at most one
// point, and an exponent when one with digits follows. Read with from_chars, never through the C
// library's locale-dependent conversions. No number at all reads as 0.
float leadingFloat(std::u16string_view text) {
    text = skipWhiteSpace(text);
    // Only accepted characters are copied into an ASCII buffer, and the sign is left out, so
    // from_chars sees a plain unsigned decimal; the sign is applied at the end.
    std::string ascii;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    bool sawDigit = false;
    while (i < text.size() && isDigit(text[i])) {
        ascii += static_cast<char>(text[i++]);
        sawDigit = true;
    }
    if (i < text.size() && text[i] == u'.') {
        ascii += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ascii += static_cast<char>(text[i++]);
            sawDigit = true;
        }
    }
    // A lone sign or point, such as "-" or ".e5", has no digits and reads as 0 before any exponent
    // is looked at.
    if (!sawDigit)
        return 0;
    bool negativeExponent = false;
    // An exponent marker is taken only when digits follow it: "2e" and "2e+" both read as 2. In
    // that case the exponent's sign is forgotten, so it cannot steer the overflow branch below.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            negativeExponent = text[j] == u'-';
            exponent += static_cast<char>(text[j++]);
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                exponent += static_cast<char>(text[j++]);
            ascii += exponent;
        } else {
            negativeExponent = false;
        }
    }
    double magnitude = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), magnitude);
    (void)end;
    // from_chars leaves its output untouched on failure, so the result is set here: out of range
    // with a negative exponent gives 0, otherwise infinity. Example: "-1e400" becomes -infinity
    // once the sign is applied, and "1e-400" becomes 0.
    if (ec == std::errc::result_out_of_range)
        magnitude = negativeExponent ? 0.0 : HUGE_VAL;
    else if (ec != std::errc())
        magnitude = 0;
    return toFloat(negative ? -magnitude : magnitude);
}

// The leading decimal integer of a text after optional white space and sign, saturating.
int leadingInteger(std::u16string_view text) {
    text = skipWhiteSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // The magnitude is capped at INT_MAX + 1 while digits are read. This keeps the long long from
    // overflowing and still lets the negative extreme through: "-2147483648" gives INT_MIN, while
    // "99999999999" caps at 2147483648 and clamps to INT_MAX.
    long long magnitude = 0;
    while (i < text.size() && isDigit(text[i])) {
        magnitude = std::min<long long>(magnitude * 10 + (text[i++] - u'0'), 1LL + INT_MAX);
    }
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Truncates toward zero (3.9 gives 3, -3.9 gives -3). NaN gives 0, and anything at or beyond the
// int limits, infinities included, saturates before the cast, whose out-of-range result would be
// undefined.
int truncatedInteger(double number) {
    if (std::isnan(number))
        return 0;
    if (number >= 2147483647.0)
        return INT_MAX;
    if (number <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(number);
}

// Skips white space, one sign and all leading zeros, then judges only the next character.
// Examples: "yes", "True" and "-007" are true; "000" is false, and so is "0.5", because the point
// follows the zeros; "no" is false.
bool leadingBool(std::u16string_view text) {
    text = skipWhiteSpace(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i == text.size())
        return false;
    const char16_t c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// The conversion every array element goes through.
std::optional<float> elementFloat(const core::Value& value) {
    // tryFloat and the array readers share this path, so an array element may itself be a numeric
    // string such as "12.5".
    if (value.isNumeric())
        return toFloat(value.number());
    if (value.isString())
        return leadingFloat(value.string().view());
    return std::nullopt;
}

// The first n elements of an array as floats, or nothing unless all of them read.
template <std::size_t n> std::optional<std::array<double, n>> floats(const core::Value* value) {
    // Only the first n elements are used, so a longer array is accepted and the rest ignored. A
    // shorter array, or any unreadable element among the first n, rejects the whole shape, so
    // nothing is half-filled.
    if (!value || !value->isArray() || value->array().size() < n)
        return std::nullopt;
    // Elements are held as double but were already narrowed to float, so "0.1" is stored as the
    // float 0.1 widened, not as the double 0.1.
    std::array<double, n> result{};
    for (std::size_t i = 0; i < n; ++i) {
        const auto element = elementFloat(value->array()[i]);
        if (!element)
            return std::nullopt;
        result[i] = *element;
    }
    return result;
}

// Each byte is widened to one UTF-16 unit, so the default codes can go through the same lookup
// tables as markup strings.
std::u16string toUtf16(std::string_view code) {
    // Codes are short ASCII words.
    return std::u16string(code.begin(), code.end());
}

} // namespace

// This also serves, through isKnownValueType, as the list of known type codes, so a new code
// belongs both here and in tryValueOfType.
std::optional<anim::AnimationValue> PennantFlexAdDictionaryParsing::zeroValueOfType(std::string_view type) {
    if (type == "F")
        return anim::AnimationValue(0.0);
    if (type == "R")
        return anim::AnimationValue(gfx::Rect());
    if (type == "P")
        return anim::AnimationValue(gfx::Point());
    if (type == "S")
        return anim::AnimationValue(gfx::Size());
    if (type == "AT" || type == "T3")
        return anim::AnimationValue(anim::Transform3D());
    return std::nullopt;
}

std::optional<float> PennantFlexAdDictionaryParsing::tryFloat(const core::Value* value) {
    if (!value)
        return std::nullopt;
    return elementFloat(*value);
}

std::optional<int> PennantFlexAdDictionaryParsing::tryInteger(const core::Value* value) {
    if (!value)
        return std::nullopt;
    // Numbers truncate, while strings read only their leading integer, so "3.9" gives 3 and "1e3"
    // gives 1.
    if (value->isNumeric())
        return truncatedInteger(value->number());
    if (value->isString())
        return leadingInteger(value->string().view());
    return std::nullopt;
}

std::optional<bool> PennantFlexAdDictionaryParsing::tryBool(const core::Value* value) {
    if (!value)
        return std::nullopt;
    // Any non-zero number is true, 0.5 included, and so is NaN, since it compares unequal to 0.
    if (value->isNumeric())
        return value->number() != 0;
    if (value->isString())
        return leadingBool(value->string().view());
    return std::nullopt;
}

std::optional<gfx::Rect> PennantFlexAdDictionaryParsing::tryRect(const core::Value* value) {
    if (const auto v = floats<4>(value))
        return gfx::Rect((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    return std::nullopt;
}

std::optional<gfx::Point> PennantFlexAdDictionaryParsing::tryPoint(const core::Value* value) {
    if (const auto v = floats<2>(value))
        return gfx::Point((*v)[0], (*v)[1]);
    return std::nullopt;
}

std::optional<gfx::Size> PennantFlexAdDictionaryParsing::trySize(const core::Value* value) {
    if (const auto v = floats<2>(value))
        return gfx::Size((*v)[0], (*v)[1]);
    return std::nullopt;
}

std::optional<gfx::Color> PennantFlexAdDictionaryParsing::tryColor(const core::Value* value) {
    if (const auto v = floats<4>(value))
        return gfx::Color((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    return std::nullopt;
}

std::optional<gfx::AffineTransform>
PennantFlexAdDictionaryParsing::tryAffineTransform(const core::Value* value) {
    if (const auto v = floats<6>(value))
        return gfx::AffineTransform((*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]);
    return std::nullopt;
}

std::optional<anim::Transform3D> PennantFlexAdDictionaryParsing::tryTransform3D(const core::Value* value) {
    if (const auto v = floats<16>(value))
        return anim::Transform3D(*v);
    return std::nullopt;
}

std::optional<anim::TimingFunction>
PennantFlexAdDictionaryParsing::timingFunctionForCode(std::u16string_view code) {
    if (code == u"l")
        return anim::TimingFunction::linear();
    if (code == u"i")
        return anim::TimingFunction::easeIn();
    if (code == u"o")
        return anim::TimingFunction::easeOut();
    if (code == u"io")
        return anim::TimingFunction::easeInEaseOut();
    return std::nullopt;
}

std::optional<anim::FillMode> PennantFlexAdDictionaryParsing::fillModeForCode(std::u16string_view code) {
    if (code == u"r")
        return anim::FillMode::Removed;
    if (code == u"f")
        return anim::FillMode::Forwards;
    if (code == u"b")
        return anim::FillMode::Backwards;
    if (code == u"fb")
        return anim::FillMode::Both;
    return std::nullopt;
}

std::optional<anim::TimingFunction>
PennantFlexAdDictionaryParsing::tryTimingFunction(const core::Value* value) {
    if (!value || !value->isString())
        return std::nullopt;
    return timingFunctionForCode(value->string().view());
}

std::optional<anim::FillMode> PennantFlexAdDictionaryParsing::tryFillMode(const core::Value* value) {
    if (!value || !value->isString())
        return std::nullopt;
    return fillModeForCode(value->string().view());
}

bool PennantFlexAdDictionaryParsing::isKnownValueType(std::string_view type) {
    return zeroValueOfType(type).has_value();
}

std::optional<anim::AnimationValue> PennantFlexAdDictionaryParsing::tryValueOfType(std::string_view type,
                                                                                   const core::Value* value) {
    if (type == "F") {
        // Float values are read at float precision and widened back to double for the animation
        // value.
        if (const auto f = tryFloat(value))
            return anim::AnimationValue(static_cast<double>(*f));
    } else if (type == "R") {
        if (const auto r = tryRect(value))
            return anim::AnimationValue(*r);
    } else if (type == "P") {
        if (const auto p = tryPoint(value))
            return anim::AnimationValue(*p);
    } else if (type == "S") {
        if (const auto s = trySize(value))
            return anim::AnimationValue(*s);
    } else if (type == "AT") {
        if (const auto t = tryAffineTransform(value))
            return anim::AnimationValue(anim::Transform3D::makeAffine(*t));
    } else if (type == "T3") {
        if (const auto t = tryTransform3D(value))
            return anim::AnimationValue(*t);
    }
    // Reached by an unknown code, and also by a known code whose value is null or unreadable.
    return std::nullopt;
}

float PennantFlexAdDictionaryParsing::floatWithValue(const core::Value* value, float defaultValue) {
    return tryFloat(value).value_or(defaultValue);
}

int PennantFlexAdDictionaryParsing::integerWithValue(const core::Value* value, int defaultValue) {
    return tryInteger(value).value_or(defaultValue);
}

bool PennantFlexAdDictionaryParsing::boolWithValue(const core::Value* value, bool defaultValue) {
    return tryBool(value).value_or(defaultValue);
}

gfx::Rect PennantFlexAdDictionaryParsing::rectWithValue(const core::Value* value, gfx::Rect defaultValue) {
    return tryRect(value).value_or(defaultValue);
}

gfx::Point PennantFlexAdDictionaryParsing::pointWithValue(const core::Value* value, gfx::Point defaultValue) {
    return tryPoint(value).value_or(defaultValue);
}

gfx::Size PennantFlexAdDictionaryParsing::sizeWithValue(const core::Value* value, gfx::Size defaultValue) {
    return trySize(value).value_or(defaultValue);
}

std::optional<gfx::Color>
PennantFlexAdDictionaryParsing::colorWithValue(const core::Value* value,
                                               std::optional<gfx::Color> defaultValue) {
    // The default may itself be empty, so a missing color can stay missing rather than become some
    // particular color.
    if (const auto color = tryColor(value))
        return color;
    return defaultValue;
}

gfx::AffineTransform
PennantFlexAdDictionaryParsing::affineTransformWithValue(const core::Value* value,
                                                         gfx::AffineTransform defaultValue) {
    return tryAffineTransform(value).value_or(defaultValue);
}

anim::Transform3D PennantFlexAdDictionaryParsing::transform3DWithValue(const core::Value* value,
                                                                       anim::Transform3D defaultValue) {
    return tryTransform3D(value).value_or(defaultValue);
}

std::optional<anim::AnimationValue> PennantFlexAdDictionaryParsing::valueOfType(std::string_view type,
                                                                                const core::Value* value,
                                                                                DefaultProvider provider) {
    // The provider is called before the type is checked, even for a code that turns out to be
    // unknown.
    std::optional<anim::AnimationValue> fallback = provider ? provider(type) : std::nullopt;
    const auto zero = zeroValueOfType(type);
    if (!zero)
        return std::nullopt;
    // A default of another kind than the type's would animate something else: the zero instead.
    if (!fallback || fallback->index() != zero->index())
        fallback = zero;
    if (auto read = tryValueOfType(type, value))
        return read;
    return fallback;
}

anim::TimingFunction PennantFlexAdDictionaryParsing::timingFunctionWithValue(const core::Value* value,
                                                                             std::string_view defaultCode) {
    if (const auto function = tryTimingFunction(value))
        return *function;
    // An unreadable markup value, non-strings included, falls back to the default code.
    return timingFunctionForCode(toUtf16(defaultCode)).value_or(anim::TimingFunction::linear());
}

anim::FillMode PennantFlexAdDictionaryParsing::fillModeWithValue(const core::Value* value,
                                                                 std::string_view defaultCode) {
    if (const auto mode = tryFillMode(value))
        return *mode;
    return fillModeForCode(toUtf16(defaultCode)).value_or(anim::FillMode::Removed);
}
