/*
 * Checks how PennantModalViewController takes the screen over from a banner. There are three kinds
 * of opening: 1 grows a backdrop from the banner, 2 moves a picture of the banner to the top, and
 * 0 has no opening move. After the opening, the controller fades in its own key window. Leaving
 * reverses this: a fade-out, then the matching closing move, then windows, key window, landing
 * cover and the on-screen controller are restored. RecordingScreen logs each hook and each
 * animation-stopped callback with its animation name and forwards to the base, so the sequence
 * still runs. The fixture puts a 320x48 banner at y 392 inside a root view and drives a manual
 * clock, so the tests can check durations, curves and the order of calls. The static geometry
 * helpers are checked directly.
 */
#include "ads/click/PennantModalViewController.h"

#include "ads/core/PennantLandingCover.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Layer.h"
#include "platform/animation/TimingFunction.h"
#include "platform/controls/AlertView.h"
#include "platform/controls/ImageView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using core::RunLoop;

// Records the hooks and the animation callbacks, with the names they come with.
class RecordingScreen : public PennantModalViewController {
public:
    // The constructor is private, so every screen is made here and owned by a shared_ptr, which
    // the weak_ptr checks rely on.
    static std::shared_ptr<RecordingScreen> create() {
        return std::shared_ptr<RecordingScreen>(new RecordingScreen());
    }
    std::vector<std::string> calls;
    // The bounds handed to loadViewWithBounds, checked against the application frame's size.
    gfx::Rect loadedBounds;

    void loadViewWithBounds(const gfx::Rect& bounds) override {
        loadedBounds = bounds;
        calls.push_back("load");
    }
    void landingPageDidAppear() override { calls.push_back("appear"); }
    void landingPageDidDisappear() override { calls.push_back("disappear"); }
    // Each override records the call and then forwards it, so the base still moves on to its next
    // step.
    void adStartAnimationDidStopWithAnimationID(const std::string& name, bool finished,
                                                const std::shared_ptr<void>& context) override {
        calls.push_back("start " + name);
        PennantModalViewController::adStartAnimationDidStopWithAnimationID(name, finished, context);
    }
    void fadeInDidStop(const std::string& name, bool finished,
                       const std::shared_ptr<void>& context) override {
        calls.push_back("fadeIn " + name);
        PennantModalViewController::fadeInDidStop(name, finished, context);
    }
    void fadeOutDidStop(const std::string& name, bool finished,
                        const std::shared_ptr<void>& context) override {
        calls.push_back("fadeOut " + name);
        PennantModalViewController::fadeOutDidStop(name, finished, context);
    }
    void adFinishAnimationDidStopWithAnimationID(const std::string& name, bool finished,
                                                 const std::shared_ptr<void>& context) override {
        calls.push_back("finish " + name);
        PennantModalViewController::adFinishAnimationDidStopWithAnimationID(name, finished, context);
    }
    // The calls since the last look.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

private:
    RecordingScreen() = default;
};

// A duration of -1 and no curve mean that no animation is running under that key.
struct Motion {
    double duration = -1;
    std::optional<anim::TimingFunction> timing;
};

// The running animation of one property of a view.
Motion motion(const ui::View& view, const char* key) {
    auto animation = view.layer().animationForKey(key);
    if (!animation)
        return {};
    return {animation->duration(), animation->timingFunction()};
}

class PennantModalViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the application's windows and shows the status bar, so that no window or setting
        // carries over from another test.
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(false, false);
        // Nothing moves until advance is called; the clock starts at 1000.
        RunLoop::main().useManualClock(1000);
        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        // The root fills the application frame, which sits below the status bar, so the banner's
        // window y is 20 + 392 = 412.
        root = ui::View::create(ui::Screen::mainScreen().applicationFrame());
        appWindow->addSubview(root);
        banner = ui::View::create({0, 392, 320, 48});
        banner->setBackgroundColor(gfx::Color::white());
        root->addSubview(banner);
        appWindow->makeKeyAndVisible();
    }
    void TearDown() override {
        // Lets leftover callbacks run before the application is reset and the real clock comes
        // back.
        settle();
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(false, false);
        RunLoop::main().cancelAllTimers();
        RunLoop::main().useRealClock();
    }
    static void settle() {
        // Runs the loop without waiting until it has nothing to do, stopping after 1000 turns so
        // that work that keeps requeueing cannot hang the test.
        for (int i = 0; i < 1000 && RunLoop::main().iterate(false); ++i) {
        }
    }
    static void advance(double seconds) {
        // Moves the manual clock and then drains the loop, so timers and animation ends that are
        // now due fire in order.
        RunLoop::main().advance(seconds);
        settle();
    }
    // Presents, plays the opening to its end and forgets the calls made so far.
    std::shared_ptr<RecordingScreen> shown(int animation, std::shared_ptr<ui::View> from = {}) {
        auto screen = RecordingScreen::create();
        screen->commandeerScreenFromAdView(from ? from : banner, animation);
        // Two seconds covers the longest opening plus the 0.4 s fade-in.
        advance(2);
        EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), screen);
        screen->take();
        return screen;
    }

    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::View> banner;
};

// The curve every animation uses except the banner move.
const anim::TimingFunction kDefaultCurve = anim::TimingFunction::easeInEaseOut();

TEST_F(PennantModalViewControllerTest, BackgroundExpandPlaysTheWholeSequenceAndCleansUpInOrder) {
    auto screen = RecordingScreen::create();
    std::weak_ptr<RecordingScreen> weak = screen;
    screen->commandeerScreenFromAdView(banner, 1);
    // Only loading happens at once; the appear callback waits for the animations.
    EXPECT_EQ(screen->take(), std::vector<std::string>{"load"});
    // The loaded bounds have the application frame's size at the origin, 320x460.
    EXPECT_EQ(screen->loadedBounds, (gfx::Rect{0, 0, 320, 460}));
    // The landing cover is set from the first moment of the takeover.
    EXPECT_TRUE(PennantLandingCover::shared().isCovered());

    // The backdrop grows from the banner's place in its window to the application frame.
    auto background = screen->background();
    ASSERT_TRUE(background);
    // The backdrop lies in the application window and already has its final frame, while its
    // position animates over 0.4 s.
    EXPECT_EQ(background->superview(), appWindow);
    EXPECT_EQ(background->backgroundColor(), gfx::Color::gray(0.2, 0.9));
    EXPECT_EQ(background->frame(), ui::Screen::mainScreen().applicationFrame());
    Motion expand = motion(*background, "position");
    EXPECT_DOUBLE_EQ(expand.duration, 0.4);
    EXPECT_EQ(expand.timing, kDefaultCurve);
    // The screen's own window is not key during the expansion.
    EXPECT_FALSE(screen->isKeyWindow());

    // The presentation keeps the screen alive to the end of the current event, not longer.
    screen.reset();
    // A pending animation keeps the screen alive until the loop drains, and it is freed then.
    EXPECT_FALSE(weak.expired());
    settle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PennantModalViewControllerTest, AnimationTableForTheBackdropTransition) {
    auto screen = RecordingScreen::create();
    screen->commandeerScreenFromAdView(banner, 1);
    screen->take();
    auto background = screen->background();
    // 0.45 s passes the 0.4 s expansion, so it ends and the fade-in begins.
    advance(0.45);
    EXPECT_EQ(screen->take(), std::vector<std::string>{"start PennantModalBackgroundExpand"});
    // The landing window fades in over everything as the key window.
    EXPECT_TRUE(screen->isKeyWindow());
    // The screen's window is topmost and key while it fades in.
    EXPECT_EQ(ui::Application::shared().windows().back(), screen->modalWindow());
    Motion fadeIn = motion(*screen->modalWindow(), "opacity");
    EXPECT_DOUBLE_EQ(fadeIn.duration, 0.4);
    EXPECT_EQ(fadeIn.timing, kDefaultCurve);
    // The screen is not on screen until its fade-in ends.
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    advance(0.45);
    // "appear" comes only after the fade-in has stopped.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"fadeIn LandingPageFadeIn", "appear"}));
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), screen);

    screen->relinquishScreen();
    Motion fadeOut = motion(*screen->modalWindow(), "opacity");
    EXPECT_DOUBLE_EQ(fadeOut.duration, 0.4);
    // The alpha jumps to its target of 0 at once, while the layer animates the change.
    EXPECT_EQ(screen->modalWindow()->alpha(), 0);
    // Before shrinking, the backdrop is set to cover the screen's view.
    EXPECT_EQ(background->frame(), screen->view()->frame());
    advance(0.45);
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"fadeOut LandingPageFadeOut", "disappear"}));
    // After the fade-out, the key window returns and the screen's view is taken out.
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_EQ(screen->view()->superview(), nullptr);
    // The backdrop shrinks back onto the banner.
    EXPECT_EQ(background->frame(), (gfx::Rect{0, 412, 320, 48}));
    // The backdrop's final frame is the banner's place in window terms, y 20 + 392 = 412.
    Motion shrink = motion(*background, "position");
    EXPECT_DOUBLE_EQ(shrink.duration, 0.4);
    EXPECT_EQ(shrink.timing, kDefaultCurve);
    // The cover stays up until the shrink ends.
    EXPECT_TRUE(PennantLandingCover::shared().isCovered());
    advance(0.45);
    EXPECT_EQ(screen->take(), std::vector<std::string>{"finish PennantModalBackgroundShrink"});
    // After the shrink, every reference is dropped, only the application window is left, and the
    // cover is lifted.
    EXPECT_EQ(background->superview(), nullptr);
    EXPECT_FALSE(screen->background());
    EXPECT_FALSE(screen->adView());
    EXPECT_FALSE(screen->modalWindow());
    EXPECT_FALSE(screen->previousKeyWindow());
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{appWindow});
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    EXPECT_FALSE(PennantLandingCover::shared().isCovered());
}

