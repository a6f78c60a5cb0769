#pragma once

#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebView.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace webtest {

using testing_support::TestServer;

// Everything a web view told its delegate, in order: "start", "finish", "fail <code>".
class RecordingDelegate : public web::WebViewDelegate {
public:
    struct Asked {
        std::string url;
        web::NavigationType type;
    };

    bool shouldStartLoadWithRequest(web::WebView&, const web::URLRequest& request,
                                    web::NavigationType type) override {
        asked.push_back({request.url.absoluteString(), type});
        return answer ? answer(request, type) : true;
    }
    void webViewDidStartLoad(web::WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(web::WebView&) override {
        events.push_back("finish");
        ++finishes;
    }
    void webViewDidFailLoadWithError(web::WebView&, const web::WebError& error) override {
        events.push_back("fail " + std::to_string(error.code));
        errors.push_back(error);
    }

    // Whether the delegate was asked about `url`, since the first `from` questions.
    bool wasAsked(const std::string& url, std::size_t from = 0) const {
        for (auto i = from; i < asked.size(); ++i)
            if (asked[i].url == url)
                return true;
        return false;
    }

    std::function<bool(const web::URLRequest&, web::NavigationType)> answer;
    std::vector<Asked> asked;
    std::vector<std::string> events;
    std::vector<web::WebError> errors;
    int finishes = 0;
};

inline TestServer::Reply html(std::string body) {
    TestServer::Reply reply;
    reply.body = std::move(body);
    reply.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    return reply;
}

inline web::URLRequest requestFor(const std::string& url, double timeout = 60) {
    auto parsed = core::Url::parse(url);
    EXPECT_TRUE(parsed) << url;
    return web::URLRequest{*parsed, web::CachePolicy::UseProtocolCachePolicy, timeout};
}

// Pages take real time to load in the engine's processes.
constexpr double kPageTimeout = 20;

inline bool waitUntil(const std::function<bool()>& done, double timeout = kPageTimeout) {
    return core::RunLoop::main().runUntil(done, timeout);
}

// The app container of this test process (see WebViewTest).
inline std::filesystem::path testContainer() {
    return std::filesystem::temp_directory_path() / ("pelmo-web-tests-" + std::to_string(::getpid()));
}

inline void removeTestContainer() {
    std::error_code error;
    std::filesystem::remove_all(testContainer(), error);
}

// The engine's processes can outlive a test process for a moment and write into its folder after
// it was removed: each process clears what ended processes left.
inline void removeStaleTestContainers() {
    std::error_code error;
    const std::string prefix = "pelmo-web-tests-";
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
        const auto name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(name.substr(prefix.size())));
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// A web view with a recording delegate and a local server; the manual clock stands still so
// time-outs fire only when a test moves it.
class WebViewTest : public ::testing::Test {
protected:
    // The engine keeps its data in the app's container: a folder of this process's own, removed
    // at exit.
    static void SetUpTestSuite() {
        static const std::string container = [] {
            removeStaleTestContainers();
            const auto path = testContainer();
            std::filesystem::create_directories(path);
            // The engine's processes keep caches of their own (media registry, shaders) in the
            // user's cache folder: in this one instead.
            setenv("XDG_CACHE_HOME", (path / "cache").c_str(), 1);
            std::atexit(removeTestContainer);
            return path.string();
        }();
        core::Container::setRoot(container);
    }

    void SetUp() override {
        core::RunLoop::main().useManualClock(1'000'000);
        view = web::WebView::create({0, 0, 320, 400});
        view->setDelegate(delegate);
    }

    void TearDown() override {
        view.reset();
        core::RunLoop::main().runFor(0.05);
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }

    // Loads `url` and waits for the load to end; true when it finished.
    bool load(const std::string& url) {
        const auto ends = delegate->events.size();
        view->loadRequest(requestFor(url));
        return waitForEnd(ends) && delegate->events.back() == "finish";
    }

    // Waits for a finish or failure recorded after the first `seen` events.
    bool waitForEnd(std::size_t seen) {
        return waitUntil([&] {
            for (std::size_t i = seen; i < delegate->events.size(); ++i)
                if (delegate->events[i] != "start")
                    return true;
            return false;
        });
    }

    // The script's result, waited for.
    std::string evaluate(const std::string& script) {
        std::optional<std::string> result;
        view->evaluateScript(script, [&](const std::string& text) { result = text; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); })) << script;
        return result.value_or("<none>");
    }

    std::string currentURL() const { return view->request() ? view->request()->url.absoluteString() : ""; }

    TestServer server;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<web::WebView> view;
};

} // namespace webtest
