/*
 * Drives the single ad view's click feedback under a manual clock, in which only advance moves
 * time. animateForClick suspends touches, pulses the click-animation icon for 0.5 s, and adds a
 * spinner 0.3 s later. restoreAdAfterClickAnimation removes the spinner and re-enables touches 0.3
 * s after the call; when it is called during the pulse, it waits for the spinner to appear first.
 * Further tests check that the screen afterwards matches the screen before, that a view freed
 * before its timers fire causes no trouble, and the touch highlight and touch record text.
 */
#include "ads/render/PennantSingleAdView.h"
#include "platform/animation/Layer.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/platform/foundation/DecimalCommaLocale.h"

#include <gtest/gtest.h>

namespace {

class ClickFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(2000);
        window = ui::Window::create({0, 0, 320, 480});
        view = std::make_shared<PennantSingleAdView>(gfx::Rect(0, 0, 320, 48));
        icon = ui::View::create({290, 12, 24, 24});
        view->addSubview(icon);
        view->setClickAnimationView(icon);
        window->addSubview(view);
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    void advance(double seconds) { core::RunLoop::main().advance(seconds); }
    // The scale is read from the presentation layer, so it shows what is on screen at the current
    // manual time rather than the model value.
    double iconScale() { return icon->layer().presentation().transform.toAffine().a; }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PennantSingleAdView> view;
    std::shared_ptr<ui::View> icon;
};

} // namespace

TEST_F(ClickFeedback, PulseThenSpinnerThenRestore) {
    view->animateForClick();
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_TRUE(view->animatingForClick());
    advance(0.2);  // growing: 1.4 at 0.4 of 0.5 s
    EXPECT_GT(iconScale(), 1.2);
    // Total elapsed time is 0.55 s, past the 0.5 s pulse, which leaves the icon shrunk nearly to
    // nothing until it is restored.
    advance(0.35);  // the pulse has ended; it stays shrunk
    EXPECT_LT(iconScale(), 0.01);
    EXPECT_EQ(view->spinner(), nullptr);
    // Total elapsed time is 0.85 s, past the point 0.3 s after the pulse ends, so the spinner now
    // exists and the click animation counts as finished.
    advance(0.3);  // 0.3 s after the pulse: the spinner is centred on the icon
    auto spinner = view->spinner();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->center(), icon->frame().center());
    EXPECT_EQ(spinner->superview(), view);
    EXPECT_FALSE(view->animatingForClick());

    view->restoreAdAfterClickAnimation();
    // Removal fires 0.3 s after the restore call, so at 0.29 s the spinner remains and at 0.31 s
    // it is gone.
    advance(0.29);
    EXPECT_NE(view->spinner(), nullptr);
    advance(0.02);
    EXPECT_EQ(view->spinner(), nullptr);
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_NEAR(iconScale(), 1.0, 1e-9);
}

// What a front end shows: a frame after every step, each repainting only the damage.
TEST_F(ClickFeedback, ScreenAfterTheFeedbackIsTheScreenBefore) {
    ui::Application::shared().reset();
    ui::Application::shared().setStatusBarHidden(true, false);
    auto& compositor = ui::Compositor::shared();
    compositor.setScale(1);
    compositor.reset();
    view->setBackgroundColor(gfx::Color::white());
    // Because the icon covers the spinner on every side, repainting the icon's damage also covers
    // everything the spinner drew.
    icon->setFrame({270, 4, 40, 40}); // larger than the spinner on all sides
    icon->setBackgroundColor(gfx::Color::red());
    window->makeKeyAndVisible();
    const core::Data before = compositor.screenImage()->encodePng();

    view->animateForClick();
    view->restoreAdAfterClickAnimation();
    // At most 90 frames (1.5 s at 60 per second) are rendered, stopping early once the spinner is
    // gone and touches are back.
    for (int frame = 0; frame < 90 && (view->spinner() || !view->isUserInteractionEnabled()); ++frame) {
        advance(1.0 / 60);
        compositor.renderFrame();
    }
    ASSERT_TRUE(view->isUserInteractionEnabled());
    // One more second lets any remaining animation settle before the final frame is compared.
    advance(1);
    compositor.renderFrame();
    // (271, 5) lies inside the icon's frame, which starts at (270, 4), so the icon must be drawn
    // at full size again.
    EXPECT_EQ(compositor.screenImage()->pixelAt(271, 5), gfx::Color::red()); // the icon's corner
    EXPECT_TRUE(compositor.screenImage()->encodePng() == before);
}