TEST_F(PennantModalViewControllerTest, AnimationTableForTheBannerMove) {
    auto screen = RecordingScreen::create();
    screen->commandeerScreenFromAdView(banner, 2);
    // The banner can move here, so the transition stays 2.
    EXPECT_EQ(screen->transitionAnimation(), 2);
    // The banner is replaced by its picture, which moves inside the window's only subview (it
    // fills the application frame, so the status bar is already below it) to the top.
    auto picture = screen->screenshotOfAd();
    ASSERT_TRUE(picture);
    // The real banner is hidden while its picture stands in for it.
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(picture->superview(), root);
    ASSERT_TRUE(picture->image());
    EXPECT_EQ(picture->image()->size(), (gfx::Size{320, 48}));
    // The picture gets its target frame at once, y 0 in root terms, because the root already sits
    // below the status bar.
    EXPECT_EQ(picture->frame(), (gfx::Rect{0, 0, 320, 48}));
    Motion up = motion(*picture, "position");
    // The duration scales with the distance: 392 of 480 points at 0.8 s per 480 gives about 0.653
    // s, with an ease-in curve.
    EXPECT_DOUBLE_EQ(up.duration, 392.0 / 480 * 0.8);
    EXPECT_EQ(up.timing, anim::TimingFunction::easeIn());
    advance(392.0 / 480 * 0.8 + 0.05);
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"load", "start PennantModalAdMoveToTop"}));
    // Lets the fade-in finish; those calls are not checked here.
    advance(0.45);
    screen->take();

    screen->relinquishScreen();
    advance(0.45);
    // The fade-out and the "disappear" come first, and then the picture moves back.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"fadeOut LandingPageFadeOut", "disappear"}));
    // Back down with the ease-out curve, from the top.
    EXPECT_EQ(picture->frame(), (gfx::Rect{0, 392, 320, 48}));
    // The way back takes as long as the way up, with an ease-out curve.
    Motion down = motion(*picture, "position");
    EXPECT_DOUBLE_EQ(down.duration, 392.0 / 480 * 0.8);
    EXPECT_EQ(down.timing, anim::TimingFunction::easeOut());
    // The banner stays hidden until the picture lands.
    EXPECT_TRUE(banner->isHidden());
    advance(down.duration + 0.05);
    EXPECT_EQ(screen->take(), std::vector<std::string>{"finish PennantModalAdMoveToTop"});
    // The banner shows again, and the picture is removed and forgotten.
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(picture->superview(), nullptr);
    EXPECT_FALSE(screen->screenshotOfAd());
}

