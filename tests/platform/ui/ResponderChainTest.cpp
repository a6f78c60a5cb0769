/*
 * Tests delivery of touches along the ui responder chain. Each test builds a window with a view
 * tree, makes it key and visible, then feeds touch-down, move and up points to the shared
 * Application and checks which responder each phase reached. RecordingView and RecordingController
 * append "name phase x,y" entries to one shared log, with points in the receiving view's own
 * coordinates, so each expected vector checks both the order of delivery and the coordinate
 * conversion. The fixture resets the shared Application and puts the main run loop on a manual
 * clock before every test, and resets again afterwards, so no window or touch carries over between
 * tests.
 */
#include "platform/controls/Button.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// Records the touch events that reach it and optionally keeps them from going further.
class RecordingView : public ui::View {
public:
    // The log is held by reference, so the vector must outlive the view. When handles is true the
    // view keeps every touch; when false it also calls the base-class method, which the tests show
    // passes the touch to the next responder.
    RecordingView(const gfx::Rect& frame, std::string name, std::vector<std::string>& log, bool handles)
        : ui::View(frame), m_name(std::move(name)), m_log(log), m_handles(handles) {}
    void touchesBegan(const ui::TouchSet& t, const ui::Event& e) override { note("began", t, e, 0); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event& e) override { note("moved", t, e, 1); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event& e) override { note("ended", t, e, 2); }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event& e) override { note("cancelled", t, e, 3); }

private:
    // phase picks the base-class method to forward to: 0 began, 1 moved, 2 ended, and anything
    // else cancelled. Only the first touch in the set is logged, with its coordinates truncated to
    // integers.
    void note(const char* what, const ui::TouchSet& t, const ui::Event& e, int phase) {
        // Converts to this view's coordinates, so window point (110,120) in a leaf whose frame
        // starts at (100,100) is logged as 10,20.
        gfx::Point p = t.front()->locationInView(this);
        m_log.push_back(m_name + " " + what + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        if (m_handles)
            return;
        switch (phase) {
        case 0: ui::View::touchesBegan(t, e); break;
        case 1: ui::View::touchesMoved(t, e); break;
        case 2: ui::View::touchesEnded(t, e); break;
        default: ui::View::touchesCancelled(t, e); break;
        }
    }
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_handles;
};

class RecordingController : public ui::ViewController {
public:
    explicit RecordingController(std::vector<std::string>& log) : m_log(log) {}
    // Only the began phase is overridden and it does not call the base, so the log shows the
    // controller for began and never for moved or ended.
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { m_log.push_back("controller began"); }

private:
    std::vector<std::string>& m_log;
};

class ResponderChain : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the shared Application first drops windows and touches left by an earlier test;
        // from here on, time moves only when a test advances it.
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(1000);
    }
    void TearDown() override { ui::Application::shared().reset(); }
};

} // namespace

TEST_F(ResponderChain, UnhandledTouchesClimbToTheViewController) {
    std::vector<std::string> log;
    auto window = ui::Window::create({0, 0, 320, 480});
    auto controller = std::make_shared<RecordingController>(log);
    auto root = std::make_shared<RecordingView>(gfx::Rect(0, 0, 320, 480), "root", log, false);
    controller->setView(root);
    auto leaf = std::make_shared<RecordingView>(gfx::Rect(100, 100, 50, 50), "leaf", log, false);
    root->addSubview(leaf);
    window->addSubview(root);
    window->makeKeyAndVisible();

    auto& app = ui::Application::shared();
    // (110,120) lies inside leaf's frame (100..150 on both axes), so leaf is hit first; both views
    // forward, so the touch climbs to root's controller, which logs it and stops it.
    app.touchDown({110, 120});
    EXPECT_EQ(log, (std::vector<std::string>{"leaf began 10,20", "root began 110,120", "controller began"}));
    log.clear();
    // Later events go to the view the touch began in, even outside it.
    app.touchMove({300, 300});
    // (300,300) is outside leaf, yet leaf still gets the touch, as 200,200 in its own coordinates.
    app.touchUp({300, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"leaf moved 200,200", "root moved 300,300", "leaf ended 200,200",
                                             "root ended 300,300"}));
}

