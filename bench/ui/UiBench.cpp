// Compositing cost of the soundboard screen and of a coasting scroll view, and launch time to the
// first frame.
#include "platform/animation/Animator.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/controls/Button.h"
#include "platform/controls/Label.h"
#include "platform/controls/ScrollView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A window like the soundboard's: sixteen gradient buttons with titles on a dark background.
struct Board {
    // 320 x 480, the screen size that the benchmarks composite.
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    // Kept so that the benchmarks can change a button after the board is built.
    std::vector<std::shared_ptr<ui::Button>> buttons;
    // The order matters. The main loop moves to a manual clock, so only loop.advance in the
    // benchmarks moves time. The application is reset before the subviews are added. The
    // compositor is reset after the window is shown, then draws one frame, so that each
    // benchmark's loop starts from a screen that is already drawn.
    Board() {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        window->setBackgroundColor(gfx::Color::rgba(0.12, 0.13, 0.19));
        for (int i = 0; i < 16; ++i) {
            auto b = ui::Button::create({10 + (i % 4) * 77.0, 10 + (i / 4) * 117.0, 69, 109});
            b->setTitle("Clip " + std::to_string(i));
            b->setFaceColors(gfx::Color::rgba(1, 0.54, 0.4), gfx::Color::rgba(0.9, 0.29, 0.1));
            b->setCornerRadius(14);
            window->addSubview(b);
            buttons.push_back(b);
        }
        window->makeKeyAndVisible();
        ui::Compositor::shared().reset();
        ui::Compositor::shared().renderFrame();
    }
    // Resets the application so that the next benchmark's Board starts from an empty state.
    ~Board() { ui::Application::shared().reset(); }
};

// Toggling the highlight on every iteration gives every timed frame one changed button to draw:
// index 5, second row, second column.
void BM_FrameWhenOneButtonHighlights(benchmark::State& state) {
    Board board;
    auto& compositor = ui::Compositor::shared();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        board.buttons[5]->setHighlighted(on);
        benchmark::DoNotOptimize(compositor.renderFrame());
    }
}
BENCHMARK(BM_FrameWhenOneButtonHighlights)->Unit(benchmark::kMicrosecond);

// Times renderFrame with nothing changed. The frames_drawn counter takes the difference of
// framesRendered to show how many of those calls actually drew.
void BM_FrameWhenNothingChanges(benchmark::State& state) {
    Board board;
    auto& compositor = ui::Compositor::shared();
    auto before = compositor.framesRendered();
    for (auto _ : state)
        benchmark::DoNotOptimize(compositor.renderFrame());
    state.counters["frames_drawn"] = double(compositor.framesRendered() - before);
}
BENCHMARK(BM_FrameWhenNothingChanges)->Unit(benchmark::kNanosecond);

// invalidateAll forces a full repaint on every iteration, which is the baseline for the flip ratio
// printed by main.
void BM_FullScreenFrame(benchmark::State& state) {
    Board board;
    auto& compositor = ui::Compositor::shared();
    for (auto _ : state) {
        compositor.invalidateAll();
        benchmark::DoNotOptimize(compositor.renderFrame());
    }
}
BENCHMARK(BM_FullScreenFrame)->Unit(benchmark::kMicrosecond);

