/*
 * Checks ui::Compositor rendering through a window holding one red CountingView on a blue
 * background. Cases cover damage-limited frames, hidden views, alpha and clipping, single-view
 * pictures, view animations, a flip transition, and when frames stop. SetUp resets the shared
 * application and compositor at scale 1 on a manual clock. Animation progress therefore moves only
 * with advance() calls, and pixel coordinates equal points.
 */
#include "platform/ui/Compositor.h"
#include "platform/animation/AnimationGroup.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/controls/Button.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// A view that counts its drawing.
class CountingView : public ui::View {
public:
    using ui::View::View;
    // Returning true makes the compositor call drawRect, so draws counts content redraws, which
    // stay unchanged when the view only moves.
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        ++draws;
        context.setFillColor(gfx::Color::red());
        context.fillRect(bounds());
    }
    int draws = 0;
};

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(5000);
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        ui::Compositor::shared().setScale(1);
        ui::Compositor::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        window->setBackgroundColor(gfx::Color::blue());
        // The view sits at (10,20) and is 100 by 50, so its centre is (60,45); the pixel checks
        // below rely on these points.
        view = std::make_shared<CountingView>(gfx::Rect(10, 20, 100, 50));
        window->addSubview(view);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    gfx::Color pixel(int x, int y) { return ui::Compositor::shared().screenImage()->pixelAt(x, y); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CountingView> view;
};

} // namespace

TEST_F(CompositorTest, RedrawsOnlyWhatChanged) {
    auto& compositor = ui::Compositor::shared();
    // The first frame damages the whole 320 by 480 window and draws the view once.
    EXPECT_EQ(compositor.renderFrame(), gfx::Rect(0, 0, 320, 480));
    EXPECT_EQ(view->draws, 1);
    EXPECT_EQ(pixel(15, 25), gfx::Color::red());
    EXPECT_EQ(pixel(5, 5), gfx::Color::blue());

    // Nothing changed: no frame work at all.
    EXPECT_TRUE(compositor.renderFrame().isEmpty());
    EXPECT_EQ(view->draws, 1);

    // Moving the view repaints its old and new places but does not redraw its content.
    view->setCenter({200, 300});
    // Centring at (200,300) moves the origin to (150,275). Damage covers both the old rect and the
    // new one, while draws stays at 1.
    gfx::Rect damage = compositor.renderFrame();
    EXPECT_TRUE(damage.contains(gfx::Rect(10, 20, 100, 50)));
    EXPECT_TRUE(damage.contains(gfx::Rect(150, 275, 100, 50)));
    EXPECT_EQ(view->draws, 1);
    EXPECT_EQ(pixel(15, 25), gfx::Color::blue());
    EXPECT_EQ(pixel(200, 300), gfx::Color::red());

    // Asking for display redraws the content once.
    view->setNeedsDisplay();
    compositor.renderFrame();
    EXPECT_EQ(view->draws, 2);
}

TEST_F(CompositorTest, HonoursHiddenAlphaClippingAndRendersSingleViews) {
    // At (90,40) in the view's coordinates, the child lands at (100,60) on screen. Point (150,100)
    // is inside the child but past the view's right edge at 110 until clipping is turned on.
    auto child = ui::View::create({90, 40, 100, 100});
    child->setBackgroundColor(gfx::Color::green());
    view->addSubview(child);
    EXPECT_EQ(pixel(150, 100), gfx::Color::green());  // outside the parent, not clipped
    view->setClipsToBounds(true);
    EXPECT_EQ(pixel(150, 100), gfx::Color::blue());
    view->setAlpha(0.5);
    // Half-opaque red over blue gives about 0.5 in both the red and the blue channel.
    gfx::Color c = pixel(15, 25);
    EXPECT_NEAR(c.r, 0.5, 0.01);
    EXPECT_NEAR(c.b, 0.5, 0.01);
    view->setHidden(true);
    EXPECT_EQ(pixel(15, 25), gfx::Color::blue());

    view->setHidden(false);
    view->setAlpha(1);
    // renderView draws the view alone at its own size, 100 pixels wide, including the part of the
    // child inside its bounds at (95,45).
    auto picture = ui::Compositor::shared().renderView(*view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 100);
    EXPECT_EQ(picture->pixelAt(2, 2), gfx::Color::red());
    EXPECT_EQ(picture->pixelAt(95, 45), gfx::Color::green());
}

