/*
 * Drives the full-screen canvas that opens when a banner is tapped, inside a real window tree with
 * a banner near the bottom. It checks the layout, the backdrop animation, dismissal from the page,
 * an early load failure and the orientation lock. Each test builds a controller against the test
 * server or a closed address, presents the canvas from the banner view, and advances the main run
 * loop by fixed amounts so that animations finish. TearDown releases the controller before running
 * the loop and resetting the application, so no modal window outlives its test.
 */
#include "ads/click/PennantCanvasController.h"

#include "ads/click/PennantCanvasWebView.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Layer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/ads/click/CanvasTestSupport.h"

#include <gtest/gtest.h>

namespace {

using core::RunLoop;

class CanvasScreen : public canvastest::CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // Resetting the shared application first leaves the new window as the only one, which the
        // failure test's window-list check relies on.
        ui::Application::shared().reset();
        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        auto root = ui::View::create(ui::Screen::mainScreen().applicationFrame());
        appWindow->addSubview(root);
        // A 320 by 48 view stands in for the banner the canvas is presented from.
        banner = ui::View::create({0, 392, 320, 48});
        root->addSubview(banner);
        appWindow->makeKeyAndVisible();
    }
    void TearDown() override {
        screen.reset();
        // Two seconds of run loop let any dismissal animation finish after the controller is
        // released.
        RunLoop::main().advance(2);
        ui::Application::shared().reset();
        CanvasTest::TearDown();
    }

    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<ui::View> banner;
    std::shared_ptr<PennantCanvasController> screen;
};

// Tapped: the canvas sits centred over the backdrop, which turns opaque once the screen is up; the
// page's own close control takes the screen down and gives the application its window back.
TEST_F(CanvasScreen, OpensOverADarkenedBackdropAndClosesFromThePage) {
    screen = PennantCanvasController::create(server->url());
    screen->presentCanvasFromView(banner, core::Url::parse(server->url() + "/landing/canvas-tour.html"),
                                  "Tour");
    auto canvas = screen->canvas();
    ASSERT_TRUE(canvas);
    // Centring the 295-point canvas in a 460-point-tall view gives y = (460 − 295) / 2 = 82.5.
    EXPECT_EQ(canvas->frame(), (gfx::Rect{0, 82.5, 320, 295}));
    EXPECT_EQ(canvas->superview(), screen->view());
    EXPECT_EQ(screen->transitionAnimation(), PennantModalViewController::BackgroundExpand);
    auto backdrop = screen->background();
    ASSERT_TRUE(backdrop);

    // A run of 0.85 seconds covers the 0.5-second darkening checked below, after which the
    // controller reports itself as the on-screen modal.
    RunLoop::main().advance(0.85);
    ASSERT_EQ(PennantModalViewController::onScreenModalViewController(), screen);
    EXPECT_EQ(backdrop->backgroundColor(), gfx::Color::gray(0.2, 1.0));
    auto darkening = backdrop->layer().animationForKey("backgroundColor");
    ASSERT_TRUE(darkening);
    EXPECT_DOUBLE_EQ(darkening->duration(), 0.5);

    // The close control is clicked only after the first load has finished, so the page's bridge is
    // in place to act on it.
    ASSERT_TRUE(canvastest::waitUntil([&] { return !canvas->initialLoad(); }));
    evaluate(*canvas, "document.getElementById('close').click(); 0");
    // The fade-out starts at once (the window's alpha is already headed for 0).
    ASSERT_TRUE(canvastest::waitUntil([&] { return screen->modalWindow()->alpha() == 0; }));
    RunLoop::main().advance(1);
    EXPECT_FALSE(screen->modalWindow());
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    EXPECT_TRUE(appWindow->isKeyWindow());
}

// No network: the page fails while the screen is still opening, and the screen goes at once, with
// nothing left over the application.
TEST_F(CanvasScreen, APageThatFailsWhileOpeningTakesTheScreenDown) {
    // With a closed address as the controller's host, the canvas page fails while the presentation
    // is still animating.
    screen = PennantCanvasController::create(closedAddress());
    screen->presentCanvasFromView(banner, core::Url::parse(server->url() + "/landing/canvas-tour.html"),
                                  "Tour");
    ASSERT_TRUE(canvastest::waitUntil([&] { return !screen->modalWindow(); }));
    RunLoop::main().advance(2);
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    // Only the application window may remain, and the banner must be visible again.
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{appWindow});
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_FALSE(banner->isHidden());
}

TEST_F(CanvasScreen, StaysInPortrait) {
    screen = PennantCanvasController::create(server->url());
    for (int orientation = 1; orientation <= 4; ++orientation)
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(orientation), orientation == 1)
            << orientation;
}

} // namespace