TEST_F(PennantModalViewControllerTest, MoveTargetFollowsTheStatusBar) {
    const struct {
        gfx::Size statusBar;
        bool containerIsWindow;
        // The y that the picture should reach.
        double y;
    } cases[] = {
        {{0, 0}, true, 0},     // hidden
        {{320, 20}, true, 20}, // shown, portrait
        {{20, 480}, true, 20}, // shown, landscape: its thickness all the same
        {{320, 20}, false, 0}, // inside a subview that already sits below it
    };
    for (const auto& c : cases) {
        // With the window as container, y is the status bar's smaller side, so 20 both upright and
        // sideways; inside a subview it is 0.
        EXPECT_EQ(PennantModalViewController::moveToTopTarget(c.statusBar, c.containerIsWindow, 320, 48),
                  (gfx::Rect{0, c.y, 320, 48}))
            << c.statusBar.width << " x " << c.statusBar.height;
    }
    const gfx::Rect appFrame{0, 20, 320, 460};
    // The single subview counts as the container when its size matches the application frame's,
    // whether or not the status bar shows.
    EXPECT_TRUE(PennantModalViewController::movesInsideOnlySubview({320, 20}, {320, 460}, appFrame));
    EXPECT_TRUE(PennantModalViewController::movesInsideOnlySubview({0, 0}, {320, 460}, appFrame));
    // One point short, or a small subview, means the window stays the container.
    EXPECT_FALSE(PennantModalViewController::movesInsideOnlySubview({0, 0}, {320, 459}, appFrame));
    EXPECT_FALSE(PennantModalViewController::movesInsideOnlySubview({320, 20}, {320, 100}, appFrame));
    // Proportional: 480 points give 0.8 s and 240 points give 0.4 s.
    EXPECT_DOUBLE_EQ(PennantModalViewController::moveDuration(480), 0.8);
    EXPECT_DOUBLE_EQ(PennantModalViewController::moveDuration(240), 0.4);
}

TEST_F(PennantModalViewControllerTest, BannerMoveInTheWindowItself) {
    // A banner straight in the window (more than one subview there is no move at all; a small
    // only subview keeps the window as the container).
    root->setFrame({0, 20, 320, 100});
    // The banner's window y is 20 + 52 = 72.
    banner->setFrame({0, 52, 320, 48});
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "status bar hidden" : "status bar shown");
        ui::Application::shared().setStatusBarHidden(hidden, false);
        auto screen = RecordingScreen::create();
        screen->commandeerScreenFromAdView(banner, 2);
        ASSERT_TRUE(screen->screenshotOfAd());
        // Its window is now the container, so the picture goes there and its target y follows the
        // status bar.
        EXPECT_EQ(screen->screenshotOfAd()->superview(), appWindow);
        EXPECT_EQ(screen->screenshotOfAd()->frame(), (gfx::Rect{0, hidden ? 0.0 : 20.0, 320, 48}));
        // In both cases the duration is taken from 72, the banner's y in the window: 72/480*0.8 =
        // 0.12 s.
        EXPECT_DOUBLE_EQ(motion(*screen->screenshotOfAd(), "position").duration, 72.0 / 480 * 0.8);
        advance(1);
        screen->relinquishScreen();
        advance(1);
        // The banner shows again after each round, so the second round starts from a visible
        // banner.
        EXPECT_FALSE(banner->isHidden());
    }
}