// Only the frame 0.3 s into the 0.7 s flip is timed. Setup and clock advances run with timing
// paused. The further 0.5 s brings the total to 0.8 s, past the transition's end, before the next
// iteration starts a new flip.
void BM_FrameDuringFlip(benchmark::State& state) {
    Board board;
    auto& compositor = ui::Compositor::shared();
    // A 48 px black strip across the top of the window, the view that turns over.
    auto banner = ui::View::create({0, 0, 320, 48});
    banner->setBackgroundColor(gfx::Color::black());
    board.window->addSubview(banner);
    auto& loop = core::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        ui::ViewAnimation::beginAnimations("flip");
        ui::ViewAnimation::setAnimationDuration(0.7);
        ui::ViewAnimation::setAnimationTransition(ui::ViewAnimation::Transition::FlipFromRight, banner, true);
        ui::ViewAnimation::commitAnimations();
        loop.advance(0.3);
        state.ResumeTiming();
        compositor.invalidateAll();
        benchmark::DoNotOptimize(compositor.renderFrame());
        state.PauseTiming();
        loop.advance(0.5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameDuringFlip)->Unit(benchmark::kMicrosecond);

// The click pulse of a banner's action icon, a 0.5 s keyframe animation of its transform.
void BM_FrameDuringPulse(benchmark::State& state) {
    Board board;
    auto& compositor = ui::Compositor::shared();
    auto banner = ui::View::create({0, 432, 320, 48});
    banner->setBackgroundColor(gfx::Color::gray(0.4));
    auto icon = ui::View::create({288, 442, 28, 28});
    icon->setBackgroundColor(gfx::Color::blue());
    board.window->addSubview(banner);
    board.window->addSubview(icon);
    auto& loop = core::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        auto pulse = anim::KeyframeAnimation::create("transform");
        // Scales up to 1.4, then down to 0.001 rather than zero.
        pulse->setValues({anim::Transform3D::identity(), anim::Transform3D::makeScale(1.4, 1.4, 1),
                          anim::Transform3D::makeScale(0.001, 0.001, 1)});
        pulse->setKeyTimes({0, 0.4, 1});
        pulse->setDuration(0.5);
        icon->layer().addAnimation(pulse, "pulse");
        loop.advance(0.2);
        state.ResumeTiming();
        compositor.invalidateAll();
        benchmark::DoNotOptimize(compositor.renderFrame());
        state.PauseTiming();
        loop.advance(0.4);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameDuringPulse)->Unit(benchmark::kMicrosecond);

// What the scroll benchmark measured, printed with its aims at the end.
struct ScrollFindings {
    // Summed over every run of the scroll benchmark, then divided by frames for the milliseconds
    // per frame printed by main.
    double frameSeconds = 0;
    long frames = 0;
    // Stays -1 until the scroll benchmark reaches its at-rest check.
    double framesAtRest = -1;
    double requestsAtRest = -1;
    // Timers scheduled at rest minus the idle baseline taken before the first fling.
    double timersAtRest = -1;
} scrollFindings;

// A full-screen list of 48 rows flung upwards: each frame repaints the moving content.
void BM_FrameWhileScrollViewDecelerates(benchmark::State& state) {
    Board board;
    auto& compositor = ui::Compositor::shared();
    auto& loop = core::RunLoop::main();
    auto& app = ui::Application::shared();
    long requests = 0;
    // Counts the compositor's frame requests, so that requests made while at rest can be reported.
    compositor.setFrameRequestHandler([&] { ++requests; });
    auto scroll = ui::ScrollView::create({0, 0, 320, 480});
    scroll->setBackgroundColor(gfx::Color::white());
    // Tall enough for 48 rows at a 100 px pitch. Each row is 99 high, leaving a 1 px gap.
    scroll->setContentSize({320, 48 * 100});
    for (int i = 0; i < 48; ++i) {
        auto row = ui::View::create({0, i * 100.0, 320, 99});
        row->setBackgroundColor(i % 2 ? gfx::Color::rgba(0.93, 0.95, 1) : gfx::Color::white());
        auto title = ui::Label::create({12, 10, 296, 30});
        title->setText("Row " + std::to_string(i) + ": a sound to play");
        auto detail = ui::Label::create({12, 50, 296, 40});
        detail->setFont(gfx::Font::systemFont(13));
        detail->setNumberOfLines(2);
        detail->setText("Two lines of smaller text under each title, wrapped at the width of the row.");
        row->addSubview(title);
        row->addSubview(detail);
        scroll->addSubview(row);
    }
    board.window->addSubview(scroll);
    // Resets the offset to the top, drags 200 px upwards in two moves 16 ms apart, lifts at once
    // and draws.
    auto fling = [&] {
        scroll->setContentOffset({0, 0});
        app.touchDown({160, 400});
        loop.advance(0.016);
        app.touchMove({160, 300});
        loop.advance(0.016);
        app.touchMove({160, 200});
        app.touchUp({160, 200});
        compositor.renderFrame();
    };
    // Lets time pass and draws first, so that the timer baseline is taken with nothing moving.
    loop.advance(0.1);
    compositor.renderFrame();
    const std::size_t idleTimers = loop.scheduledTimerCount();
    fling();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Flings again when the coasting has ended, so that every timed frame repaints moving
        // content.
        if (!scroll->isDecelerating())
            fling();
        loop.advance(1.0 / 60);
        state.ResumeTiming();
        // The frame's own duration is summed on the steady clock, separately from the benchmark's
        // timing, for the per-frame figure printed by main.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(compositor.renderFrame());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    scrollFindings.frameSeconds += seconds;
    scrollFindings.frames += long(state.iterations());

    // Come to rest, then let five seconds pass: nothing may be drawn, asked for or scheduled.
    for (int i = 0; i < 600 && scroll->isDecelerating(); ++i)
        loop.advance(1.0 / 60);
    // After at most 600 steps of 1/60 s (10 s), a further 0.1 s and one frame settle the final
    // position before counting starts.
    loop.advance(0.1);
    compositor.renderFrame();
    const auto framesBefore = compositor.framesRendered();
    requests = 0;
    loop.advance(5);
    compositor.renderFrame();
    scrollFindings.framesAtRest = double(compositor.framesRendered() - framesBefore);
    scrollFindings.requestsAtRest = double(requests);
    // A positive value means timers were still scheduled after the view came to rest.
    scrollFindings.timersAtRest = double(loop.scheduledTimerCount()) - double(idleTimers);
    state.counters["frames_at_rest"] = scrollFindings.framesAtRest;
    state.counters["timers_at_rest"] = scrollFindings.timersAtRest;
    // The handler captures the local requests by reference, so it must be cleared before this
    // function returns.
    compositor.setFrameRequestHandler(nullptr);
}
BENCHMARK(BM_FrameWhileScrollViewDecelerates)->Unit(benchmark::kMicrosecond);

#ifdef PELMO_EXECUTABLE
// Process start to the first screenshot, headless (includes loading the sixteen clips).
void BM_LaunchToFirstFrame(benchmark::State& state) {
    // A temporary folder holds a script that takes one screenshot and quits.
    gchar* dir = g_dir_make_tmp("pelmo-bench-XXXXXX", nullptr);
    std::string script = std::string(dir) + "/s.txt";
    std::string shot = std::string(dir) + "/first.png";
    std::string text = "screenshot " + shot + "\nquit\n";
    g_file_set_contents(script.c_str(), text.c_str(), -1, nullptr);
    std::string container = std::string(dir) + "/container";
    // g_spawn_sync waits for the program to end, so each iteration times the whole run, including
    // quitting. Its standard output is discarded.
    for (auto _ : state) {
        const gchar* argv[] = {PELMO_EXECUTABLE, "--headless", "--script", script.c_str(), "--container",
                               container.c_str(), "--resources", PELMO_RESOURCES_DIR, nullptr};
        gint status = 0;
        g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                     nullptr, nullptr, &status, nullptr);
    }
    // Removes the folder with rm -rf, found on the PATH.
    gchar* rm[] = {const_cast<gchar*>("rm"), const_cast<gchar*>("-rf"), dir, nullptr};
    g_spawn_sync(nullptr, rm, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_free(dir);
}
// Fixed at ten iterations, since each one starts a whole process.
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

// Prints as usual and keeps each benchmark's time per frame (its median when repeated) for the
// comparison printed at the end.
class FrameTimes : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Converts to seconds by dividing by the unit's multiplier. For example, 250 in
            // microseconds becomes 250 / 1e6 = 0.00025 s.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto& entry = m_times[run.run_name.function_name];
            // Aggregates other than the median, such as the mean or standard deviation, are
            // ignored.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    entry.median = seconds;
            } else {
                entry.samples.push_back(seconds);
            }
        }
    }
    // Seconds per frame, or nothing when the benchmark did not run.
    std::optional<double> time(const std::string& name) const {
        // Prefers the median aggregate. Otherwise it uses the middle sample, the upper one when
        // the count is even: four samples give index 2.
        auto it = m_times.find(name);
        if (it == m_times.end())
            return std::nullopt;
        if (it->second.median)
            return it->second.median;
        // A copy, so that sorting leaves the stored order as it is.
        auto samples = it->second.samples;
        if (samples.empty())
            return std::nullopt;
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }

private:
    struct Times {
        std::optional<double> median;
        std::vector<double> samples;
    };
    std::map<std::string, Times> m_times;
};

} // namespace

int main(int argc, char** argv) {
    // Set before any benchmark runs, so both the in-process audio and any spawned program use the
    // dummy driver.
    setenv("PELMO_AUDIO_DRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    // Colour only when the output is a terminal.
    FrameTimes reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                              : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed only when the scroll benchmark ran at least one frame. Total seconds times 1000 over
    // frames gives milliseconds per frame.
    if (scrollFindings.frames > 0)
        std::printf(
            "scroll view coasting at 320 x 480: %.3f ms per frame (aim: <= 2 ms); at rest: %g frames, "
            "%g frame requests, %g timers (aim: 0)\n",
            1000 * scrollFindings.frameSeconds / double(scrollFindings.frames), scrollFindings.framesAtRest,
            scrollFindings.requestsAtRest, scrollFindings.timersAtRest);
    benchmark::Shutdown();
    // A frame of the banner turning over, against a frame that repaints the whole screen.
    auto flip = reporter.time("BM_FrameDuringFlip"), full = reporter.time("BM_FullScreenFrame");
    // Printed only when both benchmarks ran and the full-screen time is positive, so the division
    // never divides by zero.
    if (flip && full && *full > 0)
        std::printf("flip frame / full-screen frame: %.2fx (aim <= 1.5x)\n", *flip / *full);
    return 0;
}
