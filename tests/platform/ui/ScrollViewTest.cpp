#include "platform/controls/ScrollView.h"
#include "platform/controls/Button.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Keeps the calls in order, one entry for a run of did-scroll calls.
class RecordingDelegate : public ui::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView& view) override {
        offsets.push_back(view.contentOffset());
        decelerating.push_back(view.isDecelerating());
        if (calls.empty() || calls.back() != "scroll")
            calls.push_back("scroll");
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override {
        calls.push_back(willDecelerate ? "endDragging(decelerate)" : "endDragging(stop)");
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { calls.push_back("endDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { calls.push_back("endAnimation"); }

    std::vector<std::string> calls;
    std::vector<gfx::Point> offsets;
    std::vector<bool> decelerating;
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        loop.useManualClock(1000);
        scroll->setContentSize({900, 100});
        scroll->setDelegate(delegate);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        app.reset();
        loop.cancelAllTimers();
    }

    // A finger from `from` to `to` (window points) in `steps` equal moves over `seconds`.
    void drag(gfx::Point from, gfx::Point to, double seconds, int steps = 10, bool lift = true) {
        app.touchDown(from);
        for (int i = 1; i <= steps; ++i) {
            loop.advance(seconds / steps);
            const double f = double(i) / steps;
            app.touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        if (lift)
            app.touchUp(to);
    }
    // Runs the clock until the content rests (at most `limit` seconds).
    void settle(double limit = 5) {
        for (double t = 0; t < limit && (scroll->isDecelerating() || loop.scheduledTimerCount() > 0);
             t += 0.05)
            loop.advance(0.05);
    }

    ui::Application& app = ui::Application::shared();
    core::RunLoop& loop = core::RunLoop::main();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::ScrollView> scroll = ui::ScrollView::create({10, 100, 300, 100});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace

TEST_F(ScrollViewTest, PagingSettlesOnTheNearestPageOrTheNextOneAfterAFlick) {
    struct Case {
        const char* name;
        double startPage;
        double finger; // horizontal travel of the finger (negative: to the left, towards later pages)
        double seconds;
        double page;
    };
    const Case cases[] = {
        {"slow, under half a page: back", 0, -100, 1.0, 0},
        {"slow, over half a page: next", 0, -200, 1.0, 1},
        {"fast, short: next", 0, -60, 0.06, 1},
        {"fast backwards: previous", 2, 60, 0.06, 1},
        {"fast at the last page: stays", 2, -60, 0.06, 2},
        {"a long fast swipe goes one page only", 0, -280, 0.1, 1},
    };
    scroll->setPagingEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({c.startPage * 300, 0});
        drag({200, 150}, {200 + c.finger, 150}, c.seconds);
        settle();
        EXPECT_EQ(scroll->contentOffset(), gfx::Point(c.page * 300, 0));
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_FALSE(scroll->isDragging());
    }
}

TEST_F(ScrollViewTest, PulledPastAnEndTheContentLagsAndSpringsBack) {
    app.touchDown({100, 150});
    loop.advance(0.1);
    app.touchMove({150, 150});
    loop.advance(0.1);
    app.touchMove({250, 150}); // 150 points to the right, past the left end by 140
    const double pulled = scroll->contentOffset().x;
    EXPECT_LT(pulled, -20);
    EXPECT_GT(pulled, -100); // the rubber band gives less than the finger
    loop.advance(0.5);
    app.touchUp({250, 150});
    EXPECT_TRUE(scroll->isDecelerating());
    settle();
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(0, 0));

    // A fast fling towards the far end coasts past it, bounces and rests on it.
    delegate->offsets.clear();
    drag({250, 150}, {50, 150}, 0.05, 5);
    settle();
    double furthest = 0;
    for (gfx::Point p : delegate->offsets)
        furthest = std::max(furthest, p.x);
    EXPECT_GT(furthest, 600);
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(600, 0));
}

TEST_F(ScrollViewTest, AFlungScrollCoastsSlowsDownAndComesToRestOnAWholePoint) {
    scroll->setContentSize({5000, 100});
    drag({250, 150}, {200, 150}, 0.05, 5); // 1000 points per second
    EXPECT_TRUE(scroll->isDecelerating());
    const double released = scroll->contentOffset().x;
    loop.advance(0.2);
    const double early = scroll->contentOffset().x - released;
    loop.advance(0.2);
    const double later = scroll->contentOffset().x - released - early;
    EXPECT_GT(early, later); // slowing down
    EXPECT_GT(later, 0);
    settle();
    const double rest = scroll->contentOffset().x;
    // About half a second's worth of the release speed, as the phone's deceleration gives.
    EXPECT_NEAR(rest - released, 500, 25);
    EXPECT_EQ(rest, std::round(rest));
}

TEST_F(ScrollViewTest, DelegateHearsDragDecelerationAndAnimationInOrder) {
    scroll->setPagingEnabled(true);
    drag({250, 150}, {150, 150}, 1.0); // slow, a third of a page: back to page 0
    settle();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"willBeginDragging", "scroll", "endDragging(decelerate)", "scroll",
                                        "endDecelerating"}));
    // did-scroll reports the decelerating state while it springs back.
    EXPECT_TRUE(delegate->decelerating.back());

    // A drag that stops before lifting, inside the ends and without paging, has nothing left to do.
    scroll->setPagingEnabled(false);
    delegate->calls.clear();
    drag({250, 150}, {200, 150}, 1.0, 10, false);
    loop.advance(1);
    app.touchUp({200, 150});
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"willBeginDragging", "scroll", "endDragging(stop)"}));
    // Counted from where the drag was told apart from a tap (15 points in).
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(35, 0));
    scroll->setContentOffset({0, 0});

    delegate->calls.clear();
    delegate->offsets.clear();
    scroll->setContentOffset({300, 0}, true);
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(0, 0));
    settle();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scroll", "endAnimation"}));
    EXPECT_GT(delegate->offsets.size(), 5u);
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(300, 0));

    // An offset set at once says did-scroll only, and stops an animation without its end call.
    delegate->calls.clear();
    scroll->setContentOffset({600, 0}, true);
    loop.advance(0.1);
    scroll->setContentOffset({0, 0});
    settle();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scroll"}));
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(0, 0));
}

