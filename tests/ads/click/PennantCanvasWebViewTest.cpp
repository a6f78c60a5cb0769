#include "ads/click/PennantCanvasWebView.h"

#include "ads/click/PennantCanvasController.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "tests/ads/click/CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Arguments = std::map<std::string, std::string>;

TEST(PennantCanvasWebView, QueryStringArguments) {
    struct Case {
        const char* query;
        Arguments arguments;
    } cases[] = {
        {"url=a%3Db&x", {{"url", "a=b"}}},
        {"=v&k=", {{"k", ""}}},
        {"", {}},
        {"&&a=1&", {{"a", "1"}}},
        // The value runs to the end of the piece, further '=' included; '+' is not a space.
        {"a=b=c&d=x+y%20z", {{"a", "b=c"}, {"d", "x+y z"}}},
        // A later key replaces an earlier one, also when spelled with escapes.
        {"k=1&k=2&%6B=3", {{"k", "3"}}},
        // Broken escapes and bytes outside ASCII skip their piece only, whichever side they are on.
        {"a=%zz&b=%4&c=%&d=ok", {{"d", "ok"}}},
        {"%G1=x&e=%C3%A9&f=%7F", {{"f", "\x7F"}}},
        {"k%=1&k=2", {{"k", "2"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PennantCanvasWebView::dictionaryWithQueryString(c.query), c.arguments) << c.query;
}

const char* const kHostileTitle = "It's \"on\" \\ '); window.injected=1; ('\nTonight";

// A canvas of its own, closed through a recorder of the dismissals.
class CanvasWebView : public canvastest::CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        ui::Application::shared().reset();
        controller = PennantCanvasController::create(server->url());
    }
    void TearDown() override {
        canvas.reset();
        recorder.reset();
        ui::Application::shared().reset();
        CanvasTest::TearDown();
    }

    // A canvas loading the page from `staticHost`, its navigations recorded.
    void open(const std::string& staticHost, const std::string& adURL, const std::string& title) {
        canvas = PennantCanvasWebView::create({0, 82.5, 320, 295}, staticHost);
        recorder = std::make_shared<canvastest::NavigationRecorder>(canvas);
        canvas->setDelegate(recorder);
        canvas->setController(controller);
        canvas->setDismissSelector([this](PennantModalViewController& to) {
            EXPECT_EQ(&to, controller.get());
            ++dismissals;
        });
        canvas->setCanvasUrl(core::Url::parse(adURL));
        canvas->setCanvasTitle(title);
        canvas->startLoadingCanvas();
    }
    // Opens the demo canvas page and waits for the bridge call.
    void openBridged(const std::string& adURL, const std::string& title) {
        open(server->url(), adURL, title);
        ASSERT_TRUE(canvastest::waitUntil([&] { return !canvas->initialLoad() || dismissals > 0; }));
        ASSERT_FALSE(canvas->initialLoad());
        ASSERT_EQ(dismissals, 0);
    }
    std::string evaluate(const std::string& script) { return CanvasTest::evaluate(*canvas, script); }
    // Navigates the page to `url` and waits until the canvas has decided about it.
    void navigate(const std::string& url) {
        evaluate("location.href = " + web::WebView::scriptStringLiteral(url) + "; 0");
        ASSERT_TRUE(canvastest::waitUntil([&] { return recorder->wasAsked(url); })) << url;
    }

    std::shared_ptr<PennantCanvasController> controller;
    std::shared_ptr<PennantCanvasWebView> canvas;
    std::shared_ptr<canvastest::NavigationRecorder> recorder;
    int dismissals = 0;
};

// The fixed page is asked for afresh, a grey spinner shows until it has loaded, and the page then
// gets the ad's URL with "#sdk" and the title, as text: nothing in either runs as script, be it
// text that would close a single-quoted string and run on, or quotes, a backslash and a line break.
TEST_F(CanvasWebView, TheBridgeHandsTheAdToThePageAsText) {
    const std::string adURL = server->url() + "/landing/canvas-tour.html?q=');window.injected=2;('";
    for (const char* title : {"Tour'); window.injected=1; ('", kHostileTitle}) {
        SCOPED_TRACE(title);
        open(server->url(), adURL, title);
        ASSERT_TRUE(canvas->request());
        EXPECT_EQ(canvas->request()->url.absoluteString(), server->url() + "/static/iphone/canvas.html");
        EXPECT_EQ(canvas->request()->cachePolicy, web::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
        EXPECT_EQ(canvas->request()->timeoutInterval, 600);
        auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(canvas->viewWithTag(1));
        ASSERT_TRUE(spinner);
        EXPECT_EQ(spinner->style(), ui::ActivityIndicatorView::Style::Gray);
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_EQ(spinner->frame(), (gfx::Rect{150, 137.5, 20, 20}));

        ASSERT_TRUE(canvastest::waitUntil([&] { return !canvas->initialLoad() || dismissals > 0; }));
        EXPECT_EQ(dismissals, 0);
        EXPECT_EQ(spinner->superview(), nullptr);
        EXPECT_EQ(evaluate("typeof window.injected"), "undefined");
        EXPECT_EQ(evaluate("document.getElementById('title').textContent"), title);
        EXPECT_EQ(evaluate("document.getElementById('content').getAttribute('src')"), adURL + "#sdk");
    }
}

// The page's commands: "launch" opens its decoded "url" outside and leaves the canvas up, a launch
// with no usable URL does nothing, a command in capitals is no command, and "closecanvas" closes.
// No "pennant" URL is loaded; other pages load inside the canvas and change nothing once bridged.
TEST_F(CanvasWebView, PageCommandsLaunchAndClose) {
    openBridged(server->url() + "/landing/canvas-tour.html", "Tour");
    const auto& opened = ui::Application::shared().openedURLs();

    navigate("pennant://CLOSECANVAS");
    navigate("pennant://launch?url=http%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2");
    navigate("pennant://launch?x=1");
    navigate("pennant://launch?url=not%20a%20url");
    navigate("pennant://launch?url=%E2%82%AC");
    navigate("pennant://Launch?url=http%3A%2F%2Fexample.com%2Fcaps");
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.com/a?b=1&c=2"});
    EXPECT_EQ(dismissals, 0);

    // A plain page loads in the canvas; its failure would not close it either.
    const auto finishes = recorder->finishes;
    navigate(server->url() + "/landing/canvas-tour.html?next");
    ASSERT_TRUE(canvastest::waitUntil([&] { return recorder->finishes > finishes; }));
    EXPECT_EQ(canvas->request()->url.absoluteString(), server->url() + "/landing/canvas-tour.html?next");
    navigate(closedAddress() + "/nothing-here");
    ASSERT_TRUE(canvastest::waitUntil([&] { return !recorder->failures.empty(); }));
    EXPECT_EQ(dismissals, 0);

    navigate("pennant://closecanvas?x=1");
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(opened.size(), 1u);
}

// A first load that fails, or that brings another page (a captive portal's), closes the canvas
// without a bridge call.
TEST_F(CanvasWebView, AFailedOrForeignFirstLoadCloses) {
    open(closedAddress(), server->url() + "/landing/canvas-tour.html", "Tour");
    ASSERT_TRUE(canvastest::waitUntil([&] { return dismissals > 0; }));
    EXPECT_TRUE(canvas->initialLoad());

    dismissals = 0;
    // The demo network's landing page stands in for the portal: it has no bridge.
    open(server->url() + "/landing/canvas-tour.html?", server->url() + "/landing/canvas-tour.html", "Tour");
    ASSERT_TRUE(canvastest::waitUntil([&] { return dismissals > 0; }));
    EXPECT_TRUE(canvas->initialLoad());
    EXPECT_EQ(evaluate("typeof cb"), "undefined");
    EXPECT_EQ(dismissals, 1);
}

} // namespace
