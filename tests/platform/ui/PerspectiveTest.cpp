// Layers under transforms with perspective, and the flip transition that turns in 3-D.
#include "platform/animation/Layer.h"
#include "platform/animation/Transform3D.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using anim::Transform3D;

// A turn about the vertical axis seen from eyeDistance points away.
Transform3D turnInPerspective(double degrees, double eyeDistance) {
    Transform3D perspective;
    perspective.at(2, 3) = -1.0 / eyeDistance;
    return Transform3D::concat(Transform3D::makeRotation(degrees * std::numbers::pi / 180, 0, 1, 0),
                               perspective);
}

class PerspectiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(5000);
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        ui::Compositor::shared().setScale(1);
        ui::Compositor::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        window->setBackgroundColor(gfx::Color::blue());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    gfx::Color pixel(int x, int y) { return ui::Compositor::shared().screenImage()->pixelAt(x, y); }
    // The rows of column x that show the colour, top to bottom: {first, last}, or {-1, -1}.
    std::pair<int, int> span(int x, const gfx::Color& colour) {
        auto image = ui::Compositor::shared().screenImage();
        int first = -1, last = -1;
        for (int y = 0; y < 480; ++y) {
            if (image->pixelAt(x, y) == colour) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return {first, last};
    }

    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(PerspectiveTest, TurnAboutTheVerticalAxisDrawsATrapezoid) {
    // 200 × 100 centred on (160, 190); turned 60° with the eye 500 points away. A positive turn
    // about y sends the right edge away from the viewer: its depth is 1 + 100·sin 60° / 500, the
    // left edge's 1 − 100·sin 60° / 500, and each edge shows at 100 / depth points tall, 50 / depth
    // points from the centre line.
    auto card = ui::View::create({60, 140, 200, 100});
    card->setBackgroundColor(gfx::Color::red());
    auto badge = ui::View::create({0, 0, 20, 100}); // flattened with the card
    badge->setBackgroundColor(gfx::Color::green());
    card->addSubview(badge);
    window->addSubview(card);
    card->layer().setTransform(turnInPerspective(60, 500));

    const double far = 1 + 100 * std::sin(std::numbers::pi / 3) / 500,
                 near = 1 - 100 * std::sin(std::numbers::pi / 3) / 500;
    const double leftX = 160 - 50 / near, rightX = 160 + 50 / far;
    EXPECT_NEAR(leftX, 99.5, 0.1);
    EXPECT_NEAR(rightX, 202.6, 0.1);

    // Edge heights, measured one pixel inside each edge (the top and bottom slope slightly).
    auto [leftTop, leftBottom] = span(int(leftX) + 3, gfx::Color::green());
    auto [rightTop, rightBottom] = span(int(rightX) - 2, gfx::Color::red());
    EXPECT_NEAR(leftBottom - leftTop + 1, 100 / near, 3);
    EXPECT_NEAR(rightBottom - rightTop + 1, 100 / far, 3);
    EXPECT_EQ(pixel(int(leftX) - 2, 190), gfx::Color::blue());
    EXPECT_EQ(pixel(int(rightX) + 2, 190), gfx::Color::blue());

    // One piece, no seams: every pixel across the middle is the card's. The badge ends at
    // x = −80 from the centre, seen at depth 1 − 80·sin 60° / 500.
    const double badgeEnd = 160 - 40 / (1 - 80 * std::sin(std::numbers::pi / 3) / 500);
    for (int x = int(leftX) + 2; x <= int(rightX) - 2; ++x) {
        if (std::fabs(x + 0.5 - badgeEnd) < 1.5)
            continue;
        ASSERT_EQ(pixel(x, 190), x < badgeEnd ? gfx::Color::green() : gfx::Color::red()) << "x " << x;
    }

    // Moving the card repaints all it covered, the near edge that reaches past its frame included.
    ASSERT_EQ(pixel(int(leftX) + 3, 133), gfx::Color::green());
    card->setCenter({160, 400});
    EXPECT_EQ(pixel(int(leftX) + 3, 133), gfx::Color::blue());
    EXPECT_EQ(pixel(int(leftX) + 3, 400), gfx::Color::green());
}

TEST_F(PerspectiveTest, TurnAboutTheHorizontalAxisWidensTheNearEdge) {
    // Turned 60° about x, the top and bottom edges lie at depths 1 ± 50·sin 60° / 500 and show
    // 200 / depth points wide; the middle row keeps its 200 / 1 points.
    auto card = ui::View::create({60, 140, 200, 100});
    card->setBackgroundColor(gfx::Color::red());
    window->addSubview(card);
    Transform3D perspective;
    perspective.at(2, 3) = -1.0 / 500;
    card->layer().setTransform(
        Transform3D::concat(Transform3D::makeRotation(std::numbers::pi / 3, 1, 0, 0), perspective));

    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < 320; ++x)
            n += pixel(x, y) == gfx::Color::red();
        return n;
    };
    auto [top, bottom] = span(160, gfx::Color::red());
    ASSERT_GT(top, 0);
    const double depth = 50 * std::sin(std::numbers::pi / 3) / 500;
    const int topWidth = width(top + 1), bottomWidth = width(bottom - 1);
    EXPECT_NEAR(std::max(topWidth, bottomWidth), 200 / (1 - depth), 4);
    EXPECT_NEAR(std::min(topWidth, bottomWidth), 200 / (1 + depth), 4);
    EXPECT_NEAR(width(190), 199, 2);
}

