#pragma once

#include "ads/click/PennantCanvasWebView.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "server/AdServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace canvastest {

// Pages take real time to load in the engine's processes; the manual clock stands still meanwhile.
constexpr double kPageTimeout = 20;

inline bool waitUntil(const std::function<bool()>& done, double timeout = kPageTimeout) {
    return core::RunLoop::main().runUntil(done, timeout);
}

// Stands between a canvas and its engine: records every navigation asked about, then lets the
// canvas answer, so a test knows a navigation was decided even when it changed nothing.
class NavigationRecorder : public web::WebViewDelegate {
public:
    explicit NavigationRecorder(std::shared_ptr<PennantCanvasWebView> canvas) : m_canvas(std::move(canvas)) {}

    bool shouldStartLoadWithRequest(web::WebView& view, const web::URLRequest& request,
                                    web::NavigationType type) override {
        asked.push_back(request.url.absoluteString());
        return m_canvas->shouldStartLoadWithRequest(view, request, type);
    }
    void webViewDidFinishLoad(web::WebView& view) override {
        ++finishes;
        m_canvas->webViewDidFinishLoad(view);
    }
    void webViewDidFailLoadWithError(web::WebView& view, const web::WebError& error) override {
        failures.push_back(error.code);
        m_canvas->webViewDidFailLoadWithError(view, error);
    }
    bool wasAsked(const std::string& url) const {
        return std::find(asked.begin(), asked.end(), url) != asked.end();
    }

    std::vector<std::string> asked;
    std::vector<int> failures;
    int finishes = 0;

private:
    std::shared_ptr<PennantCanvasWebView> m_canvas;
};

// The demo ad network in this process (its canvas page included), a private web container and
// the manual clock.
class CanvasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const std::string container = [] {
            auto path =
                std::filesystem::temp_directory_path() / ("pelmo-canvas-tests-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
            return path.string();
        }();
        core::Container::setRoot(container);
    }

    void SetUp() override {
        core::RunLoop::main().useManualClock(1'000'000);
        adserver::ServerConfig config;
        config.catalog = std::filesystem::path(PELMO_SOURCE_DIR) / "server" / "catalog";
        config.port = 0;
        server = std::make_unique<adserver::AdServer>(config);
        server->listen();
    }

    void TearDown() override {
        core::RunLoop::main().runFor(0.05);
        server.reset();
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }

    // The script's result in the canvas, waited for.
    static std::string evaluate(web::WebView& view, const std::string& script) {
        std::optional<std::string> result;
        view.evaluateScript(script, [&](const std::string& text) { result = text; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); })) << script;
        return result.value_or("<none>");
    }

    // An address where nothing listens (the engine refuses well-known ports such as 1 outright).
    static std::string closedAddress() {
        adserver::ServerConfig config;
        config.catalog = std::filesystem::path(PELMO_SOURCE_DIR) / "server" / "catalog";
        config.port = 0;
        adserver::AdServer gone(config);
        gone.listen();
        return gone.url();
    }

    std::unique_ptr<adserver::AdServer> server;
};

} // namespace canvastest
