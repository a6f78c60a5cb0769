/*
 * Checks that a web view with no display to start its engine on fails its load cleanly and logs
 * why. loadWithoutDisplay runs in a death-test child, clears the display variables, loads a page
 * and evaluates a script. It exits with 0 only on a single failure event, an empty script result,
 * no loading and a log naming the reason.
 */
#include "tests/platform/web/WebTestSupport.h"

#include "platform/foundation/Log.h"

#include <cstdlib>

namespace {

using namespace webtest;

// Without a display the engine cannot start: loads fail cleanly with a logged reason.
void loadWithoutDisplay(const std::string& url) {
    // Only the child process loses its display variables.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    core::Log::ScopedCapture log;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto view = web::WebView::create({0, 0, 320, 480});
    view->setDelegate(delegate);
    view->loadRequest(requestFor(url));
    std::string result = "none";
    view->evaluateScript("1 + 1", [&](const std::string& text) { result = text; });
    if (!waitUntil([&] { return !delegate->events.empty() && result != "none"; }, 10))
        std::exit(2);
    const bool clean = delegate->events == std::vector<std::string>{"fail -2000"} && result.empty() &&
                       !view->isLoading() && log.contains("no web engine") && log.contains("display");
    std::exit(clean ? 0 : 1);
}

TEST_F(WebViewTest, WithoutADisplayLoadsFailCleanly) {
    server.route("/page", html("<title>T</title>"));
    // Threadsafe style re-executes the test binary for the child instead of forking a process that
    // may already run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadWithoutDisplay(server.url("/page")), ::testing::ExitedWithCode(0), "");
}

} // namespace
