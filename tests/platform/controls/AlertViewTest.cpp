/*
 * Tests the alert view's button indexing, the order of its delegate callbacks, its self-ownership
 * while shown, its touch blocking and cancellation, its pop-in scale animation, its button layout
 * and its non-animated dismissal. Each test uses a manual main-loop clock and a 320×480 key window
 * filled by a view that counts touches. That view shows whether any touch got past the alert. Taps
 * are a touch down and a touch up at a screen point. The fade and pop-in durations are advanced
 * explicitly to finish animations.
 */
#include "platform/controls/AlertView.h"
#include "platform/animation/Layer.h"
#include "platform/controls/Button.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// Logs the three delegate callbacks as strings. For a tap, the expected order is clicked, then
// willDismiss, then didDismiss once the fade ends.
class RecordingDelegate : public ui::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override {
        calls.push_back("clicked " + std::to_string(index));
    }
    void alertViewWillDismissWithButtonIndex(ui::AlertView&, int index) override {
        calls.push_back("willDismiss " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(ui::AlertView&, int index) override {
        calls.push_back("didDismiss " + std::to_string(index));
    }
    std::vector<std::string> calls;
};

// Counts the touches that reach it.
class TouchCounter : public ui::View {
public:
    using ui::View::View;
    // Counting each touch phase separately lets the tests tell a touch that was cancelled from one
    // that ended normally.
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++began; }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { ++ended; }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { ++cancelled; }
    int began = 0, ended = 0, cancelled = 0;
};

// Converts the view's bounds up to window coordinates, then to the screen, and returns the centre,
// which is the point the tap helper expects.
gfx::Point screenCentre(const ui::View& view) {
    gfx::Rect r = view.convertRectToView(view.bounds(), nullptr);
    return view.window()->convertPointToScreen({r.midX(), r.midY()});
}

// Down and up are sent at the same point with no clock advance in between, so they count as a
// single tap.
void tap(gfx::Point p) {
    auto& app = ui::Application::shared();
    app.touchDown(p);
    app.touchUp(p);
}

class AlertViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        // Covers the whole window, so any touch not swallowed by the alert would be counted.
        below = std::make_shared<TouchCounter>(gfx::Rect(0, 0, 320, 480));
        window->addSubview(below);
        window->makeKeyAndVisible();
        delegate = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<TouchCounter> below;
    std::shared_ptr<RecordingDelegate> delegate;
};

} // namespace

TEST_F(AlertViewTest, TappedButtonReachesTheDelegateAndTheAlertLetsItselfGo) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        const char* tapped; // button title
        int index;
    };
    // With a cancel button, cancel is index 0 and the other buttons follow it. Without one, the
    // other buttons start at 0.
    const Case cases[] = {
        {"Cancel", {"Call"}, "Call", 1},
        {"Cancel", {"Call"}, "Cancel", 0},
        {"Ok", {}, "Ok", 0},
        {std::nullopt, {"Yes", "No"}, "No", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        delegate->calls.clear();
        std::weak_ptr<ui::AlertView> weak;
        {
            auto alert = ui::AlertView::create("Call 555 0100?", "", delegate, c.cancel, c.others);
            EXPECT_EQ(alert->cancelButtonIndex(), c.cancel ? 0 : -1);
            alert->show();
            weak = alert;
        }
        // Shown, it owns itself.
        auto alert = weak.lock();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->buttonTitleAtIndex(c.index), c.tapped);
        EXPECT_EQ(ui::Application::shared().windows().back(), alert->window());
        EXPECT_TRUE(alert->window()->isKeyWindow());
        tap(screenCentre(*alert->buttonAtIndex(c.index)));
        const std::string i = std::to_string(c.index);
        // clicked and willDismiss both arrive during the tap itself; didDismiss must wait for the
        // fade.
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked " + i, "willDismiss " + i}));

        // It fades, then says it has gone and lets go of itself.
        alert.reset();
        // After the fade, the alert must have released itself and removed its window, leaving the
        // test window key again.
        core::RunLoop::main().advance(ui::AlertView::kFadeOutDuration);
        EXPECT_EQ(delegate->calls.back(), "didDismiss " + i);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(ui::Application::shared().windows().size(), 1u);
        EXPECT_TRUE(window->isKeyWindow());
    }
    // None of the button taps in any case may reach the view underneath.
    EXPECT_EQ(below->began, 0);
}

