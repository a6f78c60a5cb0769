#include "platform/animation/Transform3D.h"
#include "platform/animation/FlipTransition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using anim::Transform3D;

namespace {

constexpr double pi = std::numbers::pi;

void expectNear(const Transform3D& a, const Transform3D& b, double tolerance = 1e-9) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.values()[i], b.values()[i], tolerance) << "element " << i;
}

// Maps (x, y, z) with p' = p · M, keeping w.
std::array<double, 4> map(const Transform3D& m, double x, double y, double z) {
    std::array<double, 4> r{};
    const double p[4] = {x, y, z, 1};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            r[j] += p[k] * m.at(k, j);
    return r;
}

} // namespace

TEST(Transform3D, RowVectorConventionAndConcatOrder) {
    // A quarter turn about z takes +x to +y (clockwise on a y-down screen).
    const auto quarter = Transform3D::makeRotation(pi / 2, 0, 0, 1);
    const auto p = quarter.apply({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    EXPECT_EQ(Transform3D::makeTranslation(5, 6, 7).m41(), 5);

    // concat(a, b) applies a first: scale then translate keeps the translation unscaled.
    const auto scaleThenMove =
        Transform3D::concat(Transform3D::makeScale(2, 2, 1), Transform3D::makeTranslation(10, 0, 0));
    EXPECT_EQ(scaleThenMove.apply({1, 1}).x, 12);
    // translated() prepends, as the phone's helpers do.
    EXPECT_EQ(Transform3D::makeScale(2, 2, 1).translated(10, 0, 0).apply({1, 1}).x, 22);

    // The general axis form agrees with the axis-aligned one.
    expectNear(Transform3D::makeRotation(0.7, 0, 0, 5), Transform3D::makeRotation(0.7, 0, 0, 1));
    EXPECT_TRUE(Transform3D::makeRotation(1, 0, 0, 0).isIdentity());
}

TEST(Transform3D, InverseUndoesTheTransform) {
    const Transform3D m = Transform3D::makeRotation(0.3, 1, 2, 3).scaled(2, 0.5, 3).translated(4, -5, 6);
    Transform3D withPerspective = m;
    withPerspective.at(2, 3) = -1.0 / 500;
    for (const auto& t : {m, withPerspective}) {
        const auto inverse = t.inverted();
        ASSERT_TRUE(inverse);
        expectNear(Transform3D::concat(t, *inverse), Transform3D::identity());
    }
    EXPECT_FALSE(Transform3D::makeScale(1, 0, 1).inverted());
}

TEST(Transform3D, AffineRoundTrip) {
    const gfx::AffineTransform a(1, 2, 3, 4, 5, 6);
    const auto t = Transform3D::makeAffine(a);
    EXPECT_TRUE(t.isAffine());
    EXPECT_EQ(t.toAffine(), a);
    EXPECT_FALSE(Transform3D::makeRotation(0.5, 0, 1, 0).isAffine());
    Transform3D perspective;
    perspective.at(2, 3) = -0.002;
    EXPECT_FALSE(perspective.isAffine());
}

TEST(Transform3D, DecomposeAndRecomposeRoundTrip) {
    Transform3D withPerspective = Transform3D::makeRotation(0.9, 0, 1, 0);
    withPerspective.at(2, 3) = -1.0 / 500;
    const Transform3D cases[] = {
        Transform3D::identity(),
        Transform3D::makeRotation(2.5, 1, -1, 0.5).scaled(1.5, 0.25, 2).translated(3, 4, 5),
        Transform3D::makeScale(-1, 1, 1),              // a mirror image
        Transform3D::makeAffine({1, 0, 0.5, 1, 0, 0}), // a skew
        withPerspective,
    };
    for (const auto& t : cases) {
        const auto parts = t.decompose();
        ASSERT_TRUE(parts);
        expectNear(Transform3D::recompose(*parts), t, 1e-9);
    }
    EXPECT_FALSE(Transform3D::makeScale(0, 1, 1).decompose());
}

TEST(Transform3D, InterpolationBlendsPartsAndTurnsAlongTheShortArc) {
    // Scale blends linearly, not by element products.
    expectNear(Transform3D::interpolate(Transform3D::identity(), Transform3D::makeScale(1.4, 1.4, 1), 0.5),
               Transform3D::makeScale(1.2, 1.2, 1));
    // Half way to a quarter turn is an eighth turn, with the translation half way too.
    const auto toMoved = Transform3D::concat(Transform3D::makeRotation(pi / 2, 0, 0, 1),
                                             Transform3D::makeTranslation(10, 20, 0));
    expectNear(Transform3D::interpolate(Transform3D::identity(), toMoved, 0.5),
               Transform3D::concat(Transform3D::makeRotation(pi / 4, 0, 0, 1),
                                   Transform3D::makeTranslation(5, 10, 0)));
    // A 3π/2 turn is reached the short way round: half way is −π/4.
    expectNear(
        Transform3D::interpolate(Transform3D::identity(), Transform3D::makeRotation(1.5 * pi, 0, 0, 1), 0.5),
        Transform3D::makeRotation(-pi / 4, 0, 0, 1));
    // An end with no area cannot be taken apart: it still shrinks smoothly.
    expectNear(Transform3D::interpolate(Transform3D::identity(), Transform3D::makeScale(0, 0, 1), 0.25),
               Transform3D::makeScale(0.75, 0.75, 1));
    EXPECT_EQ(Transform3D::interpolate(Transform3D::identity(), Transform3D::makeScale(0, 0, 1), 1),
              Transform3D::makeScale(0, 0, 1));
}

TEST(FlipTransition, TurnsTheOldContentAwayThenTheNewContentIn) {
    const anim::FlipTransition flip; // from the right
    EXPECT_TRUE(flip(0).transform.isIdentity());
    EXPECT_FALSE(flip(0).showNew);
    EXPECT_TRUE(flip(1).transform.isIdentity());
    EXPECT_TRUE(flip(1).showNew);

    const auto early = flip(0.25);
    EXPECT_FALSE(early.showNew);
    // The right edge comes towards the viewer (z > 0) and, seen in perspective, grows.
    const auto right = map(early.transform, 100, 0, 0);
    const auto left = map(early.transform, -100, 0, 0);
    EXPECT_GT(right[2], 0);
    EXPECT_LT(right[3], 1);
    EXPECT_GT(left[3], 1);
    EXPECT_LT(right[0] / right[3], 100); // and swings towards the centre

    // Second half: the new content, not mirrored (its right edge stays on the right).
    const auto late = flip(0.75);
    EXPECT_TRUE(late.showNew);
    const auto lateRight = map(late.transform, 100, 0, 0);
    EXPECT_GT(lateRight[0] / lateRight[3], 0);
    EXPECT_LT(lateRight[0] / lateRight[3], 100);

    // Edge-on at the half-way point from either side.
    const auto justBefore = map(flip(0.4999).transform, 100, 0, 0);
    const auto justAfter = map(flip(0.5001).transform, 100, 0, 0);
    EXPECT_NEAR(justBefore[0] / justBefore[3], 0, 0.5);
    EXPECT_NEAR(justAfter[0] / justAfter[3], 0, 0.5);

    anim::FlipTransition fromLeft;
    fromLeft.direction = anim::FlipTransition::Direction::FromLeft;
    EXPECT_LT(map(fromLeft(0.25).transform, 100, 0, 0)[2], 0);
}
