#pragma once

namespace gfx {

// A colour in device RGB with straight (not premultiplied) alpha; components run from 0 to 1.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // A grey of the given whiteness (0 black, 1 white).
    static constexpr Color gray(double white, double alpha = 1) { return {white, white, white, alpha}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color darkGray() { return gray(1.0 / 3.0); }
    static constexpr Color lightGray() { return gray(2.0 / 3.0); }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }

    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

} // namespace gfx