TEST_F(ScrollViewTest, AtRestNothingTicks) {
    const std::size_t idle = loop.scheduledTimerCount();
    scroll->setPagingEnabled(true);
    drag({250, 150}, {150, 150}, 0.05, 5);
    EXPECT_GT(loop.scheduledTimerCount(), idle);
    settle();
    loop.advance(1);
    EXPECT_EQ(loop.scheduledTimerCount(), idle);
    delegate->calls.clear();
    loop.advance(10);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(ScrollViewTest, ATapReachesAButtonInsideAndASwipeIsCancelledForIt) {
    auto button = ui::Button::create({20, 20, 100, 50}); // window (30, 120) to (130, 170)
    scroll->addSubview(button);
    int taps = 0;
    button->addAction(ui::Control::TouchUpInside, [&](ui::Control&) { ++taps; });

    // A quick tap: held back, then delivered whole on lift-off.
    app.touchDown({50, 140});
    EXPECT_FALSE(button->isHighlighted());
    loop.advance(0.05);
    app.touchUp({50, 140});
    EXPECT_EQ(taps, 1);

    // A press: the button lights up after the delay, and the lift taps it.
    app.touchDown({50, 140});
    loop.advance(ui::ScrollView::kTouchDelay + 0.01);
    EXPECT_TRUE(button->isHighlighted());
    app.touchMove({53, 141}); // a wobble is not a drag
    loop.advance(0.3);
    app.touchUp({53, 141});
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(0, 0));

    // A press that turns into a swipe: the button loses the touch and the content scrolls.
    app.touchDown({100, 140});
    loop.advance(0.3);
    EXPECT_TRUE(button->isHighlighted());
    loop.advance(0.02);
    app.touchMove({80, 140});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
    EXPECT_TRUE(scroll->isDragging());
    loop.advance(0.02);
    app.touchMove({60, 140});
    EXPECT_EQ(scroll->contentOffset().x, 20); // no jump when taking over
    app.touchUp({100, 140});
    settle();
    EXPECT_EQ(taps, 2);

    // A quick swipe never reaches the button at all.
    std::vector<unsigned> events;
    button->addAction(~0u, [&](ui::Control&) { events.push_back(1); });
    drag({100, 140}, {40, 140}, 0.08, 4);
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(taps, 2);
}

