/*
 * Checks that a clicked ad's action kind and the server's click answer together decide what the
 * click handlers do: open a URL through the system, show the in-ad browser, show the canvas, raise
 * an alert, or do nothing. A local test server serves the ad, its icons, its picture, the click
 * answer and a short redirect chain. SetUp points the configuration's ad server at it.
 * DispatchingController passes each successful click answer to its PennantClickHandlers.
 * clickThrough loads and clicks one ad and returns only the URLs that this click opened, so the
 * table-driven test can compare them case by case.
 */
#include "ads/click/PennantClickHandlers.h"

#include "ads/click/PennantBrowserController.h"
#include "ads/click/PennantCanvasController.h"
#include "ads/click/PennantCanvasWebView.h"

#include "ads/core/PennantAd.h"
#include "ads/core/PennantBrowserIcons.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantDevice.h"
#include "platform/controls/AlertView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/ads/core/AdTestDoubles.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

namespace {

using core::RunLoop;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// A controller that hands every click answer to the click handlers, as the banner's does.
struct DispatchingController : ads_test::Controller {
    // One handlers object lives as long as the controller and is shared by every case of the
    // table, so a browser or canvas made by one case is still there in the next.
    std::shared_ptr<PennantClickHandlers> handlers = PennantClickHandlers::create();
    // Runs the base handling first, then dispatches the same answer, which may be empty, to the
    // handlers.
    void clickDidSucceed(PennantAd& ad, const std::optional<core::Dictionary>& response) override {
        ads_test::Controller::clickDidSucceed(ad, response);
        handlers->dispatch(ad, response);
    }
};

class PennantClickHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replies from the test server come over a real connection, so the main run loop keeps
        // real time and the waits below measure real seconds.
        RunLoop::main().useRealClock();
        // With the ad server at the test server's root, relative paths such as "/pic.png" and the
        // canvas page resolve against it; the canvas check expects
        // server.url("/static/iphone/canvas.html").
        container.environment()->configuration().setAdServer(server.url(""));
        // A fixed device identifier for the whole test; TearDown removes it so it does not leak
        // into later tests.
        PennantDevice::overrideUniqueIdentifier(std::optional<std::string>("dev-1"));
        // Every browser icon and every action icon is served as a picture, so no image fetch fails
        // while the ad loads or the browser opens.
        for (const auto name : PennantBrowserIcons::names)
            server.route("/static/iphone/browser/" + std::string(name) + ".png",
                         Reply::text(ads_test::pngBytes()));
        for (const char* icon : {"url", "canvas", "video", "itunes", "app", "call", "contact"})
            server.route("/static/iphone/img/" + std::string(icon) + ".png",
                         Reply::text(ads_test::pngBytes(16, 16)));
        // The ad's JSON is built at request time from the current `action` (key "6") and names
        // /click as its jsonp_url, so a case must set `action` before calling clickThrough; for
        // example, action "call" yields "6":"call".
        server.route("/ad_source.php", [this](const TestServer::Received&) {
            return Reply::text(R"({"text":"Hello","8":"Hello's tour","204":"/pic.png","6":")" + action +
                               R"(","jsonp_url":")" + server.url("/click") + "\"}");
        });
        // Like the ad, the click answer is read when the request arrives, so each case sets
        // `clickAnswer` first.
        server.route("/click", [this](const TestServer::Received&) { return Reply::text(clickAnswer); });
        server.route("/pic.png", Reply::text(ads_test::pngBytes(32, 32)));
        server.route("/page", Reply::text("a landing page"));
        // /affiliate redirects to /store-view?id=5, which redirects to /store-app; the "app" case
        // expects the store-host form of /store-view?id=5, the last address that redirected.
        server.route("/affiliate", Reply::redirect(302, "/store-view?id=5"));
        server.route("/store-view", Reply::redirect(302, "/store-app"));
        server.route("/store-app", Reply::text("the store"));
    }
    void TearDown() override {
        PennantDevice::overrideUniqueIdentifier(std::nullopt);
        // Pending loop work must finish within the limit of 10, or the test fails here.
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    }

    // Loads an ad with `action`, clicks it, and waits until the click is over (the store link
    // cleaner included); the URLs handed to the system meanwhile.
    std::vector<std::string> clickThrough() {
        auto ad = PennantAd::create(container.environment());
        ad->setDelegate(host);
        ad->setAdDelegate(controller);
        // The host is the view delegate and the controller the ad delegate; the controller records
        // "load" once the request succeeds.
        ad->request();
        EXPECT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
        // Anything but a lone "load" means the ad failed, so the click is skipped and nothing is
        // reported as opened.
        if (controller->events != std::vector<std::string>{"load"}) {
            ADD_FAILURE() << "the ad did not load";
            return {};
        }
        // A reference into the application's growing list; its size before the click marks where
        // this click's URLs begin.
        const auto& opened = ui::Application::shared().openedURLs();
        const auto before = opened.size();
        ad->click();
        // The click is over once a second event follows "load".
        EXPECT_TRUE(ads_test::runUntil([&] { return controller->events.size() > 1; }));
        // Store links are resolved asynchronously by cleaners that open their URL later, so the
        // wait lasts until none is pending.
        EXPECT_TRUE(ads_test::runUntil([&] { return controller->handlers->pendingCleanerCount() == 0; }));
        EXPECT_EQ(ad->state(), PennantAd::State::Ready);
        // Only the URLs added after `before` are returned.
        return std::vector<std::string>(opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end());
    }

    // Members are destroyed in reverse order, so the controller and the host go before the
    // container and the server.
    TestServer server;
    ads_test::TempContainer container;
    std::shared_ptr<ads_test::Host> host = std::make_shared<ads_test::Host>();
    std::shared_ptr<DispatchingController> controller = std::make_shared<DispatchingController>();
    // Read by the /ad_source.php and /click routes whenever a request arrives.
    std::string action;
    std::string clickAnswer;
};

