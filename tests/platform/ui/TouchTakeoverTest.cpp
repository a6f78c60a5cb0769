/*
 * Tests how an ancestor view takes over a touch from the view it began on. As the touch moves, the
 * Application asks Scroller ancestors through shouldTakeOverTouch; a claim cancels the touch for
 * the current view and sends later phases to the claimer. The fixture nests window, outer (the
 * whole window), scroller (starting at window y 100), row and button, so a window point reads 100
 * lower in y in scroller and in row. Recorder logs the method called together with the touch's own
 * phase, which shows the phase carried by each cancel and handed-over move. The log member is
 * declared first, so it is constructed before the views that keep a reference to it.
 */
#include "platform/controls/Button.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every phase has its own word; "?" covers a value outside the enum.
const char* phaseName(ui::Touch::Phase phase) {
    switch (phase) {
    case ui::Touch::Phase::Began:
        return "began";
    case ui::Touch::Phase::Moved:
        return "moved";
    case ui::Touch::Phase::Stationary:
        return "stationary";
    case ui::Touch::Phase::Ended:
        return "ended";
    case ui::Touch::Phase::Cancelled:
        return "cancelled";
    }
    return "?";
}

// Handles every touch that reaches it and logs the call, the touch's phase and where it is.
class Recorder : public ui::View {
public:
    Recorder(const gfx::Rect& frame, std::string name, std::vector<std::string>& log)
        : ui::View(frame), m_name(std::move(name)), m_log(log) {}
    void touchesBegan(const ui::TouchSet& t, const ui::Event&) override { note("Began", t); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event&) override { note("Moved", t); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event&) override { note("Ended", t); }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event&) override {
        note("Cancelled", t);
        // Lets a test act from inside a cancellation, for instance by ending the whole touch.
        if (onCancel)
            onCancel();
    }
    std::function<void()> onCancel;

protected:
    void note(const char* call, const ui::TouchSet& t) {
        // Only the first touch in the set is logged, in this view's coordinates.
        gfx::Point p = t.front()->locationInView(this);
        m_log.push_back(m_name + " " + call + "(" + phaseName(t.front()->phase()) + ") " +
                        std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Claims a touch once it has been dragged further than `threshold` from where it began.
class Scroller : public Recorder {
public:
    using Recorder::Recorder;
    // Each call counts in asked and runs onAsked before deciding, so a test can end the touch from
    // inside the question. start is set once, from the touch's previous window location on the
    // first question, because x below zero marks it unset. The view claims when claims is true and
    // the straight distance from start exceeds threshold: scroller first asked at (20,175) sets
    // start to (20,170); at (20,200) the distance is 30, over 10.
    bool shouldTakeOverTouch(const ui::Touch& touch) override {
        ++asked;
        if (onAsked)
            onAsked();
        gfx::Point now = touch.locationInView(nullptr);
        if (start.x < 0)
            start = touch.previousLocationInView(nullptr);
        return claims && std::hypot(now.x - start.x, now.y - start.y) > threshold;
    }
    bool claims = true;
    double threshold = 10;
    std::function<void()> onAsked;
    int asked = 0;
    gfx::Point start{-1, -1};
};

class TouchTakeover : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(1000);
        outer->addSubview(scroller);
        scroller->addSubview(row);
        row->addSubview(button);
        window->addSubview(outer);
        window->makeKeyAndVisible();
    }
    void TearDown() override { ui::Application::shared().reset(); }

    std::vector<std::string> log;
    ui::Application& app = ui::Application::shared();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<Scroller> outer = std::make_shared<Scroller>(gfx::Rect(0, 0, 320, 480), "outer", log);
    std::shared_ptr<Scroller> scroller =
        std::make_shared<Scroller>(gfx::Rect(0, 100, 320, 300), "scroller", log);
    std::shared_ptr<Recorder> row = std::make_shared<Recorder>(gfx::Rect(0, 0, 320, 100), "row", log);
    std::shared_ptr<ui::Button> button = ui::Button::create({10, 10, 100, 40});
};

TEST_F(TouchTakeover, TheNearestAncestorClaimsFirstAndAFartherOneMayClaimLater) {
    // With 25, outer does not claim at (20,200), 30 from where it began; it claims at (20,230), 60
    // from there.
    outer->threshold = 25;
    app.touchDown({20, 170}); // on the row, below the button
    app.touchMove({20, 175});
    app.touchMove({20, 200}); // both would claim: the scroller is nearer
    app.touchMove({20, 230}); // the outer one claims in turn
    app.touchUp({20, 230});
    // Each cancel carries the position of the move that caused it, and the claimer's first
    // delivery is a Moved at that same point, not a Began.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "row Began(began) 20,70", "row Moved(moved) 20,75", "row Cancelled(cancelled) 20,100",
                       "scroller Moved(moved) 20,100", "scroller Cancelled(cancelled) 20,130",
                       "outer Moved(moved) 20,230", "outer Ended(ended) 20,230"}));
}

