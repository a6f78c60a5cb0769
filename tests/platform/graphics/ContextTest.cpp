#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include "PixelTesting.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace gfx {
namespace {

using testing_support::colorNear;
using testing_support::isClear;
constexpr double pi = std::numbers::pi;

template <typename Draw> std::shared_ptr<Image> draw(double w, double h, Draw&& steps) {
    auto image = Image::render(Size(w, h), 1, std::forward<Draw>(steps));
    EXPECT_TRUE(image);
    return image;
}

// A picture whose top half is red and bottom half blue, to tell upright from upside down.
std::shared_ptr<Image> redOverBlue(int w, int h) {
    return draw(w, h, [&](Context& c) {
        c.setFillColor(Color::red());
        c.fillRect(Rect(0, 0, w, h / 2.0));
        c.setFillColor(Color::blue());
        c.fillRect(Rect(0, h / 2.0, w, h / 2.0));
    });
}

TEST(ContextArc, AnglesTurnClockwiseOnScreen) {
    // A quarter arc from 0 to π/2 ends at the bottom of the circle. Going through increasing
    // angles it covers the lower-right quadrant; the other way round it covers the other three.
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
        Point end;
        auto image = draw(40, 40, [&](Context& c) {
            c.addArc(Point(20, 20), 12, 0, pi / 2, clockwise);
            end = c.currentPoint();
            c.setLineWidth(3);
            c.setStrokeColor(Color::black());
            c.strokePath();
        });
        EXPECT_NEAR(end.x, 20, 1e-9);
        EXPECT_NEAR(end.y, 32, 1e-9);
        const double d = 12 / std::numbers::sqrt2;
        const Color lowerRight = image->pixelAt(int(20 + d), int(20 + d));
        const Color upperLeft = image->pixelAt(int(20 - d), int(20 - d));
        EXPECT_EQ(isClear(lowerRight), !clockwise);
        EXPECT_EQ(isClear(upperLeft), clockwise);
    }
}

TEST(ContextArc, ArcToPointTouchesBothLinesAtTheTangentPoints) {
    struct Case {
        Point p0, p1, p2;
        double radius;
        Point firstTangent, secondTangent;
    } cases[] = {
        // A right-angled corner turning clockwise on screen, then one turning anticlockwise.
        {{0, 10}, {0, 0}, {10, 0}, 4, {0, 4}, {4, 0}},
        {{10, 0}, {0, 0}, {0, 10}, 4, {4, 0}, {0, 4}},
        // A 60° corner: the tangent points lie r / tan(30°) from the corner.
        {{0, 0},
         {10, 0},
         {10 - 5, 5 * std::sqrt(3.0)},
         1,
         {10 - std::sqrt(3.0), 0},
         {10 - std::sqrt(3.0) / 2, 1.5}},
    };
    constexpr double kFixed = 1.0 / 256; // Cairo keeps path coordinates in 24.8 fixed point
    for (const Case& k : cases) {
        auto image = Image::create(Size(20, 20));
        Context c(*image);
        c.moveTo(k.p0);
        c.addArcToPoint(k.p1.x, k.p1.y, k.p2.x, k.p2.y, k.radius);
        const Point end = c.currentPoint();
        EXPECT_NEAR(end.x, k.secondTangent.x, kFixed) << k.p1;
        EXPECT_NEAR(end.y, k.secondTangent.y, kFixed) << k.p1;
        // The straight segment from the current point ends at the first tangent point.
        cairo_path_t* path = cairo_copy_path(c.cairo());
        ASSERT_GE(path->num_data, 4);
        ASSERT_EQ(path->data[2].header.type, CAIRO_PATH_LINE_TO);
        EXPECT_NEAR(path->data[3].point.x, k.firstTangent.x, kFixed) << k.p1;
        EXPECT_NEAR(path->data[3].point.y, k.firstTangent.y, kFixed) << k.p1;
        cairo_path_destroy(path);
    }
}

TEST(ContextArc, RoundedClipBuiltFromArcsToPointsCutsTheCorners) {
    // The image view's bevel clip: start on the left edge and go round the four corners with
    // arcs to points. If an arc bent the wrong way the corners would bulge outwards and fill.
    const double L = 2, T = 2, R = 38, B = 38, r = 8;
    auto image = draw(40, 40, [&](Context& c) {
        c.moveTo(L, T + r);
        c.addArcToPoint(L, B, L + r, B, r);
        c.addArcToPoint(R, B, R, B - r, r);
        c.addArcToPoint(R, T, R - r, T, r);
        c.addArcToPoint(L, T, L, T + r, r);
        c.clip();
        c.setFillColor(Color::green());
        c.fillRect(Rect(0, 0, 40, 40));
    });
    for (Point corner : {Point(3, 3), Point(36, 3), Point(3, 36), Point(36, 36)})
        EXPECT_TRUE(isClear(image->pixelAt(int(corner.x), int(corner.y)))) << corner;
    for (Point inside : {Point(20, 20), Point(3, 20), Point(20, 3), Point(8, 8), Point(31, 31)})
        EXPECT_TRUE(colorNear(image->pixelAt(int(inside.x), int(inside.y)), Color::green())) << inside;
    EXPECT_TRUE(isClear(image->pixelAt(0, 20))); // outside the inset rectangle
}

