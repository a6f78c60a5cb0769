/*
 * Checks what a web view actually puts on screen by sampling the compositor's screen image at
 * fixed points. SetUp resets the shared application and compositor, sets scale 1 and hides the
 * status bar. It places the view at (20, 40, 200, 300) in a blue 320x480 window, so any point
 * outside the view should read blue. near compares colours per channel with a small tolerance.
 * showsAt polls, because the page is drawn after the load ends, and reports the colour it last
 * saw. The tests cover page pixels, the blank view, a view resized after its load started, touches
 * and typing.
 */
#include "tests/platform/web/WebTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

using namespace webtest;

// The tolerance is 0.02 on a 0 to 1 scale, about 5 of 255, so 128/255 matches a rendered 0.5.
// Alpha is not compared.
bool near(const gfx::Color& a, const gfx::Color& b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

// A web view in a window on screen at (20, 40, 200, 300).
class WebViewScreenTest : public WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        // The application and compositor are shared across tests; resetting them here and in
        // TearDown stops one test's windows or touches from reaching the next.
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        // At scale 1, screen pixels and view points coincide, so the coordinates used below map
        // directly onto the frame.
        ui::Compositor::shared().setScale(1);
        ui::Compositor::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        window->setBackgroundColor(gfx::Color::blue());
        view->setFrame({20, 40, 200, 300});
        window->addSubview(view);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        window.reset();
        WebViewTest::TearDown();
    }

    gfx::Color pixel(int x, int y) { return ui::Compositor::shared().screenImage()->pixelAt(x, y); }
    ::testing::AssertionResult showsAt(int x, int y, const gfx::Color& color) {
        // On timeout the pixel is read once more so the failure message shows the colour actually
        // on screen.
        if (waitUntil([&] { return near(pixel(x, y), color); }))
            return ::testing::AssertionSuccess();
        const auto shown = pixel(x, y);
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << shown.r << " "
                                             << shown.g << " " << shown.b << " " << shown.a;
    }

    std::shared_ptr<ui::Window> window;
};

TEST_F(WebViewScreenTest, ThePagesPixelsAppearInTheViewsPlace) {
    server.route("/orange", html("<body style='margin:0;background:rgb(255,128,0)'></body>"));
    ASSERT_TRUE(load(server.url("/orange")));
    const gfx::Color orange(1, 128.0 / 255, 0);
    // The centre of the frame: 20 + 200 / 2 = 120 and 40 + 300 / 2 = 190.
    EXPECT_TRUE(showsAt(120, 190, orange)) << "centre";
    EXPECT_TRUE(near(pixel(21, 41), orange)) << "top left corner";
    // The frame ends at 220, 340, so 218, 338 is just inside it.
    EXPECT_TRUE(near(pixel(218, 338), orange)) << "bottom right corner";
    // Above-left of the frame and, below, past its bottom-right, so both should show the window's
    // blue.
    EXPECT_TRUE(near(pixel(10, 30), gfx::Color::blue())) << "outside";
    EXPECT_TRUE(near(pixel(230, 350), gfx::Color::blue())) << "outside";

    // A new page shows without anything else on screen changing.
    server.route("/green", html("<body style='margin:0;background:rgb(0,255,0)'></body>"));
    ASSERT_TRUE(load(server.url("/green")));
    EXPECT_TRUE(showsAt(120, 190, gfx::Color::green()));
}

TEST_F(WebViewScreenTest, BeforeAnyPageTheViewIsOpaqueWhite) {
    // What lies under a landing screen must not show through while its page loads.
    EXPECT_TRUE(near(pixel(120, 190), gfx::Color::white()));
    EXPECT_TRUE(near(pixel(10, 30), gfx::Color::blue())) << "outside";
}

TEST_F(WebViewScreenTest, AViewSizedAfterItsLoadStartedShowsThePageAtItsSize) {
    server.route("/orange", html("<body style='margin:0;background:rgb(255,128,0)'></body>"));
    view->removeFromSuperview();
    // A fresh view with an empty frame, so the load begins before the view has any size.
    view = web::WebView::create({});
    view->setDelegate(delegate);
    view->loadRequest(requestFor(server.url("/orange")));
    view->setFrame({0, 44, 320, 392});
    window->addSubview(view);
    ASSERT_TRUE(waitForEnd(0));
    EXPECT_TRUE(
        waitUntil([&] { return evaluate("window.innerWidth + 'x' + window.innerHeight") == "320x392"; }));
    const gfx::Color orange(1, 128.0 / 255, 0);
    // Inside the view, which spans y 44 to 436; 300, 40 lies above it on the window.
    EXPECT_TRUE(showsAt(300, 420, orange));
    EXPECT_TRUE(near(pixel(300, 40), gfx::Color::blue()));
}

TEST_F(WebViewScreenTest, ATapOnALinkFollowsItAndADragScrolls) {
    server.route("/links", html("<body style='margin:0'>"
                                "<a href='/target' style='display:block;height:100px;background:red'>go</a>"
                                "<div style='height:3000px'></div></body>"));
    server.route("/target", html("<title>Target</title>"));
    ASSERT_TRUE(load(server.url("/links")));
    // Screen 60, 80 is page 40, 40 inside the 100-pixel red link, because the view starts at 20,
    // 40.
    ASSERT_TRUE(showsAt(60, 80, gfx::Color::red()));

    auto& app = ui::Application::shared();
    // A drag scrolls the page instead of clicking.
    app.touchDown({100, 300});
    // Ten moves of 10 points carry the touch from 300 up to 200, enough to count as a drag rather
    // than a tap.
    for (int y = 290; y >= 200; y -= 10)
        app.touchMove({100, static_cast<double>(y)});
    app.touchUp({100, 200});
    ASSERT_TRUE(waitUntil([&] { return evaluate("window.scrollY") != "0"; }));
    // The drag started below the link, so no request for /target shows it was not taken as a tap.
    EXPECT_EQ(server.countReceived("/target"), 0u);

    evaluate("window.scrollTo(0, 0)");
    const auto first = delegate->asked.size();
    app.touchDown({60, 80});
    app.touchUp({60, 80});
    ASSERT_TRUE(waitUntil([&] { return delegate->wasAsked(server.url("/target"), first); }));
    // A real tap must reach the delegate as a link click.
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::LinkClicked);
    ASSERT_TRUE(waitUntil([&] { return currentURL() == server.url("/target") && !view->isLoading(); }));
}

TEST_F(WebViewScreenTest, TypedTextReachesTheFocusedField) {
    server.route("/form",
                 html("<body style='margin:0'><input id=field style='width:180px;height:40px'></body>"));
    ASSERT_TRUE(load(server.url("/form")));
    auto& app = ui::Application::shared();
    // Page 40, 20 falls inside the 180 by 40 field at the top of the body.
    app.touchDown({60, 60});
    app.touchUp({60, 60});
    ASSERT_TRUE(waitUntil([&] { return evaluate("document.activeElement.id") == "field"; }));
    // The backspace deletes the o, so "héllo\b!" leaves "héll!".
    app.typeText("héllo\b!");
    ASSERT_TRUE(waitUntil([&] { return evaluate("document.getElementById('field').value") == "héll!"; }));
}

} // namespace