TEST_F(PennantModalViewControllerTest, BannerMoveThatNeedsNoMovementFadesInAtOnce) {
    // Already at the target: no animation at all.
    banner->setFrame({0, 0, 320, 48});
    auto screen = RecordingScreen::create();
    screen->commandeerScreenFromAdView(banner, 2);
    // A banner already at the target skips the move, so the fade-in starts at once and the window
    // becomes key.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"load", "start LandingPageFadeIn"}));
    EXPECT_TRUE(screen->isKeyWindow());
    advance(1);
    screen->relinquishScreen();
    advance(1);

    // At the top but off to the side: a move of no duration, over by the next turn of the loop.
    banner->setFrame({10, 0, 300, 48});
    auto second = RecordingScreen::create();
    second->commandeerScreenFromAdView(banner, 2);
    // The picture is placed at its target at once, with no animation under "position".
    EXPECT_EQ(second->screenshotOfAd()->frame(), (gfx::Rect{0, 0, 320, 48}));
    EXPECT_FALSE(second->screenshotOfAd()->layer().animationForKey("position"));
    settle();
    // The stop callback for the move still comes, on the next turn of the loop.
    EXPECT_EQ(second->take(), (std::vector<std::string>{"load", "start PennantModalAdMoveToTop"}));
}

TEST_F(PennantModalViewControllerTest, BannerMoveNeedsAWindowWithOneSubview) {
    // A second subview in the window rules out the move.
    appWindow->addSubview(ui::View::create({0, 0, 10, 10}));
    auto screen = RecordingScreen::create();
    screen->commandeerScreenFromAdView(banner, 2);
    // The transition falls back to 0: no picture is taken, the banner stays visible, and the
    // fade-in starts straight away.
    EXPECT_EQ(screen->transitionAnimation(), 0);
    EXPECT_FALSE(screen->screenshotOfAd());
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"load", "start LandingPageFadeIn"}));
}

TEST_F(PennantModalViewControllerTest, DismissingWithNothingToMoveBackCleansUpAfterTheFade) {
    auto screen = shown(0);
    // Animation 0 builds no backdrop.
    EXPECT_FALSE(screen->background());
    screen->relinquishScreen();
    advance(0.45);
    // With nothing to move back, the fade-out's own stop comes as the finish.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"fadeOut LandingPageFadeOut", "disappear",
                                                        "finish LandingPageFadeOut"}));
    EXPECT_FALSE(screen->modalWindow());
    EXPECT_TRUE(appWindow->isKeyWindow());
}

TEST_F(PennantModalViewControllerTest, SecondScreenTakesOverAndReturnsToTheApplicationWindow) {
    auto first = shown(1);
    auto firstBackground = first->background();
    ASSERT_TRUE(firstBackground);

    auto second = RecordingScreen::create();
    // The first screen is still on screen when this one is asked to take over.
    second->commandeerScreenFromAdView(banner, 1);
    // No transition for the second: straight to its fade-in, above the first.
    EXPECT_EQ(second->transitionAnimation(), 0);
    // The second gets no transition or backdrop and fades straight in.
    EXPECT_FALSE(second->background());
    // The second remembers the application window, not the first screen's window, so the key goes
    // back there when it leaves.
    EXPECT_EQ(second->previousKeyWindow(), appWindow);
    EXPECT_EQ(second->take(), (std::vector<std::string>{"load", "start LandingPageFadeIn"}));
    EXPECT_TRUE(second->isKeyWindow());
    // The first gets no calls and stays on screen until the second has fully appeared.
    EXPECT_TRUE(first->take().empty());
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), first);

    // Once the second is fully shown, the first leaves without a fade.
    advance(0.45);
    // The first finishes with an empty animation name and disappears without a fade, and its
    // backdrop and window go with it.
    EXPECT_EQ(first->take(), (std::vector<std::string>{"finish ", "disappear"}));
    EXPECT_EQ(second->take(), (std::vector<std::string>{"fadeIn LandingPageFadeIn", "appear"}));
    EXPECT_EQ(firstBackground->superview(), nullptr);
    EXPECT_FALSE(first->modalWindow());
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), second);
    // The cover stays, because the second screen is up.
    EXPECT_TRUE(PennantLandingCover::shared().isCovered());

    second->relinquishScreen();
    advance(0.45);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_EQ(second->take(), (std::vector<std::string>{"fadeOut LandingPageFadeOut", "disappear",
                                                        "finish LandingPageFadeOut"}));
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    // Only when the last screen leaves is the cover lifted.
    EXPECT_FALSE(PennantLandingCover::shared().isCovered());
}

