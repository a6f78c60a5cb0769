// Time from a key typed into the search screen's bar to the first frame that shows the
// suggestion rows, against the reference ad network on loopback, next to the same suggestion
// request made by a bare libsoup client in the same run. The screen is the real one, presented
// for the catalog's search ad; a frame is drawn as soon as the compositor asks for one, as a front
// end does at its next display refresh. Prints both times, the difference and whether it stays
// under one frame (1/60 s), from the medians when run with --benchmark_repetitions.
#include "ads/click/PennantModalViewController.h"
#include "ads/click/PennantSearchViewController.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantAdDelegate.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/public/PennantDelegate.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/SearchBar.h"
#include "platform/controls/TableView.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "server/AdServer.h"

#include "bench/ads/BenchAdSupport.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// The server with a catalog of the one search ad, its ad loaded and its search screen up with
// the keyboard, for the whole run.
struct World {
    std::string root;
    std::shared_ptr<PennantEnvironment> environment;
    std::unique_ptr<adserver::AdServer> server;
    std::shared_ptr<bench_ads::Host> host = std::make_shared<bench_ads::Host>();
    std::shared_ptr<bench_ads::Controller> controller = std::make_shared<bench_ads::Controller>();
    std::shared_ptr<PennantAd> ad;
    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<PennantSearchViewController> screen;
    std::string suggestionURL; // for one letter
    bool rowsWanted = false;
    bool rowsShown = false;
    std::uint64_t framesWhileWaiting = 0;

    World() {
        namespace fs = std::filesystem;
        root = bench_ads::makeTemporaryRoot("suggestion-bench");
        const fs::path catalog = fs::path(root) / "catalog";
        bench_ads::makeCatalog(catalog, {{"ads/search.json", ""}});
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
        if (controller->loaded != 1 || !ad->suggestionUrl()) {
            std::fprintf(stderr, "suggestion_bench: the search ad did not load\n");
            std::exit(1);
        }
        suggestionURL = *ad->suggestionUrl() + "&query=b";

        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        ui::Keyboard::shared().reset();
        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        auto banner = ui::View::create({0, 432, 320, 48});
        appWindow->addSubview(banner);
        appWindow->makeKeyAndVisible();
        // The move to the top and the fade in: on a clock of their own, at once.
        loop.useManualClock();
        screen = PennantSearchViewController::create();
        screen->setSearchBarHeight(48);
        screen->setTileImage(ad->userImage());
        screen->setTintColor(ad->backgroundColor());
        screen->setPlaceholderText(ad->searchPlaceholder());
        screen->presentFromView(banner, ad);
        for (int i = 0; i < 10; ++i) {
            loop.advance(0.5);
            loop.runUntilIdle();
        }
        loop.useRealClock();
        if (PennantModalViewController::onScreenModalViewController() != screen) {
            std::fprintf(stderr, "suggestion_bench: the search screen did not come up\n");
            std::exit(1);
        }
        // The front end: a frame as soon as one is wanted; the first with the rows ends a step.
        ui::Compositor::shared().setFrameRequestHandler([this] {
            core::RunLoop::main().post([this] {
                ui::Compositor::shared().renderFrame();
                const auto& table = screen->suggestionTable();
                if (rowsWanted && table && !table->isHidden() && table->numberOfRows() > 0)
                    rowsShown = true;
            });
        });
        ui::Compositor::shared().renderFrame();
    }
    ~World() { std::filesystem::remove_all(root); }

    // One key typed into the empty bar, until its rows are on screen; then the bar is emptied.
    bool typeAndWaitForRows() {
        auto& loop = core::RunLoop::main();
        auto& compositor = ui::Compositor::shared();
        const auto framesBefore = compositor.framesRendered();
        rowsWanted = true;
        rowsShown = false;
        ui::Application::shared().typeText("b");
        const bool shown = loop.runUntil([&] { return rowsShown; }, 10);
        rowsWanted = false;
        framesWhileWaiting += compositor.framesRendered() - framesBefore;
        return shown;
    }
    void clear() {
        ui::Application::shared().typeText("\b");
        core::RunLoop::main().runUntil([&] { return screen->activeSuggestionDownloads().empty(); }, 10);
        core::RunLoop::main().runUntilIdle();
    }
};

World& world() {
    static World* w = new World();
    return *w;
}

void BM_KeyToSuggestionRowsOnScreen(benchmark::State& state) {
    auto& w = world();
    w.framesWhileWaiting = 0;
    int missing = 0;
    for (auto _ : state) {
        missing += !w.typeAndWaitForRows();
        state.PauseTiming();
        w.clear();
        state.ResumeTiming();
    }
    if (missing)
        state.SkipWithError("the rows did not show");
    // The key's own frame (the letter in the bar) and the rows' frame.
    state.counters["frames_per_key"] =
        static_cast<double>(w.framesWhileWaiting) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyToSuggestionRowsOnScreen)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same suggestion request, by a bare client on one session, read whole.
void BM_BareLibsoupSuggestionRequest(benchmark::State& state) {
    auto& w = world();
    SoupSession* session = soup_session_new();
    std::size_t size = 0;
    for (auto _ : state) {
        SoupMessage* message = soup_message_new("GET", w.suggestionURL.c_str());
        struct Result {
            GBytes* body = nullptr;
            bool done = false;
        } result;
        soup_session_send_and_read_async(
            session, message, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* async, gpointer data) {
                auto* r = static_cast<Result*>(data);
                r->body = soup_session_send_and_read_finish(SOUP_SESSION(source), async, nullptr);
                r->done = true;
            },
            &result);
        while (!result.done)
            g_main_context_iteration(nullptr, TRUE);
        size = result.body ? g_bytes_get_size(result.body) : 0;
        if (result.body)
            g_bytes_unref(result.body);
        g_object_unref(message);
    }
    g_object_unref(session);
    if (size == 0)
        state.SkipWithError("no suggestions came back");
}
BENCHMARK(BM_BareLibsoupSuggestionRequest)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's real time per iteration: the median when run with repetitions,
// otherwise the single run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    times[name] = run.GetAdjustedRealTime();
            } else if (!times.contains(name)) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times; // microseconds
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_KeyToSuggestionRowsOnScreen");
    const auto bare = reporter.times.find("BM_BareLibsoupSuggestionRequest");
    if (ours != reporter.times.end() && bare != reporter.times.end()) {
        const double frame = 1e6 / 60;
        const double beyond = ours->second - bare->second;
        std::printf("key to rows on screen %.0f us, bare request %.0f us, beyond the server's answer %.0f us "
                    "(aim: under one frame, %.0f us, %s)\n",
                    ours->second, bare->second, beyond, frame, beyond < frame ? "held" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