TEST(ContextArc, DegenerateArcToPointIsAStraightLine) {
    auto image = Image::create(Size(20, 20));
    Context c(*image);
    c.addArcToPoint(5, 5, 10, 10, 3); // no current point: starts at the corner
    EXPECT_EQ(c.currentPoint(), Point(5, 5));
    c.addArcToPoint(10, 10, 15, 15, 3); // collinear
    EXPECT_EQ(c.currentPoint(), Point(10, 10));
    c.addArcToPoint(10, 0, 20, 0, 0); // radius 0
    EXPECT_EQ(c.currentPoint(), Point(10, 0));
}

TEST(ContextPath, RoundedRectLimitsItsRadius) {
    auto image = draw(20, 10, [](Context& c) {
        c.addRoundedRect(Rect(0, 0, 20, 10), 100); // becomes a capsule of radius 5
        c.setFillColor(Color::black());
        c.fillPath();
    });
    EXPECT_TRUE(isClear(image->pixelAt(0, 0)));
    EXPECT_TRUE(colorNear(image->pixelAt(10, 0), Color::black(), 0.3));
    EXPECT_TRUE(colorNear(image->pixelAt(1, 5), Color::black(), 0.3));
}

TEST(ContextGradient, PaintsBeyondItsEndsOnlyWhenAsked) {
    // Red at y = 10 to blue at y = 20 in a 40-point-high image.
    struct Case {
        GradientOptions options;
        bool before, after;
    } cases[] = {
        {{}, false, false},
        {GradientOptions::fromBits(1), true, false},
        {GradientOptions::fromBits(2), false, true},
        {GradientOptions::fromBits(3), true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "before " << k.before << " after " << k.after);
        auto image = draw(10, 40, [&](Context& c) {
            c.drawLinearGradient(Gradient::twoStop(Color::red(), Color::blue()), Point(5, 10), Point(5, 20),
                                 k.options);
        });
        EXPECT_TRUE(colorNear(image->pixelAt(5, 15), Color(0.5, 0, 0.5), 0.06));
        EXPECT_TRUE(colorNear(image->pixelAt(5, 10), Color::red(), 0.06));
        EXPECT_TRUE(colorNear(image->pixelAt(5, 19), Color::blue(), 0.06));
        EXPECT_TRUE(colorNear(image->pixelAt(5, 5), k.before ? Color::red() : Color::clear()));
        EXPECT_TRUE(colorNear(image->pixelAt(5, 9), k.before ? Color::red() : Color::clear()));
        EXPECT_TRUE(colorNear(image->pixelAt(5, 20), k.after ? Color::blue() : Color::clear()));
        EXPECT_TRUE(colorNear(image->pixelAt(5, 39), k.after ? Color::blue() : Color::clear()));
        EXPECT_TRUE(colorNear(image->pixelAt(0, 0), k.before ? Color::red() : Color::clear()));
    }
}

TEST(ContextGradient, DiagonalAxisAndMultipleStops) {
    // Stops at 0.25 / 0.5 / 1: the first colour fills the axis up to its location.
    Gradient g{{Color::red(), Color::green(), Color::blue()}, {0.25, 0.5, 1.0}};
    auto image = draw(40, 40, [&](Context& c) { c.drawLinearGradient(g, Point(0, 0), Point(40, 40)); });
    EXPECT_TRUE(colorNear(image->pixelAt(4, 4), Color::red(), 0.06));
    EXPECT_TRUE(colorNear(image->pixelAt(19, 20), Color::green(), 0.06));
    EXPECT_TRUE(colorNear(image->pixelAt(39, 38), Color::blue(), 0.1));
    // Perpendicular to the axis the colour is constant: (0, 20) and (20, 0) project alike.
    EXPECT_TRUE(colorNear(image->pixelAt(0, 20), image->pixelAt(20, 0), 0.03));
}

