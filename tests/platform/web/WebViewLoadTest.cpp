/*
 * Checks ordinary page loads against the fixture's local server: delegate callbacks and view state
 * across a load, script results, link navigation and history, releasing the view during a load or
 * from a callback, reloads that bypass the cache, and scaling a wide page to the view's width.
 * Every delegate callback and script result arrives later from the main run loop, never inside the
 * call that caused it, so each test waits with waitForEnd or waitUntil, counting events from the
 * size recorded before the step it wants to see.
 */
#include "tests/platform/web/WebTestSupport.h"

namespace {

using namespace webtest;

TEST_F(WebViewTest, LoadsAPageAndReportsItsState) {
    server.route("/page", html("<title>Hello page</title><body>hi</body>"));
    // No request until one is loaded.
    EXPECT_FALSE(view->request());
    view->loadRequest(requestFor(server.url("/page")));
    // isLoading is already true when loadRequest returns, before any callback.
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(delegate->events.empty()) << "callbacks come later, from the main loop";
    ASSERT_TRUE(waitForEnd(0));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(currentURL(), server.url("/page"));
    // One policy question for the load itself, typed Other because it came from a call rather than
    // a link or a history step.
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].type, web::NavigationType::Other);

    EXPECT_EQ(evaluate("document.title"), "Hello page");
    EXPECT_EQ(evaluate("1 + 2"), "3");
    // Results with no text, scripts that throw and calls to missing functions all give an empty
    // string, so an empty result does not tell them apart.
    EXPECT_EQ(evaluate("undefined"), "");
    EXPECT_EQ(evaluate("null"), "");
    EXPECT_EQ(evaluate("throw new Error('no')"), "");
    EXPECT_EQ(evaluate("nosuchfunction()"), "");
}

TEST_F(WebViewTest, ScriptResultsArriveInOrderAndNeverInsideTheCall) {
    server.route("/page", html("<title>T</title>"));
    ASSERT_TRUE(load(server.url("/page")));
    std::vector<std::string> results;
    // The second script sees window.n set by the first, giving 'b2': scripts run in the order they
    // were given, and their callbacks come in that order.
    view->evaluateScript("window.n = 1; 'a'", [&](const std::string& text) { results.push_back(text); });
    view->evaluateScript("window.n += 1; 'b' + window.n",
                         [&](const std::string& text) { results.push_back(text); });
    // Nothing arrives inside evaluateScript.
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<std::string>{"a", "b2"}));

    // A view that goes away first never calls back.
    bool called = false;
    view->evaluateScript("'late'", [&](const std::string&) { called = true; });
    // Releasing the view drops the pending callback; the loop runs for 0.3 seconds to give it
    // every chance to arrive.
    view.reset();
    core::RunLoop::main().runFor(0.3);
    EXPECT_FALSE(called);
}

TEST_F(WebViewTest, FollowsALinkAndMovesThroughHistory) {
    server.route("/one", html("<title>One</title><a id=a href='/two'>two</a>"));
    server.route("/two", html("<title>Two</title>"));
    ASSERT_TRUE(load(server.url("/one")));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());

    // Events from here on belong to the click's navigation.
    const auto seen = delegate->events.size();
    evaluate("document.getElementById('a').click()");
    ASSERT_TRUE(waitForEnd(seen));
    EXPECT_EQ(currentURL(), server.url("/two"));
    EXPECT_EQ(evaluate("document.title"), "Two");
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    // The click is reported as LinkClicked, and the back step and reload below as BackForward and
    // Reload.
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::LinkClicked);

    const auto before = delegate->events.size();
    view->goBack();
    ASSERT_TRUE(waitForEnd(before));
    EXPECT_EQ(currentURL(), server.url("/one"));
    EXPECT_EQ(evaluate("document.title"), "One");
    EXPECT_FALSE(view->canGoBack());
    // After going back, the page just left is forward in history.
    EXPECT_TRUE(view->canGoForward());
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::BackForward);

    const auto again = delegate->events.size();
    view->reload();
    ASSERT_TRUE(waitForEnd(again));
    EXPECT_EQ(delegate->asked.back().type, web::NavigationType::Reload);
}