TEST_F(PennantClickHandlersTest, TheActionAndTheAnswerDecideWhatOpens) {
    struct Case {
        std::string action, answer;
        // The events after "load", joined by single spaces.
        std::string heard; // what the controller heard of the click
        std::vector<std::string> opened;
        std::size_t alerts = 0;
        bool browses = false; // the in-ad browser shows the page
        bool canvas = false;  // the canvas shows the page
    };
    const std::string page = server.url("/page");
    const Case cases[] = {
        {"url", R"({"redirect_url":")" + page + "\"}", "click", {}, 0, true},
        {"canvas", R"({"redirect_url":")" + page + "\"}", "click", {}, 0, false, true},
        {"canvas", "{}", "click", {}},
        {"video", R"({"redirect_url":")" + page + "\"}", "click", {page}},
        // The store test comes first, whatever the action.
        {"url",
         R"({"redirect_url":"http://apps.pelmo.example/app/1?id=4"})",
         "click",
         {"http://store.pelmo.example/app/1?id=4"}},
        {"itunes",
         R"({"redirect_url":"itms://music.pelmo.example/album?id=2"})",
         "click",
         {"http://store.pelmo.example/album?id=2"}},
        {"app",
         R"({"redirect_url":")" + server.url("/affiliate") + "\"}",
         "click",
         {"http://store.pelmo.example/store-view?id=5"}},
        {"call", R"({"redirect_url":"tel:5550100"})", "click", {"tel:5550100"}},
        {"contact", R"({"contact":{"organization":"Pelmo Sounds","phone":"5550100"}})", "click", {}, 1},
        // Nothing to open.
        {"url", R"({"redirect_url":42})", "click clickfail", {}},
        {"app", R"({"redirect_url":null})", "click clickfail", {}},
        {"url", "not json", "click", {}},
        {"url", R"({"acquisition_url":"x"})", "click", {}},
        {"app", "{}", "click", {}},
    };
    // Cases run in order against the same fixture, handlers and server.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + " " + c.answer);
        action = c.action;
        clickAnswer = c.answer;
        // Cleared so that index 0 is this case's "load".
        controller->events.clear();
        // Because the handlers are shared, a browser or canvas that differs from the one before
        // the click shows that this case opened one.
        const auto browserBefore = controller->handlers->browser();
        const auto canvasBefore = controller->handlers->canvas();
        EXPECT_EQ(clickThrough(), c.opened);
        const auto browser = controller->handlers->browser();
        EXPECT_EQ(browser != browserBefore, c.browses);
        if (c.browses && browser) {
            auto request = browser->webView()->request();
            ASSERT_TRUE(request);
            EXPECT_EQ(request->url.absoluteString(), page);
        }
        const auto canvas = controller->handlers->canvas();
        EXPECT_EQ(canvas != canvasBefore, c.canvas);
        // The canvas gets the page with "#sdk" added, takes its title from the ad's field "8", and
        // itself loads canvas.html from the ad server.
        if (c.canvas && canvas) {
            ASSERT_TRUE(canvas->canvas()->canvasUrl());
            EXPECT_EQ(canvas->canvas()->canvasUrl()->absoluteString(), page + "#sdk");
            EXPECT_EQ(canvas->canvas()->canvasTitle(), "Hello's tour");
            ASSERT_TRUE(canvas->canvas()->request());
            EXPECT_EQ(canvas->canvas()->request()->url.absoluteString(),
                      server.url("/static/iphone/canvas.html"));
        }
        std::string heard;
        // Skips the "load" at index 0; for example, events {"load","click","clickfail"} give
        // "click clickfail".
        for (std::size_t i = 1; i < controller->events.size(); ++i)
            heard += (i > 1 ? " " : "") + controller->events[i];
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), c.alerts);
        // Every alert is dismissed so that the next case starts with none visible.
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }
}

} // namespace