// The restore at 0.1 s is only recorded. The spinner still arrives at 0.85 s (0.1 + 0.45 + 0.3),
// and its removal fires 0.3 s after that, which is why 0.31 s more clears it.
TEST_F(ClickFeedback, RestoreDuringThePulseWaitsForTheSpinner) {
    view->animateForClick();
    advance(0.1);
    view->restoreAdAfterClickAnimation();
    EXPECT_TRUE(view->removeSpinnerRequested());
    advance(0.45);  // pulse over
    advance(0.3);   // spinner added, removal scheduled
    EXPECT_NE(view->spinner(), nullptr);
    EXPECT_FALSE(view->isUserInteractionEnabled());
    advance(0.31);
    EXPECT_EQ(view->spinner(), nullptr);
    EXPECT_FALSE(view->removeSpinnerRequested());
    EXPECT_TRUE(view->isUserInteractionEnabled());
}

TEST_F(ClickFeedback, WithoutAnIconOnlyTouchesAreSuspended) {
    // Without an icon there is nothing to pulse and no spinner: only touches are suspended, and
    // they return 0.3 s after restore.
    view->setClickAnimationView(nullptr);
    view->animateForClick();
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_FALSE(view->animatingForClick());
    view->restoreAdAfterClickAnimation();
    advance(0.31);
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->spinner(), nullptr);
}

TEST_F(ClickFeedback, ViewGoneBeforeItsTimersFireIsHarmless) {
    view->animateForClick();
    // The view is freed at 0.6 s, before the spinner would be added at 0.8 s; advancing then fires
    // that timer with no view left.
    advance(0.6);
    view->removeFromSuperview();
    view.reset();
    advance(1);  // the spinner timer finds no view
    SUCCEED();
}

TEST(SingleAdView, HighlightIsMadeOnceAndTouchRecordsRound) {
    auto view = std::make_shared<PennantSingleAdView>(gfx::Rect(0, 0, 320, 48));
    view->setTouched(true);
    ASSERT_EQ(view->subviews().size(), 1u);
    auto highlight = view->subviews().back();
    // The highlight is half-transparent grey and ignores touches, so touches still reach the ad
    // view beneath it.
    EXPECT_EQ(highlight->backgroundColor(), gfx::Color::gray(0.5, 0.5));
    EXPECT_FALSE(highlight->isUserInteractionEnabled());
    view->setTouched(true);
    EXPECT_EQ(view->subviews().size(), 1u);
    view->setTouched(false);
    EXPECT_TRUE(view->subviews().empty());
    view->setTouched(true);
    // Touching again reuses the highlight made the first time instead of building a new one.
    EXPECT_EQ(view->subviews().back(), highlight);

    // The record is the touched flag as 1 or 0, both coordinates rounded to the nearest integer
    // (12.4 becomes 12, 30.6 becomes 31), then the time with six decimals.
    EXPECT_EQ(PennantSingleAdView::touchRecord(true, {12.4, 30.6}, 1.5), "1,12,31,1.500000");
    EXPECT_EQ(PennantSingleAdView::touchRecord(false, {0, 47.2}, 0), "0,0,47,0.000000");
    DecimalCommaLocale locale;
    PELMO_REQUIRE_DECIMAL_COMMA(locale);
    // Under a decimal-comma locale the record still uses a point, and 1e4 prints in full as 10000.
    EXPECT_EQ(PennantSingleAdView::touchRecord(true, {12.4, 1e4}, 2.25), "1,12,10000,2.250000");
}