TEST(ContextGradient, ShineBackgroundOverWhite) {
    // The text banner's background: white, then the base colour from half to full alpha over
    // the top 0.4375 of the height, continuing below.
    const Color base(0, 0, 1);
    auto image = draw(320, 48, [&](Context& c) {
        c.setFillColor(Color::white());
        c.fillRect(Rect(0, 0, 320, 48));
        c.drawLinearGradient(Gradient::twoStop(base.withAlpha(0.5), base), Point(160, 0),
                             Point(160, 0.4375 * 48), GradientOptions::fromBits(2));
    });
    EXPECT_TRUE(colorNear(image->pixelAt(10, 0), Color(0.49, 0.49, 1), 0.03));
    EXPECT_TRUE(colorNear(image->pixelAt(300, 21), base, 0.03));
    EXPECT_TRUE(colorNear(image->pixelAt(100, 47), base));
}

TEST(ContextClip, ClipLimitsPaintingUntilRestored) {
    auto image = draw(20, 20, [](Context& c) {
        c.saveState();
        c.clipToRect(Rect(5, 5, 10, 10));
        c.setFillColor(Color::red());
        c.fillRect(Rect(0, 0, 20, 20));
        c.restoreState();
        c.setFillColor(Color::blue()); // the red set inside the saved state is gone too
        c.fillRect(Rect(0, 0, 20, 2));
    });
    EXPECT_TRUE(colorNear(image->pixelAt(10, 10), Color::red()));
    EXPECT_TRUE(isClear(image->pixelAt(3, 10)));
    EXPECT_TRUE(isClear(image->pixelAt(16, 16)));
    EXPECT_TRUE(colorNear(image->pixelAt(10, 0), Color::blue()));
}

TEST(ContextState, StateIsSavedAndRestoredAndPathsSurviveRectHelpers) {
    auto image = Image::create(Size(20, 20));
    Context c(*image);
    c.setFillColor(Color::red());
    c.setLineWidth(3);
    c.setAlpha(0.5);
    c.saveState();
    c.setFillColor(Color::green());
    c.setLineWidth(7);
    c.setAlpha(1);
    c.translate(4, 0);
    c.restoreState();
    c.restoreState(); // unbalanced: ignored
    EXPECT_EQ(c.fillColor(), Color::red());
    EXPECT_EQ(c.lineWidth(), 3);
    EXPECT_EQ(c.alpha(), 0.5);
    EXPECT_TRUE(c.ctm().isIdentity());

    c.moveTo(0, 0);
    c.addLineTo(10, 0);
    c.fillRect(Rect(0, 10, 20, 10)); // at half alpha
    c.clearRect(Rect(0, 15, 20, 5));
    EXPECT_EQ(c.currentPoint(), Point(10, 0));
    EXPECT_TRUE(colorNear(image->pixelAt(5, 12), Color(1, 0, 0, 0.5)));
    EXPECT_TRUE(isClear(image->pixelAt(5, 17)));
}

TEST(ContextState, ZeroScaleHidesDrawingWithoutBreakingTheContext) {
    auto image = draw(10, 10, [](Context& c) {
        c.saveState();
        c.scale(0, 0);
        c.setFillColor(Color::red());
        c.fillRect(Rect(0, 0, 10, 10));
        c.addArc(Point(0, 0), 5, 0, pi, true);
        c.fillPath();
        c.restoreState();
        c.setFillColor(Color::blue());
        c.fillRect(Rect(0, 5, 10, 5));
    });
    EXPECT_TRUE(isClear(image->pixelAt(5, 2)));
    EXPECT_TRUE(colorNear(image->pixelAt(5, 7), Color::blue()));
}

TEST(ContextImage, DrawingStepsThatFlipTheContextShowThePictureUpright) {
    auto picture = redOverBlue(10, 10);
    const Rect bounds(5, 8, 20, 20);

    // The image view's steps: flip about the bounds, then draw bottom-up.
    auto flipped = draw(30, 30, [&](Context& c) {
        c.translate(0, bounds.y + bounds.height);
        c.scale(1, -1);
        c.translate(0, -bounds.y);
        c.drawImageBottomUp(*picture, bounds);
    });
    EXPECT_TRUE(colorNear(flipped->pixelAt(15, 9), Color::red()));
    EXPECT_TRUE(colorNear(flipped->pixelAt(15, 26), Color::blue()));
    EXPECT_TRUE(isClear(flipped->pixelAt(15, 7)));
    EXPECT_TRUE(isClear(flipped->pixelAt(15, 28)));

    // Upright drawing in y-down space, scaled and at its own size.
    auto upright = draw(30, 30, [&](Context& c) {
        c.drawImage(*picture, bounds);
        c.drawImage(*picture, Point(0, 0));
    });
    EXPECT_TRUE(colorNear(upright->pixelAt(15, 9), Color::red()));
    EXPECT_TRUE(colorNear(upright->pixelAt(15, 26), Color::blue()));
    EXPECT_TRUE(colorNear(upright->pixelAt(2, 1), Color::red()));

    // Bottom-up drawing without the flip is upside down, as on the phone.
    auto unflipped = draw(30, 30, [&](Context& c) { c.drawImageBottomUp(*picture, bounds); });
    EXPECT_TRUE(colorNear(unflipped->pixelAt(15, 9), Color::blue()));
}

