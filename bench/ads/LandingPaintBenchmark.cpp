// Time from a click answer reaching the dispatch (a "url" ad whose answer names a landing page on
// the reference ad network, on loopback) to the first composited frame that shows the page, next
// to the same page loaded by a bare web view, alone in the application's window, in the same run.
// The page is one solid colour; "shown" means the screen image has that colour in the middle of
// the page's area. Frames are drawn as soon as the compositor asks for one, as a front end does at
// its next display refresh. The landing screen's opening (backdrop, then fade in) runs on a manual
// clock that each frame moves on by half a second until a second has passed since the dispatch,
// so the figure is the engine and our path, not the animations' durations. Each load asks for a
// fresh address so no load is answered from the engine's cache. Needs a display (run under
// xvfb-run). Prints the medians of every timed load of each kind, the difference, the ratio and
// whether the landing adds under 50 ms. On a busy machine run it with repetitions, interleaved:
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
#include "ads/click/PennantBrowserController.h"
#include "ads/click/PennantClickHandlers.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantAdDelegate.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/public/PennantDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "server/AdServer.h"

#include "bench/ads/BenchAdSupport.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The landing page's colour, which nothing else on either screen uses.
constexpr gfx::Color kPageColour = gfx::Color::rgba(0x1e / 255.0, 0x8c / 255.0, 0x5a / 255.0);
constexpr char kPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>First paint</title></head>"
    "<body style=\"margin:0;background:#1e8c5a;color:#fff;font-family:sans-serif\">"
    "<h1 style=\"margin:0;padding:16px\">Pelmo Pro</h1>"
    "<p style=\"padding:0 16px\">Sixteen more sounds for your board.</p></body></html>\n";
constexpr char kAd[] = R"({
  "kind": "text",
  "weight": 1,
  "answer": {
    "text": "Pelmo Pro: sixteen more sounds for your board",
    "6": "url",
    "8": "Pelmo Pro",
    "204": "/static/iphone/pictures/icon-pelmo.png",
    "jsonp_url": "{base}/click/{id}"
  },
  "click": { "redirect_url": "{base}/landing/first-paint.html" }
}
)";

// How far the manual clock runs past a dispatch: beyond the backdrop and the fade in.
constexpr double kOpeningSeconds = 1.0;
constexpr double kFrameStep = 0.5;

bool near(const gfx::Color& a, const gfx::Color& b) {
    const double tolerance = 3 / 255.0;
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && a.a > 0.99;
}

// The server with a catalog of the one "url" ad and its landing page, the ad loaded and clicked
// once for its real click answer, and the application's window with the banner, for the whole run.
struct World {
    std::string root;
    std::shared_ptr<PennantEnvironment> environment;
    std::unique_ptr<adserver::AdServer> server;
    std::shared_ptr<bench_ads::Host> host = std::make_shared<bench_ads::Host>();
    std::shared_ptr<bench_ads::Controller> controller = std::make_shared<bench_ads::Controller>();
    std::shared_ptr<PennantAd> ad;
    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<ui::View> banner;
    std::shared_ptr<PennantClickHandlers> handlers;
    std::shared_ptr<web::WebView> bare;
    core::Dictionary answer;
    std::string pageURL;
    gfx::Rect pageFrame; // where the browser shows the page, in screen points
    int visits = 0;

    // The frame watch of the load in progress.
    bool watching = false;
    bool shown = false;
    double startedAt = 0;
    std::uint64_t framesWhileWaiting = 0;
    // Every timed load, in milliseconds, across repetitions.
    std::vector<double> landings;
    std::vector<double> bareLoads;