TEST_F(WebViewTest, ADelegateMayReleaseTheViewFromItsCallback) {
    server.route("/page", html("<title>T</title>"));
    struct Releasing : RecordingDelegate {
        // Points at the fixture's view, so resetting it from inside the finish callback destroys
        // the view while it is calling out.
        std::shared_ptr<web::WebView>* holder = nullptr;
        void webViewDidFinishLoad(web::WebView& view) override {
            RecordingDelegate::webViewDidFinishLoad(view);
            holder->reset();
        }
    };
    // Gone in the middle of a load: nothing is called back, nothing is left waiting.
    view->loadRequest(requestFor(server.url("/page")));
    // Released before any callback: none is delivered and nothing stays scheduled.
    view.reset();
    core::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(core::RunLoop::main().isIdle());

    view = web::WebView::create({0, 0, 320, 400});
    auto releasing = std::make_shared<Releasing>();
    releasing->holder = &view;
    view->setDelegate(releasing);
    view->loadRequest(requestFor(server.url("/page")));
    // The view is gone once the callback has reset it, and the finish was counted exactly once.
    ASSERT_TRUE(waitUntil([&] { return !view; }));
    EXPECT_EQ(releasing->finishes, 1);
}

} // namespace

namespace {

using namespace webtest;

TEST_F(WebViewTest, ReloadingIgnoringAllCachesAsksTheServerAgain) {
    auto cacheable = html("<title>Cached</title>");
    // max-age=3600 lets the engine reuse the page for an hour, so loading it again after another
    // page is served from the cache.
    cacheable.headers.push_back({"Cache-Control", "max-age=3600"});
    server.route("/cached", cacheable);
    server.route("/other", html("<title>Other</title>"));
    ASSERT_TRUE(load(server.url("/cached")));
    ASSERT_TRUE(load(server.url("/other")));
    ASSERT_TRUE(load(server.url("/cached")));
    EXPECT_EQ(server.countReceived("/cached"), 1u) << "a fresh page comes from the cache";

    auto request = requestFor(server.url("/cached"));
    request.cachePolicy = web::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
    const auto seen = delegate->events.size();
    view->loadRequest(request);
    ASSERT_TRUE(waitForEnd(seen));
    ASSERT_EQ(server.countReceived("/cached"), 2u);
    const auto& received = server.received().back();
    EXPECT_EQ(received.headerValues("Cache-Control"), std::vector<std::string>{"no-cache"});
    EXPECT_EQ(received.headerValues("Pragma"), std::vector<std::string>{"no-cache"});
}

} // namespace

namespace {

using namespace webtest;

TEST_F(WebViewTest, AWidePageIsScaledToFitTheViewWhenAsked) {
    server.route("/wide", html("<body style='margin:0'><div style='width:960px;height:10px'></div></body>"));
    server.route("/narrow", html("<body style='margin:0'>narrow</body>"));
    ASSERT_TRUE(load(server.url("/wide")));
    // By default the page is laid out at the view's width, 320, and the 960-pixel block overflows
    // it.
    EXPECT_EQ(evaluate("window.innerWidth"), "320");

    // The setting reads back at once; the page is then loaded again and its layout width becomes
    // the content's 960.
    view->setScalesPageToFit(true);
    EXPECT_TRUE(view->scalesPageToFit());
    ASSERT_TRUE(load(server.url("/wide")));
    // The width can settle after the load ends, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return evaluate("window.innerWidth") == "960"; }));
    // A page no wider than the view keeps the view's width with scaling on.
    ASSERT_TRUE(load(server.url("/narrow")));
    EXPECT_TRUE(waitUntil([&] { return evaluate("window.innerWidth") == "320"; }));
}

} // namespace
