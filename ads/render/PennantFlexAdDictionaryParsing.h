#pragma once

#include "platform/animation/Animation.h"
#include "platform/animation/AnimationValue.h"
#include "platform/animation/TimingFunction.h"
#include "platform/animation/Transform3D.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <optional>
#include <string_view>

namespace core {
class Value;
}

// Conversions of single, loosely typed markup values (a number may come as a number or as a
// numeric string, a rectangle as an array of either) into what the flex views and animations use.
// They never fail: whatever cannot be read gives the caller's default, and an array shape is
// either read whole or not at all. A null pointer stands for an absent key.
//
// Every conversion has a try form that answers nothing for an absent or unreadable value, so a
// caller that reports fallbacks can tell "present but unreadable" (value != nullptr and nothing)
// from a readable value; the ...WithValue forms are those with the default filled in.
//
// Numbers are read in single precision, as the markup's authors expect: 0.1 becomes 0.1f.
class PennantFlexAdDictionaryParsing {
public:
    // Gives the boxed default for a value type code, or nothing for an unknown code.
    using DefaultProvider = std::optional<anim::AnimationValue> (*)(std::string_view typeCode);

    PennantFlexAdDictionaryParsing() = delete;

    // A number (true 1, false 0), or the leading decimal number of a string after optional white
    // space (0 when there is none). Null, arrays and dictionaries are unreadable.
    static std::optional<float> tryFloat(const core::Value* value);
    // A number truncated toward zero (saturating), or the leading decimal integer of a string.
    static std::optional<int> tryInteger(const core::Value* value);
    // A non-zero number, or a string starting (after white space, a sign and zeros) with Y, y,
    // T, t or a digit 1 to 9.
    static std::optional<bool> tryBool(const core::Value* value);
    static std::optional<gfx::Rect> tryRect(const core::Value* value);   // [x, y, width, height]
    static std::optional<gfx::Point> tryPoint(const core::Value* value); // [x, y]
    static std::optional<gfx::Size> trySize(const core::Value* value);   // [width, height]
    static std::optional<gfx::Color> tryColor(const core::Value* value); // [red, green, blue, alpha]
    static std::optional<gfx::AffineTransform>
    tryAffineTransform(const core::Value* value);                                     // [a b c d tx ty]
    static std::optional<anim::Transform3D> tryTransform3D(const core::Value* value); // m11 ... m44
    // "l", "i", "o", "io"; anything else (a non-string too) is unreadable.
    static std::optional<anim::TimingFunction> tryTimingFunction(const core::Value* value);
    // "r", "f", "b", "fb".
    static std::optional<anim::FillMode> tryFillMode(const core::Value* value);
    // The value read as the animation value of a type code ("F", "R", "P", "S", "AT", "T3"); an
    // affine transform ("AT") becomes the 3-D transform acting the same on the plane. Nothing for
    // an unreadable value or an unknown code.
    static std::optional<anim::AnimationValue> tryValueOfType(std::string_view type,
                                                              const core::Value* value);
    static bool isKnownValueType(std::string_view type);
    // The zero of a type code's kind (0, the zero rectangle, point or size, the identity
    // transform), or nothing for an unknown code.
    static std::optional<anim::AnimationValue> zeroValueOfType(std::string_view type);

    static float floatWithValue(const core::Value* value, float defaultValue);
    static int integerWithValue(const core::Value* value, int defaultValue);
    static bool boolWithValue(const core::Value* value, bool defaultValue);
    static gfx::Rect rectWithValue(const core::Value* value, gfx::Rect defaultValue);
    static gfx::Point pointWithValue(const core::Value* value, gfx::Point defaultValue);
    static gfx::Size sizeWithValue(const core::Value* value, gfx::Size defaultValue);
    static std::optional<gfx::Color> colorWithValue(const core::Value* value,
                                                    std::optional<gfx::Color> defaultValue);
    static gfx::AffineTransform affineTransformWithValue(const core::Value* value,
                                                         gfx::AffineTransform defaultValue);
    static anim::Transform3D transform3DWithValue(const core::Value* value, anim::Transform3D defaultValue);
    // The provider is asked for the type's default first; an unreadable value gives that default
    // (or the zero of the type's kind when the provider has none). Nothing for an unknown code.
    static std::optional<anim::AnimationValue> valueOfType(std::string_view type, const core::Value* value,
                                                           DefaultProvider provider);
    // An unknown default code gives linear.
    static anim::TimingFunction timingFunctionWithValue(const core::Value* value,
                                                        std::string_view defaultCode);
    // An unknown default code gives FillMode::Removed.
    static anim::FillMode fillModeWithValue(const core::Value* value, std::string_view defaultCode);

    static std::optional<anim::TimingFunction> timingFunctionForCode(std::u16string_view code);
    static std::optional<anim::FillMode> fillModeForCode(std::u16string_view code);
};