    World() {
        namespace fs = std::filesystem;
        root = bench_ads::makeTemporaryRoot("landing-paint-bench");
        const fs::path catalog = fs::path(root) / "catalog";
        bench_ads::makeCatalog(catalog, {{"ads/landing.json", kAd}, {"landing/first-paint.html", kPage}});
        core::Container::setRoot(root + "/container");

        environment = PennantEnvironment::create();
        adserver::ServerConfig config;
        config.catalog = catalog;
        config.port = 0;
        server = std::make_unique<adserver::AdServer>(config);
        server->listen();
        environment->configuration().setAdServer(server->url());

        auto& loop = core::RunLoop::main();
        ad = PennantAd::create(environment);
        ad->setDelegate(host);
        ad->setAdDelegate(controller);
        ad->request();
        loop.runUntil([&] { return controller->loaded + controller->failed > 0; }, 30);
        if (controller->loaded != 1)
            fail("the ad did not load");
        ad->click();
        loop.runUntil([&] { return controller->clicks > 0; }, 30);
        const core::Value* redirect = controller->answer ? controller->answer->find("redirect_url") : nullptr;
        if (!redirect || !redirect->isString())
            fail("the click answer names no landing page");
        answer = *controller->answer;
        pageURL = redirect->utf8();

        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        banner = ui::View::create({0, 432, 320, 48});
        appWindow->addSubview(banner);
        appWindow->makeKeyAndVisible();
        loop.useManualClock();
        ui::Compositor::shared().setFrameRequestHandler(
            [this] { core::RunLoop::main().post([this] { frame(); }); });
        ui::Compositor::shared().renderFrame();

        // The engine starts with the first web view, and that is not a landing's cost.
        if (!land())
            fail("the landing page did not show");
        const auto& webView = handlers->browser()->webView();
        pageFrame = webView->superview()->convertRectToView(webView->frame(), nullptr);
        closeLanding();
        if (!loadBare())
            fail("the page did not show in a bare web view");
        closeBare();
    }

    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "landing_paint_bench: %s\n", why);
        std::exit(1);
    }

    // A frame as soon as one is wanted; while a landing opens, the clock first moves on.
    void frame() {
        auto& loop = core::RunLoop::main();
        auto& compositor = ui::Compositor::shared();
        if (watching && loop.now() < startedAt + kOpeningSeconds)
            loop.advance(kFrameStep);
        compositor.renderFrame();
        if (watching && !shown && pageOnScreen())
            shown = true;
    }

    bool pageOnScreen() {
        auto& compositor = ui::Compositor::shared();
        const auto image = compositor.screenImage();
        const double scale = compositor.scale();
        // The middle of the page's area, below its text.
        const gfx::Rect area = pageFrame.isEmpty() ? ui::Screen::mainScreen().bounds() : pageFrame;
        const double x = area.x + area.width / 2;
        const double y = area.y + area.height * 3 / 4;
        return image &&
               near(image->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale)), kPageColour);
    }

    std::string freshPageURL() { return pageURL + "?visit=" + std::to_string(++visits); }

    // Waits for the frame that shows the page, started by `start`; the real time it took goes to
    // `samples`.
    template <typename Start> bool watch(Start&& start, std::vector<double>* samples) {
        auto& compositor = ui::Compositor::shared();
        const auto framesBefore = compositor.framesRendered();
        watching = true;
        shown = false;
        startedAt = core::RunLoop::main().now();
        const gint64 began = g_get_monotonic_time();
        start();
        const bool ok = core::RunLoop::main().runUntil([&] { return shown; }, 20);
        watching = false;
        framesWhileWaiting += compositor.framesRendered() - framesBefore;
        if (ok && samples)
            samples->push_back(static_cast<double>(g_get_monotonic_time() - began) / 1000);
        return ok;
    }

    // The click answer, naming a fresh address of the page, dispatched from the banner.
    bool land(std::vector<double>* samples = nullptr) {
        handlers = PennantClickHandlers::create();
        const auto fresh =
            answer.with(core::String::fromUtf8Lossy("redirect_url"), core::Value::fromUtf8(freshPageURL()));
        return watch([&] { handlers->dispatch(*ad, fresh, banner.get()); }, samples);
    }
    // Done, the closing, and the web view's grace after it; then the previous landing is let go.
    void closeLanding() {
        auto& loop = core::RunLoop::main();
        if (const auto& browser = handlers->browser())
            browser->dismissModal();
        for (int i = 0; i < 4; ++i) {
            loop.advance(kFrameStep);
            loop.runUntilIdle(5);
        }
        loop.advance(PennantBrowserController::kWebViewGraceSeconds + 1);
        handlers.reset();
        settle();
    }

    bool loadBare(std::vector<double>* samples = nullptr) {
        const web::URLRequest request{*core::Url::parse(freshPageURL())};
        return watch(
            [&] {
                bare = web::WebView::create(pageFrame);
                appWindow->addSubview(bare);
                bare->loadRequest(request);
            },
            samples);
    }
    void closeBare() {
        if (bare) {
            bare->removeFromSuperview();
            bare.reset();
        }
        settle();
    }

    // Lets the engine and the loop quieten, then checks the page is off the screen.
    void settle() {
        auto& loop = core::RunLoop::main();
        loop.runUntilIdle(5);
        loop.runFor(0.05);
        ui::Compositor::shared().renderFrame();
        if (pageOnScreen())
            fail("the page stayed on screen after it was closed");
    }
};

// Made on first use and kept to the end of the process, as the engine is.
World* theWorld = nullptr;

World& world() {
    if (!theWorld)
        theWorld = new World();
    return *theWorld;
}

void BM_ClickAnswerToLandingFirstPaint(benchmark::State& state) {
    auto& w = world();
    w.framesWhileWaiting = 0;
    int missing = 0;
    for (auto _ : state) {
        missing += !w.land(&w.landings);
        state.PauseTiming();
        w.closeLanding();
        state.ResumeTiming();
    }
    if (missing)
        state.SkipWithError("the landing page did not show");
    state.counters["frames_per_load"] =
        static_cast<double>(w.framesWhileWaiting) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClickAnswerToLandingFirstPaint)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The same page in a bare web view where the browser shows it, without the landing screen.
void BM_BareWebViewFirstPaint(benchmark::State& state) {
    auto& w = world();
    w.framesWhileWaiting = 0;
    int missing = 0;
    for (auto _ : state) {
        missing += !w.loadBare(&w.bareLoads);
        state.PauseTiming();
        w.closeBare();
        state.ResumeTiming();
    }
    if (missing)
        state.SkipWithError("the page did not show");
    state.counters["frames_per_load"] =
        static_cast<double>(w.framesWhileWaiting) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareWebViewFirstPaint)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (theWorld && !theWorld->landings.empty() && !theWorld->bareLoads.empty()) {
        const World& w = *theWorld;
        const double aim = 50;
        const double ours = median(w.landings);
        const double bare = median(w.bareLoads);
        const double added = ours - bare;
        std::printf(
            "median of %zu / %zu loads: click answer to the landing page's first frame %.1f ms, bare web "
            "view %.1f ms: the landing "
            "adds %.1f ms, %.2fx (aim: adds under %.0f ms, %s; opening animations on a manual clock, "
            "their durations not counted)\n",
            w.landings.size(), w.bareLoads.size(), ours, bare, added, ours / bare, aim,
            added < aim ? "held" : "MISSED");
    }
    if (theWorld) {
        std::error_code error;
        std::filesystem::remove_all(theWorld->root, error);
    }
    benchmark::Shutdown();
    return 0;
}