TEST_F(PennantModalViewControllerTest, ScreenPresentedWhileAnotherFadesInNeverBringsItsWindowBack) {
    auto first = RecordingScreen::create();
    first->commandeerScreenFromAdView(banner, 1);
    // 0.45 s ends the expansion, so the first screen is in its fade-in.
    advance(0.45);
    // The first is fading in: its window is key, but it is not on screen yet.
    ASSERT_TRUE(first->isKeyWindow());
    auto second = RecordingScreen::create();
    // Presented with no opening.
    second->commandeerScreenFromAdView(banner, 0);
    advance(1);
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), second);
    // The first screen's window is dropped once the second takes over.
    EXPECT_FALSE(first->modalWindow());

    second->relinquishScreen();
    advance(1);
    // The first one's window, gone with it, is not shown again.
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{appWindow});
    // Leaving returns the key to the application window alone.
    EXPECT_TRUE(appWindow->isKeyWindow());
}

TEST_F(PennantModalViewControllerTest, LeavingAfterThePreviousKeyWindowWentGivesTheKeyToWhatIsLeft) {
    // An alert is up (its window key) when the screen opens, and goes while the screen is up.
    auto alert = ui::AlertView::create("Alert", "", {}, std::string("Ok"));
    // The alert's window is key when the screen opens, so it becomes the remembered key window.
    alert->show();
    auto screen = shown(1);
    EXPECT_NE(screen->previousKeyWindow(), appWindow);
    alert->dismissWithClickedButtonIndex(0, false);
    screen->relinquishScreen();
    // That window is gone by now, so the key goes to the application window instead.
    advance(1);
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{appWindow});
    EXPECT_TRUE(appWindow->isKeyWindow());
}

TEST_F(PennantModalViewControllerTest, RelinquishWhenNotKeyLeavesAtOnce) {
    auto screen = shown(1);
    auto background = screen->background();
    // Something else became key (as a newer screen does).
    auto other = ui::Window::create(ui::Screen::mainScreen().bounds());
    // A newer window takes the key away from the screen.
    other->makeKeyAndVisible();
    // A screen that is not key leaves at once, with no fade: the empty-named finish and
    // "disappear" happen inside this call.
    screen->relinquishScreen();
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"finish ", "disappear"}));
    EXPECT_EQ(background->superview(), nullptr);
    EXPECT_FALSE(screen->modalWindow());
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    // Told again: nothing more happens.
    screen->relinquishScreen();
    // A second call to leave finds nothing left and records nothing.
    advance(1);
    EXPECT_TRUE(screen->take().empty());
}

TEST_F(PennantModalViewControllerTest, DismissedDuringTheOpeningNeverAppears) {
    auto screen = RecordingScreen::create();
    screen->commandeerScreenFromAdView(banner, 1);
    // Leaving while the backdrop still expands means the screen never appears.
    screen->relinquishScreen();
    advance(1);
    // The finish and "disappear" come from the call to leave; the expansion's own stop callback
    // arrives later and changes nothing.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"load", "finish ", "disappear",
                                                        "start PennantModalBackgroundExpand"}));
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{appWindow});
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
}

TEST_F(PennantModalViewControllerTest, ReleasedWhileShownTakesEverythingDown) {
    auto screen = shown(2);
    // Dropping the last reference undoes everything at once: the banner shows again, the picture
    // leaves the root, the key returns, and the cover is lifted.
    screen.reset();
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(root->subviews().size(), 1u);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{appWindow});
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    EXPECT_FALSE(PennantLandingCover::shared().isCovered());
}

} // namespace