TEST_F(ResponderChain, ButtonFiresOnTouchUpInsideOnlyAndShowsPressedState) {
    auto window = ui::Window::create({0, 0, 320, 480});
    auto button = ui::Button::create({10, 10, 100, 40});
    window->addSubview(button);
    window->makeKeyAndVisible();
    int taps = 0;
    button->addAction(ui::Control::TouchUpInside, [&](ui::Control&) { ++taps; });

    auto& app = ui::Application::shared();
    // (20,20) is inside the button's frame, which spans (10,10) to (110,50).
    app.touchDown({20, 20});
    EXPECT_TRUE(button->isHighlighted());
    app.touchUp({20, 20});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(taps, 1);

    // Dragged far away and lifted: no action.
    app.touchDown({20, 20});
    app.touchMove({300, 400});
    EXPECT_FALSE(button->isHighlighted());
    app.touchUp({300, 400});
    EXPECT_EQ(taps, 1);

    // Disabled buttons do nothing.
    button->setEnabled(false);
    app.touchDown({20, 20});
    app.touchUp({20, 20});
    EXPECT_EQ(taps, 1);
}

TEST_F(ResponderChain, TopmostWindowReceivesTheTouch) {
    auto lower = ui::Window::create({0, 0, 320, 480});
    // Covers window y 240 to 480, the lower half of the first window.
    auto upper = ui::Window::create({0, 240, 320, 240});
    auto lowerButton = ui::Button::create({0, 0, 320, 480});
    auto upperButton = ui::Button::create({0, 0, 320, 240});
    lower->addSubview(lowerButton);
    upper->addSubview(upperButton);
    lower->makeKeyAndVisible();
    // Made key and visible last, this window lies on top of the other where the two overlap.
    upper->makeKeyAndVisible();
    int lowerTaps = 0, upperTaps = 0;
    lowerButton->addAction(ui::Control::TouchUpInside, [&](ui::Control&) { ++lowerTaps; });
    upperButton->addAction(ui::Control::TouchUpInside, [&](ui::Control&) { ++upperTaps; });
    auto& app = ui::Application::shared();
    // (10,300) lies in both windows, so the upper one, which is on top, takes it; in upper's
    // coordinates the point is (10,60), inside upperButton.
    app.touchDown({10, 300});
    app.touchUp({10, 300});
    // (10,100) lies only in the lower window, so lowerButton gets this tap.
    app.touchDown({10, 100});
    app.touchUp({10, 100});
    EXPECT_EQ(upperTaps, 1);
    EXPECT_EQ(lowerTaps, 1);
    // Tapping the lower window does not make it the key window.
    EXPECT_TRUE(upper->isKeyWindow());
}

TEST_F(ResponderChain, ChainRunsSuperviewThenControllerThenTheSuperviewOfItsViewUpToTheApplication) {
    std::vector<std::string> log;
    auto window = ui::Window::create({0, 0, 320, 480});
    // The container keeps every touch, so nothing goes past it to the window or the Application.
    auto container = std::make_shared<RecordingView>(gfx::Rect(0, 0, 320, 480), "container", log, true);
    auto controller = std::make_shared<ui::ViewController>();
    auto root = std::make_shared<RecordingView>(gfx::Rect(20, 20, 200, 200), "root", log, false);
    auto leaf = std::make_shared<RecordingView>(gfx::Rect(10, 10, 50, 50), "leaf", log, false);
    controller->setView(root);
    root->addSubview(leaf);
    container->addSubview(root);
    window->addSubview(container);
    window->makeKeyAndVisible();

    EXPECT_EQ(leaf->nextResponder(), root.get());
    EXPECT_EQ(root->nextResponder(), controller.get());
    EXPECT_EQ(controller->nextResponder(), container.get());
    EXPECT_EQ(container->nextResponder(), window.get());
    EXPECT_EQ(window->nextResponder(), &ui::Application::shared());

    // Each view records the touch and passes it on; the controller passes it to the container.
    auto& app = ui::Application::shared();
    // root sits at (20,20) in container and leaf at (10,10) in root, so leaf spans window (30,30)
    // to (80,80) and is hit, reading 10,10; root reads 20,20.
    app.touchDown({40, 40});
    app.touchUp({40, 40});
    EXPECT_EQ(log,
              (std::vector<std::string>{"leaf began 10,10", "root began 20,20", "container began 40,40",
                                        "leaf ended 10,10", "root ended 20,20", "container ended 40,40"}));
}