TEST_F(CompositorTest, ViewAnimationsMoveThroughTheirValuesAndReportOnce) {
    std::vector<std::string> stops;
    auto context = std::make_shared<int>(42);
    ui::ViewAnimation::beginAnimations("slide", context);
    ui::ViewAnimation::setAnimationDuration(1.0);
    ui::ViewAnimation::setAnimationCurve(ui::ViewAnimation::Curve::Linear);
    ui::ViewAnimation::setAnimationDidStop([&](const std::string& name, bool finished, const std::shared_ptr<void>& c) {
        stops.push_back(name + (finished ? " finished " : " cut ") + std::to_string(*static_cast<int*>(c.get())));
    });
    view->setCenter({160, 45});
    view->setAlpha(0.0);
    ui::ViewAnimation::commitAnimations();

    // The model has its new values at once; what is shown moves there over a second.
    EXPECT_EQ(view->center(), gfx::Point(160, 45));
    auto& loop = core::RunLoop::main();
    // The animation is linear over one second. Halfway, the shown x is 60 + (160-60)×0.5 = 110 and
    // the opacity is 0.5, while center() already returns the target.
    loop.advance(0.5);
    auto shown = view->layer().presentation();
    EXPECT_NEAR(shown.position.x, 110, 1.0);
    EXPECT_NEAR(shown.opacity, 0.5, 0.02);
    EXPECT_TRUE(stops.empty());
    // At 1.1 seconds the stop callback runs once, with the name, finished true and the context
    // value 42. Further time adds no second call.
    loop.advance(0.6);
    EXPECT_EQ(stops, std::vector<std::string>{"slide finished 42"});
    loop.advance(1);
    EXPECT_EQ(stops.size(), 1u);
}

TEST_F(CompositorTest, FlipTransitionShowsOldThenNewContent) {
    auto& compositor = ui::Compositor::shared();
    auto container = ui::View::create({0, 100, 320, 48});
    auto oldContent = ui::View::create({0, 0, 320, 48});
    oldContent->setBackgroundColor(gfx::Color::red());
    container->addSubview(oldContent);
    window->addSubview(container);
    compositor.renderFrame();

    bool stopped = false;
    ui::ViewAnimation::beginAnimations("flip");
    ui::ViewAnimation::setAnimationDuration(0.7);
    ui::ViewAnimation::setAnimationTransition(ui::ViewAnimation::Transition::FlipFromRight, container, true);
    ui::ViewAnimation::setAnimationDidStop([&](const std::string&, bool finished, const std::shared_ptr<void>&) {
        stopped = finished;
    });
    auto newContent = ui::View::create({0, 0, 320, 48});
    newContent->setBackgroundColor(gfx::Color::green());
    container->addSubview(newContent);
    oldContent->removeFromSuperview();
    ui::ViewAnimation::commitAnimations();

    auto& loop = core::RunLoop::main();
    // At 0.25 of 0.7 seconds the old red content is still shown mid-turn. It is narrower than the
    // 320-wide container, so x 2 shows the blue window.
    loop.advance(0.25);
    EXPECT_EQ(pixel(160, 124), gfx::Color::red());
    EXPECT_EQ(pixel(2, 124), gfx::Color::blue()) << "the turning picture is narrower than the banner";
    // At 0.6 seconds the new green content shows and the transition is still active. By 0.8 it has
    // ended: the callback saw finished, the state is cleared, and the full width is green.
    loop.advance(0.35);
    ASSERT_NE(container->transitionState(), nullptr);
    EXPECT_EQ(pixel(160, 124), gfx::Color::green());
    loop.advance(0.2);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(container->transitionState(), nullptr);
    EXPECT_EQ(pixel(2, 124), gfx::Color::green());
}

// Frames come while the picture changes and stop once it no longer does, whatever timing an
// animation has: a group standing still (speed 0) shows one fixed picture after a frame or two.
TEST_F(CompositorTest, FramesStopWhenNothingVisibleChanges) {
    auto& compositor = ui::Compositor::shared();
    auto& loop = core::RunLoop::main();
    compositor.renderFrame();
    // Renders whenever something is to be repainted, as a front end does when asked.
    auto framesOver = [&](double seconds) {
        const auto before = compositor.framesRendered();
        for (int i = 0; i < int(seconds * 60); ++i) {
            loop.advance(1.0 / 60);
            if (compositor.hasDamage())
                compositor.renderFrame();
        }
        return compositor.framesRendered() - before;
    };

    auto slide = anim::BasicAnimation::create("transform");
    slide->setToValue(anim::Transform3D::makeAffine(gfx::AffineTransform::makeTranslation(100, 0)));
    slide->setDuration(1);
    auto still = anim::AnimationGroup::create({slide});
    still->setDuration(1);
    still->setSpeed(0);
    // Speed 0 with offset 0.5 freezes the 100-point slide at 50 points. The view then spans x 60
    // to 160, so (15,25) shows blue and (65,25) red.
    still->setTimeOffset(0.5);
    view->layer().addAnimation(still, "still");
    EXPECT_LE(framesOver(2), 2u);
    EXPECT_EQ(pixel(15, 25), gfx::Color::blue()) << "held half way, 50 points to the right";
    EXPECT_EQ(pixel(65, 25), gfx::Color::red());

    view->layer().removeAnimation("still");
    // Removing the frozen group returns the view to its model position in a single frame.
    EXPECT_EQ(framesOver(0.5), 1u);
    EXPECT_EQ(pixel(15, 25), gfx::Color::red());

    auto moving = anim::BasicAnimation::create("position.x");
    moving->setByValue(100.0);
    moving->setDuration(0.5);
    view->layer().addAnimation(moving, "moving");
    // A 0.5-second move stepped at 60 per second gives about 30 frames; the 29 to 33 range allows
    // for the start and end frames. A second with nothing moving then renders none.
    const auto whileMoving = framesOver(1);
    EXPECT_GE(whileMoving, 29u);
    EXPECT_LE(whileMoving, 33u);
    EXPECT_EQ(framesOver(1), 0u);
}
