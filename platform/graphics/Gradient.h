#pragma once

#include "platform/geometry/Color.h"

#include <vector>

namespace gfx {

// Colour stops along a gradient's axis, at locations from 0 (start point) to 1 (end point).
// Without locations the colours are spread evenly from 0 to 1.
struct Gradient {
    std::vector<Color> colors;
    std::vector<double> locations;

    static Gradient twoStop(Color start, Color end) { return {{start, end}, {0.0, 1.0}}; }
};

// What a linear gradient paints beyond its ends. By default nothing is painted before the start
// point or after the end point; each option continues the nearest end colour to infinity.
struct GradientOptions {
    bool drawsBeforeStart = false;
    bool drawsAfterEnd = false;

    // The phone's option bits: 1 draws before the start, 2 after the end.
    static constexpr GradientOptions fromBits(unsigned bits) { return {(bits & 1u) != 0, (bits & 2u) != 0}; }
};

} // namespace gfx