TEST_F(TouchTakeover, AButtonDraggedInAScrollerIsCancelledNotTapped) {
    std::vector<std::string> events;
    button->addAction(~0u, [&](ui::Control& c) { events.push_back(c.isHighlighted() ? "lit" : "dark"); });
    // (20,120) falls on the button, which spans window (10,110) to (110,150).
    app.touchDown({20, 120});
    EXPECT_TRUE(button->isHighlighted());
    // 20 points from the start is over scroller's threshold of 10, so it claims and the button is
    // cancelled.
    app.touchMove({20, 140});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
    app.touchUp({20, 120});       // back over the button: still the scroller's
    // The button is not a Recorder, so only scroller's calls appear in the log.
    EXPECT_EQ(events.size(), 2u); // touch down, then cancel; no touch-up-inside
    EXPECT_EQ(log, (std::vector<std::string>{"scroller Moved(moved) 20,40", "scroller Ended(ended) 20,20"}));
}

TEST_F(TouchTakeover, WithoutAClaimTheViewItBeganOnKeepsTheTouch) {
    scroller->claims = false;
    outer->claims = false;
    app.touchDown({20, 170});
    app.touchMove({20, 270});
    app.touchUp({20, 270});
    EXPECT_EQ(log, (std::vector<std::string>{"row Began(began) 20,70", "row Moved(moved) 20,170",
                                             "row Ended(ended) 20,170"}));
    // A single move means each refusing ancestor is asked exactly once.
    EXPECT_EQ(scroller->asked, 1);
    EXPECT_EQ(outer->asked, 1);
}

TEST_F(TouchTakeover, OnlyAnAncestorOfTheCurrentViewCanTakeTheTouch) {
    scroller->claims = false;
    outer->claims = false;
    // No touch is down yet, so the request is refused.
    EXPECT_FALSE(app.takeOverTouch(app.currentTouch(), scroller)); // no touch
    app.touchDown({20, 170});
    auto touch = app.currentTouch();
    auto stranger = ui::View::create({0, 0, 10, 10});
    window->addSubview(stranger);
    EXPECT_FALSE(app.takeOverTouch(touch, stranger));
    EXPECT_FALSE(app.takeOverTouch(touch, row));                           // already its view
    EXPECT_FALSE(app.takeOverTouch(std::make_shared<ui::Touch>(), outer)); // not the current touch
    EXPECT_TRUE(app.takeOverTouch(touch, outer));
    EXPECT_EQ(touch->view(), outer);
    // The touch changes view without a move, so its phase stays Began and outer next gets Ended
    // without a Began.
    EXPECT_EQ(touch->phase(), ui::Touch::Phase::Began);
    // scroller lies below outer, the touch's view now, so it is no longer an ancestor.
    EXPECT_FALSE(app.takeOverTouch(touch, scroller)); // now below the touch's view
    app.touchUp({20, 170});
    EXPECT_EQ(log, (std::vector<std::string>{"row Began(began) 20,70", "row Cancelled(cancelled) 20,70",
                                             "outer Ended(ended) 20,170"}));
}

TEST_F(TouchTakeover, AViewThatEndsTheTouchWhenCancelledGetsNoMoreOfIt) {
    // The handler removes row, drops the fixture's reference to it and ends the touch while the
    // cancel is still being delivered.
    row->onCancel = [this] {
        row->removeFromSuperview();
        row.reset();
        app.touchCancel();
    };
    app.touchDown({20, 170});
    // 60 points from the start, scroller claims; row's cancel then ends the touch, so scroller's
    // cancel comes at the same point and the next move finds no touch.
    app.touchMove({20, 230});
    app.touchMove({20, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"row Began(began) 20,70", "row Cancelled(cancelled) 20,130",
                                             "scroller Cancelled(cancelled) 20,130"}));
    EXPECT_EQ(app.currentTouch(), nullptr);
}

TEST_F(TouchTakeover, AnAncestorThatEndsTheTouchWhenAskedStopsTheMove) {
    scroller->claims = false;
    // Ending the touch while scroller is asked stops the move, so outer is never asked and row's
    // cancel comes at (20,175).
    scroller->onAsked = [this] { app.touchCancel(); };
    app.touchDown({20, 170});
    app.touchMove({20, 175});
    app.touchMove({20, 180});
    EXPECT_EQ(log, (std::vector<std::string>{"row Began(began) 20,70", "row Cancelled(cancelled) 20,75"}));
    EXPECT_EQ(outer->asked, 0);
    EXPECT_EQ(scroller->asked, 1);
}

} // namespace