TEST(ContextImage, ScaledEdgesStayCrispAndAlphaApplies) {
    auto pixel = draw(1, 1, [](Context& c) {
        c.setFillColor(Color::green());
        c.fillRect(Rect(0, 0, 1, 1));
    });
    auto image = draw(20, 20, [&](Context& c) {
        c.drawImage(*pixel, Rect(0, 0, 10, 20)); // one pixel stretched: no fading at the edges
        c.setAlpha(0.5);
        c.drawImage(*pixel, Rect(10, 0, 10, 20));
    });
    EXPECT_TRUE(colorNear(image->pixelAt(0, 0), Color::green()));
    EXPECT_TRUE(colorNear(image->pixelAt(9, 19), Color::green()));
    EXPECT_TRUE(colorNear(image->pixelAt(15, 10), Color(0, 1, 0, 0.5)));
}

TEST(ContextImage, ScaleTwoImagesDrawInPoints) {
    auto image = Image::render(Size(10, 10), 2, [](Context& c) {
        c.setFillColor(Color::red());
        c.fillRect(Rect(0, 0, 5, 5));
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->size(), Size(10, 10));
    EXPECT_TRUE(colorNear(image->pixelAt(9, 9), Color::red()));
    EXPECT_TRUE(isClear(image->pixelAt(10, 10)));
}

} // namespace
} // namespace gfx

namespace gfx {
namespace {

// A turn of `degrees` about the vertical line x = 80 of a 160 × 48 picture placed at (20, 16),
// seen from 500 points away; `tilt` adds a little turn about a horizontal axis too.
ProjectiveTransform turnedPicture(double degrees, double tilt) {
    const double a = degrees * pi / 180;
    const ProjectiveTransform turn({std::cos(a), 0, std::sin(a) / 500, 0, 1, tilt, 0, 0, 1});
    return ProjectiveTransform::concat(
        ProjectiveTransform::concat(ProjectiveTransform(AffineTransform::makeTranslation(-100, -40)), turn),
        ProjectiveTransform(AffineTransform::makeTranslation(100, 40)));
}

} // namespace

// A turn about a vertical axis is resampled column by column in even steps; with the least tilt
// every pixel needs its own division instead. Both must give the same picture, keep the caller's
// path, and honour the clip and alpha.
TEST(ContextPerspective, EvenStepsAndPerPixelResamplingAgree) {
    auto picture = draw(160, 48, [](Context& c) {
        c.drawLinearGradient(Gradient::twoStop(Color::red(), Color::blue()), Point(0, 0), Point(160, 0));
        c.setFillColor(Color::white());
        for (int x = 0; x < 160; x += 20)
            c.fillRect(Rect(x, 8, 10, 32));
    });
    auto render = [&](double tilt) {
        return draw(200, 80, [&](Context& c) {
            c.moveTo(3, 4);
            c.drawImage(*picture, Rect(20, 16, 160, 48), turnedPicture(50, tilt));
            EXPECT_EQ(c.currentPoint(), Point(3, 4));
        });
    };
    auto strips = render(0), pixels = render(1e-9);
    int differing = 0, covered = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            const Color s = strips->pixelAt(x, y), p = pixels->pixelAt(x, y);
            covered += s.a > 0.99;
            if (!colorNear(s, p, 0.03))
                ++differing;
        }
    EXPECT_GT(covered, 2500);
    EXPECT_EQ(differing, 0) << "of " << covered;

    // Clipped to the left half and at half strength.
    auto clipped = draw(200, 80, [&](Context& c) {
        c.clipToRect(Rect(0, 0, 100, 80));
        c.setAlpha(0.5);
        c.drawImage(*picture, Rect(20, 16, 160, 48), turnedPicture(50, 0));
    });
    EXPECT_TRUE(isClear(clipped->pixelAt(140, 40)));
    EXPECT_FALSE(isClear(strips->pixelAt(140, 40)));
    EXPECT_NEAR(clipped->pixelAt(60, 40).a, 0.5, 0.01);
}

} // namespace gfx
