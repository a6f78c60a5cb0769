#include "platform/animation/TimingFunction.h"

#include <gtest/gtest.h>

#include <cmath>

using anim::TimingFunction;

namespace {

// Reference values found by bisecting the curves to full double precision, independently of
// the solver.
struct Known {
    const char* name;
    TimingFunction curve;
    double y[5]; // at x = 0.1, 0.25, 0.5, 0.75, 0.9
};

const Known kKnown[] = {
    {"easeIn", TimingFunction::easeIn(), {0.017026610, 0.093464651, 0.315356813, 0.621861869, 0.839427846}},
    {"easeOut", TimingFunction::easeOut(), {0.160572154, 0.378138131, 0.684643187, 0.906535349, 0.982973390}},
    {"easeInEaseOut",
     TimingFunction::easeInEaseOut(),
     {0.019722454, 0.129161931, 0.500000000, 0.870838069, 0.980277546}},
    {"default",
     TimingFunction::defaultCurve(),
     {0.094796306, 0.408510591, 0.802403388, 0.960458978, 0.994316477}},
    {"linear", TimingFunction::linear(), {0.1, 0.25, 0.5, 0.75, 0.9}},
};

double bezier(double p1, double p2, double t) {
    return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
}

} // namespace

TEST(TimingFunction, NamedCurvesMatchKnownPoints) {
    const double xs[5] = {0.1, 0.25, 0.5, 0.75, 0.9};
    for (const auto& known : kKnown)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(known.curve.solve(xs[i]), known.y[i], 1e-8) << known.name << " at " << xs[i];
}

TEST(TimingFunction, NamedCurvesHaveTheirControlPoints) {
    const TimingFunction in = TimingFunction::easeIn();
    EXPECT_EQ(in.c1x(), 0.42);
    EXPECT_EQ(in.c2x(), 1.0);
    EXPECT_EQ(TimingFunction::easeOut(), TimingFunction(0, 0, 0.58, 1));
    EXPECT_EQ(TimingFunction::easeInEaseOut(), TimingFunction(0.42, 0, 0.58, 1));
    EXPECT_TRUE(TimingFunction::linear().isLinear());
}

// The solver inverts x(t): points taken on the curve itself must come back, including on steep
// and flat stretches where Newton's method alone goes astray.
TEST(TimingFunction, SolvesPointsOnArbitraryCurvesTo1e6) {
    const TimingFunction curves[] = {
        {0.0, 1.0, 1.0, 0.0},      // steep at both ends, flat in the middle
        {1.0, 0.0, 0.0, 1.0},      // x(t) flat in the middle: y jumps there
        {0.1, 0.7, 0.1, 1.0},      // ease-out-like, very steep start
        {0.68, -0.55, 0.27, 1.55}, // overshoots both ways
        {0.0, 0.0, 0.0, 1.0},
    };
    for (const auto& c : curves)
        for (double t = 0.0; t <= 1.0; t += 0.03125) {
            const double x = bezier(c.c1x(), c.c2x(), t);
            const double y = bezier(c.c1y(), c.c2y(), t);
            EXPECT_NEAR(c.solve(x), y, 1e-6)
                << c.c1x() << "," << c.c1y() << "," << c.c2x() << "," << c.c2y() << " t=" << t;
        }
}

TEST(TimingFunction, ClampsInputAndControlPoints) {
    const TimingFunction ease = TimingFunction::easeInEaseOut();
    EXPECT_EQ(ease.solve(-0.5), 0.0);
    EXPECT_EQ(ease.solve(1.5), 1.0);
    EXPECT_EQ(ease.solve(NAN), 0.0);
    // x outside [0, 1] would make the curve double back in time.
    const TimingFunction wild(-1, 0, 2, 1);
    EXPECT_EQ(wild.c1x(), 0.0);
    EXPECT_EQ(wild.c2x(), 1.0);
    double last = 0;
    for (double x = 0; x <= 1; x += 0.01) {
        const double y = wild.solve(x);
        EXPECT_GE(y, last - 1e-12);
        last = y;
    }
}
