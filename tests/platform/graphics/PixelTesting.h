/*
 * Gives gtest readable printouts for the graphics value types, plus two colour predicates for
 * pixel assertions. The stream operators let EXPECT_EQ and colorNear's failure message print
 * colours, points, sizes and rects as numbers. colorNear returns an AssertionResult so a failing
 * check reports both colours.
 */
#pragma once

#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace gfx {

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << "(" << s.width << " x " << s.height << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace testing_support {

// Colours compare per channel within a tolerance; a fully clear pixel matches any clear colour.
inline ::testing::AssertionResult colorNear(const Color& actual, const Color& expected,
                                            double tolerance = 0.02) {
    // Worked case: with tolerance 0.02, alphas of 0.01 and 0.0 count as both clear, so any RGB
    // difference is ignored; an alpha of 0.03 falls through to the per-channel test.
    const bool bothClear = actual.a <= tolerance && expected.a <= tolerance;
    if (bothClear ||
        (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual << " is not near " << expected;
}

inline bool isClear(const Color& c) {
    // Uses its own fixed 0.01 threshold, independent of colorNear's tolerance.
    return c.a < 0.01;
}

} // namespace testing_support
} // namespace gfx