TEST_F(AlertViewTest, BlocksTouchesBelowUntilDismissed) {
    auto alert = ui::AlertView::create("Whoops", "That page could not be loaded.", {}, "Ok");
    alert->show();
    // On the box, on the dimmed backdrop above and below it, and on the box's edge.
    for (gfx::Point p : {gfx::Point{160, 240}, gfx::Point{10, 10}, gfx::Point{300, 470},
                         gfx::Point{alert->frame().x + 2, alert->frame().y + 2}})
        tap(p);
    EXPECT_EQ(below->began, 0);

    // Dismissing without animation hides the alert at once, so the very next tap reaches the view
    // below.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(alert->isVisible());
    tap({160, 240});
    EXPECT_EQ(below->began, 1);
}

TEST_F(AlertViewTest, CancelsAFingerAlreadyDownBelow) {
    auto& app = ui::Application::shared();
    app.touchDown({50, 50});
    // Showing the alert while a finger is already down below must cancel that touch once the loop
    // runs. The later touch up must then not be delivered as an end.
    ui::AlertView::create("Alert", "", {}, "Ok")->show();
    core::RunLoop::main().runUntilIdle();
    EXPECT_EQ(below->cancelled, 1);
    app.touchUp({50, 50});
    EXPECT_EQ(below->ended, 0);
}

TEST_F(AlertViewTest, DelegateGoneBeforeTheTapIsHarmless) {
    auto alert = ui::AlertView::create("Alert", "", delegate, "Cancel", {"Go"});
    alert->show();
    delegate.reset();
    // The tap must still dismiss the alert after the delegate is gone; one second covers the fade.
    tap(screenCentre(*alert->buttonAtIndex(1)));
    core::RunLoop::main().advance(1);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(AlertViewTest, PopsInAndSettlesAtItsOwnSize) {
    auto alert = ui::AlertView::create("Alert", "Message", {}, "Ok");
    alert->show();
    auto& loop = core::RunLoop::main();
    // m11 is read as the horizontal scale of the presentation transform.
    auto scale = [&] { return alert->layer().presentation().transform.m11(); };
    // The pop-in starts below full size, reaches 1.1 at 45% of its duration and 0.9 at 75%, and
    // ends at identity. The extra 0.01 moves the clock just past the end.
    EXPECT_LT(scale(), 1);
    loop.advance(ui::AlertView::kPopInDuration * 0.45);
    EXPECT_NEAR(scale(), 1.1, 1e-6);
    loop.advance(ui::AlertView::kPopInDuration * 0.30);
    EXPECT_NEAR(scale(), 0.9, 1e-6);
    loop.advance(ui::AlertView::kPopInDuration * 0.25 + 0.01);
    EXPECT_TRUE(alert->layer().presentation().transform.isIdentity());
}

TEST_F(AlertViewTest, LaysOutTwoButtonsSideBySideAndMoreStackedWithCancelLast) {
    // With exactly two buttons, they share a row, have equal widths, and cancel is on the left.
    auto two = ui::AlertView::create("Call 555 0100?", "", {}, "Cancel", {"Call"});
    auto cancel = two->buttonAtIndex(0)->frame(), call = two->buttonAtIndex(1)->frame();
    EXPECT_EQ(cancel.y, call.y);
    EXPECT_LT(cancel.maxX(), call.x);
    EXPECT_EQ(cancel.width, call.width);
    // Centred on the screen.
    EXPECT_DOUBLE_EQ(two->frame().midX(), 160);
    EXPECT_NEAR(two->frame().midY(), 240, 1);

    auto three =
        ui::AlertView::create("Choose", "A longer message that needs more than one line to be shown.", {},
                              "Cancel", {"One", "Two"});
    // With three buttons they are stacked in one column, the other buttons first and cancel at the
    // bottom, and all fit inside the taller box.
    auto c = three->buttonAtIndex(0)->frame(), one = three->buttonAtIndex(1)->frame(),
         second = three->buttonAtIndex(2)->frame();
    EXPECT_LT(one.maxY(), second.y);
    EXPECT_LT(second.maxY(), c.y);
    EXPECT_EQ(one.x, c.x);
    EXPECT_LE(c.maxY(), three->bounds().height);
    EXPECT_GT(three->bounds().height, two->bounds().height);
}

TEST_F(AlertViewTest, DismissingWithoutAnimationEndsAFadeAtOnce) {
    auto alert = ui::AlertView::create("Alert", "", delegate, "Ok");
    alert->show();
    // The second animated call during the fade changes nothing. The non-animated call ends the
    // fade at once, firing willDismiss and didDismiss once each, and a dismissal from code gives
    // no "clicked" call.
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_TRUE(alert->isDismissing());
    alert->dismissWithClickedButtonIndex(0, true);
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willDismiss 0", "didDismiss 0"}));
    // The fade's own end then finds nothing left to do.
    core::RunLoop::main().advance(1);
    EXPECT_EQ(delegate->calls.size(), 2u);
}