TEST_F(ScrollViewTest, WithoutDelayTheButtonLightsAtOnceAndWithoutCancellingItKeepsTheTouch) {
    auto button = ui::Button::create({20, 20, 100, 50});
    scroll->addSubview(button);
    int taps = 0;
    button->addAction(ui::Control::TouchUpInside, [&](ui::Control&) { ++taps; });
    scroll->setDelaysContentTouches(false);
    app.touchDown({50, 140});
    EXPECT_TRUE(button->isHighlighted());
    app.touchMove({20, 140});
    EXPECT_FALSE(button->isTracking()); // taken over
    app.touchUp({20, 140});
    settle();

    scroll->setCanCancelContentTouches(false);
    const gfx::Point before = scroll->contentOffset();
    app.touchDown({50, 140});
    app.touchMove({70, 140});
    app.touchMove({50, 140});
    app.touchUp({50, 140});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(scroll->contentOffset(), before);
}

TEST_F(ScrollViewTest, IndicatorsShowWhileScrollingUnlessSwitchedOff) {
    scroll->setContentSize({900, 400});
    drag({250, 190}, {150, 120}, 0.5, 10, false);
    auto horizontal = scroll->horizontalScrollIndicator();
    auto vertical = scroll->verticalScrollIndicator();
    ASSERT_TRUE(horizontal && vertical);
    EXPECT_FALSE(horizontal->isHidden());
    EXPECT_EQ(scroll->subviews().back(), vertical);
    // Along the bottom and the right edge of what is shown.
    const gfx::Rect shown = scroll->bounds();
    EXPECT_NEAR(horizontal->frame().maxY(), shown.maxY() - 2, 0.01);
    EXPECT_NEAR(vertical->frame().maxX(), shown.maxX() - 2, 0.01);
    EXPECT_LT(horizontal->frame().width, shown.width / 2);
    loop.advance(1);
    app.touchUp({150, 120});
    settle();
    EXPECT_TRUE(horizontal->isHidden());
    EXPECT_TRUE(vertical->isHidden());

    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    EXPECT_TRUE(scroll->subviews().empty());
    drag({250, 190}, {150, 120}, 0.5, 10, false);
    EXPECT_TRUE(scroll->subviews().empty());
    EXPECT_FALSE(scroll->horizontalScrollIndicator());
    app.touchUp({150, 120});
}

TEST_F(ScrollViewTest, SizesAndOffsetsThatAreNotNumbersChangeNothing) {
    scroll->setContentOffset({100, 0});
    scroll->setContentOffset({NAN, 0});
    scroll->setContentOffset({0, INFINITY}, true);
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(100, 0));
    EXPECT_FALSE(scroll->isDecelerating());
    scroll->setContentSize({NAN, -5});
    EXPECT_EQ(scroll->contentSize(), gfx::Size(0, 0));
    scroll->setContentOffset({0, 0});
    drag({250, 150}, {50, 150}, 0.05, 5); // nothing to scroll
    settle();
    EXPECT_EQ(scroll->contentOffset(), gfx::Point(0, 0));
}
