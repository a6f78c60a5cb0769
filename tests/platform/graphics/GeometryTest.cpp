/*
 * Checks Rect's edge accessors, standardization, intersection, union, inset, containment and
 * outward rounding, then AffineTransform's composition order, rotation direction, rectangle
 * mapping and inversion. Each test builds values directly and compares them exactly, or within
 * 1e-12 where trigonometry or division is involved.
 */
#include "platform/geometry/Geometry.h"

#include "PixelTesting.h"

#include <gtest/gtest.h>

#include <numbers>

namespace gfx {
namespace {

TEST(Rect, EdgesOfNegativeSizesAreStandardized) {
    // A negative width or height puts the origin on the max edge: x 10 with width -4 spans 6 to
    // 10, and y 20 with height -6 spans 14 to 20.
    const Rect r(10, 20, -4, -6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.minY(), 14);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
}

TEST(Rect, IntersectionUnionAndInset) {
    struct Case {
        Rect a, b, intersection, unionRect;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {}, {0, 0, 15, 10}},  // touching edges: no common area
        {{0, 0, 10, 10}, {20, 20, 0, 0}, {}, {0, 0, 10, 10}}, // an empty rectangle takes no part
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.intersection) << c.a << " ∩ " << c.b;
        EXPECT_EQ(c.a.unionWith(c.b), c.unionRect) << c.a << " ∪ " << c.b;
        EXPECT_EQ(c.a.intersects(c.b), !c.intersection.isEmpty());
    }
    // Inset moves each side inwards: width 10 - 2·2 = 6 and height 6 - 2·1 = 4; negative amounts
    // grow the rect instead.
    EXPECT_EQ(Rect(0, 0, 10, 6).inset(2, 1), Rect(2, 1, 6, 4));
    EXPECT_EQ(Rect(0, 0, 10, 6).inset(-1, -1), Rect(-1, -1, 12, 8));
    // Insetting 6 from each side of width 10 leaves 10 - 12 = -2, which counts as empty.
    EXPECT_TRUE(Rect(0, 0, 10, 6).inset(6, 0).isEmpty());
}

TEST(Rect, ContainsIsHalfOpenAndIntegralRoundsOutwards) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point(0, 0)));
    EXPECT_TRUE(r.contains(Point(9.99, 9.99)));
    EXPECT_FALSE(r.contains(Point(10, 5)));
    EXPECT_FALSE(Rect(0, 0, 0, 10).contains(Point(0, 0)));
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(r.contains(Rect(5, 5, 6, 1)));
    // Origins round down (0.5 to 0, 1.2 to 1) and far edges round up (2.5 to 3, 4.1 to 5), giving
    // width 3 and height 5 - 1 = 4.
    EXPECT_EQ(Rect(0.5, 1.2, 2.0, 2.9).integral(), Rect(0, 1, 3, 4));
}

TEST(AffineTransform, PrependingOperationsAndInverse) {
    // Translate then scale as the phone writes it: points are scaled first, then moved.
    const AffineTransform t = AffineTransform::makeTranslation(10, 20).scaled(2, 3);
    // (1, 1) is scaled to (2, 3), then moved by (10, 20) to (12, 23).
    EXPECT_EQ(t.apply(Point(1, 1)), Point(12, 23));
    const Point back = t.inverted().apply(Point(12, 23));
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);

    // A positive quarter turn takes +x to +y (clockwise on a y-down screen).
    const Point turned = AffineTransform::makeRotation(std::numbers::pi / 2).apply(Point(1, 0));
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_NEAR(turned.y, 1, 1e-12);

    // The corners (4, 0), (0, 2) and (4, 2) turn to (0, 4), (-2, 0) and (-2, 4), so the bounding
    // box runs from x -2 to 0 and y 0 to 4.
    const Rect box = AffineTransform::makeRotation(std::numbers::pi / 2).apply(Rect(0, 0, 4, 2));
    EXPECT_NEAR(box.x, -2, 1e-12);
    EXPECT_NEAR(box.width, 2, 1e-12);
    EXPECT_NEAR(box.height, 4, 1e-12);

    const AffineTransform singular = AffineTransform::makeScale(0, 1);
    EXPECT_FALSE(singular.isInvertible());
    // A transform with no inverse comes back unchanged rather than failing.
    EXPECT_EQ(singular.inverted(), singular);
}

} // namespace
} // namespace gfx
