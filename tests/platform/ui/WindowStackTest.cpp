/*
 * Tests the window stack and the compositor together: which window is key, the order the
 * application keeps its windows in, an animated alpha change as seen in the composited screen's
 * pixels, the status bar's effect on the application frame, and rendering one view into an image.
 * The fixture puts the main run loop on a manual clock so animations move only when a test
 * advances it, resets the shared application and compositor, and shows a blue key window.
 * Tear-down resets the application again, shows the status bar and cancels timers, so no state
 * reaches the next test.
 */
#include "platform/animation/Layer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

class WindowStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(3000);
        ui::Application::shared().reset();
        // Scale 1 keeps screen pixels and points the same size for the pixel checks below.
        ui::Compositor::shared().setScale(1);
        ui::Compositor::shared().reset();
        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        appWindow->setBackgroundColor(gfx::Color::blue());
        appWindow->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(false, false);
        core::RunLoop::main().cancelAllTimers();
    }
    // Reads one pixel of the compositor's current screen image, which is how these tests see what
    // is actually shown rather than a view's model values.
    gfx::Color pixel(int x, int y) { return ui::Compositor::shared().screenImage()->pixelAt(x, y); }

    std::shared_ptr<ui::Window> appWindow;
};

} // namespace

// A second window fading in over the application's, told when its fade has ended, and the key
// handed back when it goes.
TEST_F(WindowStackTest, SecondWindowFadesInOverTheAppAndGivesTheKeyBack) {
    auto& loop = core::RunLoop::main();
    auto modal = ui::Window::create(ui::Screen::mainScreen().bounds());
    modal->setBackgroundColor(gfx::Color::red());
    // The modal window starts fully transparent, so the screen still shows the blue window under
    // it.
    modal->setAlpha(0);
    modal->makeKeyAndVisible();
    EXPECT_TRUE(modal->isKeyWindow());
    // Windows are listed in the order they were made visible, the newest last.
    EXPECT_EQ(ui::Application::shared().windows(),
              (std::vector<std::shared_ptr<ui::Window>>{appWindow, modal}));

    std::vector<std::tuple<std::string, bool, std::shared_ptr<void>>> stops;
    auto context = std::make_shared<int>(7);
    // Changes made between begin and commit are animated; the name and context come back unchanged
    // in the stop callback.
    ui::ViewAnimation::beginAnimations("LandingPageFadeIn", context);
    ui::ViewAnimation::setAnimationDuration(0.4);
    ui::ViewAnimation::setAnimationDidStop(
        [&](const std::string& name, bool finished, const std::shared_ptr<void>& c) {
            stops.emplace_back(name, finished, c);
        });
    modal->setAlpha(1);
    ui::ViewAnimation::commitAnimations();
    // The model value changes at once; only what is shown follows over the 0.4 seconds.
    EXPECT_EQ(modal->alpha(), 1);

    EXPECT_EQ(pixel(100, 100), gfx::Color::blue());
    // Half-way through, the pixel is a blend, with both red and blue well above zero.
    loop.advance(0.2);
    const gfx::Color half = pixel(100, 100);
    EXPECT_GT(half.r, 0.3);
    EXPECT_GT(half.b, 0.3);
    // No stop before the duration has run.
    EXPECT_TRUE(stops.empty());
    // 0.2 + 0.25 = 0.45 seconds passes the 0.4-second duration: the callback fires once, reporting
    // the animation finished, with the same context pointer, and the screen shows red.
    loop.advance(0.25);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(std::get<0>(stops[0]), "LandingPageFadeIn");
    EXPECT_TRUE(std::get<1>(stops[0]));
    EXPECT_EQ(std::get<2>(stops[0]), context);
    EXPECT_EQ(pixel(100, 100), gfx::Color::red());

    // Going: the window named is made key again, then the modal one is let go.
    appWindow->makeKeyAndVisible();
    EXPECT_TRUE(appWindow->isKeyWindow());
    // Dropping the test's last reference destroys the window, so the application's list does not
    // keep it alive; it leaves that list and the screen.
    std::weak_ptr<ui::Window> weak = modal;
    modal.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(ui::Application::shared().windows(), (std::vector<std::shared_ptr<ui::Window>>{appWindow}));
    EXPECT_EQ(pixel(100, 100), gfx::Color::blue());

    // Removing a key window explicitly hands the key to the window left on top.
    auto other = ui::Window::create(ui::Screen::mainScreen().bounds());
    other->makeKeyAndVisible();
    // Removing the key window hands the key to appWindow, the one left on top.
    ui::Application::shared().removeWindow(other.get());
    EXPECT_TRUE(appWindow->isKeyWindow());
}

TEST_F(WindowStackTest, StatusBarFrameAndApplicationFrameFollowTheStatusBar) {
    auto& app = ui::Application::shared();
    app.setStatusBarHidden(false, false);
    // With the status bar shown it takes the top 20 points, and the application frame is the rest:
    // 480 - 20 = 460 high, starting at y 20.
    EXPECT_EQ(app.statusBarFrame(), gfx::Rect(0, 0, 320, 20));
    EXPECT_EQ(ui::Screen::mainScreen().applicationFrame(), gfx::Rect(0, 20, 320, 460));
    app.setStatusBarHidden(true, false);
    // Hidden, its frame is empty and the application frame is the whole screen; the screen's
    // bounds stay the same either way.
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
    EXPECT_EQ(ui::Screen::mainScreen().applicationFrame(), gfx::Rect(0, 0, 320, 480));
    EXPECT_EQ(ui::Screen::mainScreen().bounds(), gfx::Rect(0, 0, 320, 480));
}

// A screenshot of one view: its bounds' size, its subviews, and nothing of what lies around it.
TEST_F(WindowStackTest, RendersAViewIntoAnImageOfItsBoundsSize) {
    auto banner = ui::View::create({0, 380, 320, 50});
    banner->setBackgroundColor(gfx::Color::green());
    // inner runs past banner's right and bottom edges (x 300 to 340, y 40 to 80); only its part
    // inside banner is drawn.
    auto inner = ui::View::create({300, 40, 40, 40});
    inner->setBackgroundColor(gfx::Color::red());
    banner->addSubview(inner);
    appWindow->addSubview(banner);
    // The image has banner's bounds size, not the window's, and its pixels are in banner's own
    // coordinates: (10, 10) is banner's green and (310, 45) falls in the visible part of inner.
    auto image = ui::Compositor::shared().renderView(*banner);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    EXPECT_EQ(image->pixelHeight(), 50);
    EXPECT_EQ(image->pixelAt(10, 10), gfx::Color::green());
    EXPECT_EQ(image->pixelAt(310, 45), gfx::Color::red());
    // A scale of 2 doubles the pixel count, while the size in points stays the bounds size.
    auto sharp = ui::Compositor::shared().renderView(*banner, 2);
    EXPECT_EQ(sharp->pixelWidth(), 640);
    EXPECT_EQ(sharp->size(), gfx::Size(320, 50));
}