TEST_F(PerspectiveTest, WhatLiesBehindTheViewerIsNotDrawn) {
    // With the eye 50 points away, the left part of a 200-point card turned 60° comes past the
    // eye (depth 1 + x·sin 60° / 50 ≤ 0 for x ≤ −57.7). The part in front stretches away to the
    // left; the part behind would come out mirrored on the right, beyond the far edge at
    // 160 + 50 / (1 + 100·sin 60° / 50) ≈ 178.
    auto card = ui::View::create({60, 140, 200, 100});
    card->setBackgroundColor(gfx::Color::red());
    window->addSubview(card);
    card->layer().setTransform(turnInPerspective(60, 50));

    EXPECT_EQ(pixel(10, 190), gfx::Color::red());
    EXPECT_EQ(pixel(170, 190), gfx::Color::red());
    for (int x = 182; x < 320; ++x)
        ASSERT_EQ(pixel(x, 190), gfx::Color::blue()) << "x " << x;
}

TEST_F(PerspectiveTest, AffineTransformsAndOpacityStillApply) {
    auto card = ui::View::create({60, 140, 200, 100});
    card->setBackgroundColor(gfx::Color::red());
    window->addSubview(card);
    // Without perspective a turn about y is a squash to half the width.
    card->layer().setTransform(Transform3D::makeRotation(std::numbers::pi / 3, 0, 1, 0));
    EXPECT_EQ(span(112, gfx::Color::red()), std::make_pair(140, 239));
    EXPECT_EQ(pixel(108, 190), gfx::Color::blue());
    EXPECT_EQ(pixel(212, 190), gfx::Color::blue());

    card->layer().setTransform(turnInPerspective(60, 500));
    card->setAlpha(0.5);
    gfx::Color c = pixel(160, 190);
    EXPECT_NEAR(c.r, 0.5, 0.01);
    EXPECT_NEAR(c.b, 0.5, 0.01);
}

TEST_F(PerspectiveTest, FlipTurnsInPerspectiveAndNeverLeavesAHole) {
    auto& compositor = ui::Compositor::shared();
    auto container = ui::View::create({0, 200, 320, 48});
    auto oldContent = ui::View::create({0, 0, 320, 48});
    oldContent->setBackgroundColor(gfx::Color::red());
    container->addSubview(oldContent);
    window->addSubview(container);
    compositor.renderFrame();

    ui::ViewAnimation::beginAnimations("flip");
    ui::ViewAnimation::setAnimationDuration(1);
    ui::ViewAnimation::setAnimationCurve(ui::ViewAnimation::Curve::Linear);
    ui::ViewAnimation::setAnimationTransition(ui::ViewAnimation::Transition::FlipFromRight, container, true);
    auto newContent = ui::View::create({0, 0, 320, 48});
    newContent->setBackgroundColor(gfx::Color::green());
    container->addSubview(newContent);
    oldContent->removeFromSuperview();
    ui::ViewAnimation::commitAnimations();

    // Flipping from the right, the right edge comes towards the viewer first: in the first half
    // the old face's right edge is the taller; in the second half the new face swings in with its
    // left edge nearer.
    struct Case {
        double progress;
        gfx::Color face;
        bool rightNearer;
    };
    const Case cases[] = {{0.1, gfx::Color::red(), true},    {0.3, gfx::Color::red(), true},
                          {0.45, gfx::Color::red(), true},   {0.55, gfx::Color::green(), false},
                          {0.7, gfx::Color::green(), false}, {0.9, gfx::Color::green(), false}};
    auto& loop = core::RunLoop::main();
    double elapsed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "progress " << c.progress);
        loop.advance(c.progress - elapsed);
        elapsed = c.progress;
        ASSERT_NE(container->transitionState(), nullptr);
        auto screen = compositor.screenImage();
        // The face spans the centre line; find its left and right ends along the middle row.
        int left = 160, right = 160;
        while (left > 0 && screen->pixelAt(left - 1, 224) == c.face)
            --left;
        while (right < 319 && screen->pixelAt(right + 1, 224) == c.face)
            ++right;
        ASSERT_EQ(screen->pixelAt(160, 224), c.face);
        // Nothing but the face, its edges and the window's blue: never black or empty.
        for (int x = 0; x < 320; ++x) {
            gfx::Color p = screen->pixelAt(x, 224);
            ASSERT_EQ(p.a, 1) << "x " << x;
            ASSERT_GT(p.r + p.g + p.b, 0.9) << "x " << x;
        }
        auto leftSpan = span(left + 2, c.face);
        auto rightSpan = span(right - 2, c.face);
        const int leftHeight = leftSpan.second - leftSpan.first,
                  rightHeight = rightSpan.second - rightSpan.first;
        if (c.rightNearer)
            EXPECT_GT(rightHeight, leftHeight + 1);
        else
            EXPECT_GT(leftHeight, rightHeight + 1);
        EXPECT_GT(std::max(leftHeight, rightHeight), 48) << "the near edge is larger than the banner";
    }
    loop.advance(0.2);
    EXPECT_EQ(container->transitionState(), nullptr);
    EXPECT_EQ(span(2, gfx::Color::green()), std::make_pair(200, 247));
}
