#include "platform/animation/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace anim {

namespace {

// One coordinate of the Bézier curve with end points 0 and 1 and the given inner control
// values, written in polynomial form: ((a·t + b)·t + c)·t.
struct Cubic {
    double a, b, c;
    explicit Cubic(double p1, double p2) : a(1 + 3 * p1 - 3 * p2), b(3 * p2 - 6 * p1), c(3 * p1) {}
    double at(double t) const { return ((a * t + b) * t + c) * t; }
    double slope(double t) const { return (3 * a * t + 2 * b) * t + c; }
};

} // namespace

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : m_c1x(std::clamp(std::isnan(c1x) ? 0.0 : c1x, 0.0, 1.0)), m_c1y(std::isnan(c1y) ? 0.0 : c1y),
      m_c2x(std::clamp(std::isnan(c2x) ? 1.0 : c2x, 0.0, 1.0)), m_c2y(std::isnan(c2y) ? 1.0 : c2y) {}

double TimingFunction::solve(double x) const {
    if (std::isnan(x) || x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    if (isLinear())
        return x;
    const Cubic bx(m_c1x, m_c2x), by(m_c1y, m_c2y);

    // Newton's method converges in a few steps on most of the curve; where the slope of x(t)
    // nearly vanishes (flat ends of steep curves) it may wander, so bisection, which always
    // works because x(t) is monotonic with the control x values in [0, 1], takes over.
    // Newton stops only where the slope is not small, so the error left in t (x error ÷ slope)
    // stays far below what the 1e-6 promise on y needs.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bx.at(t) - x;
        const double slope = bx.slope(t);
        if (slope < 1e-3)
            break;
        if (std::fabs(error) < 1e-12)
            return by.at(t);
        t -= error / slope;
        if (t < 0 || t > 1)
            break;
    }
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 100 && hi - lo > 1e-12; ++i) {
        const double value = bx.at(t);
        if (value == x)
            break;
        if (value < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return by.at(t);
}

} // namespace anim
