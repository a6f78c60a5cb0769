// A landing page in a web view: the cost of a composited frame with the page on screen, the frames
// and CPU an idle page costs (the engine's own processes counted), and what closing it gives back.
// Needs a display (run under xvfb-run).
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A landing page like an ad's: a heading, some text, a coloured button; nothing moves.
const char kLandingPage[] =
    "data:text/html,%3Cbody%20style=%22margin:0;font-family:sans-serif;background:%23f4f4f8%22%3E"
    "%3Ch1%20style=%22background:%23246;color:white;padding:20px%22%3EA%20landing%20page%3C/h1%3E"
    "%3Cp%20style=%22padding:0%2010px%22%3ESome%20words%20about%20the%20offer,%20long%20enough%20to%20wrap"
    "%20over%20a%20few%20lines%20of%20the%20narrow%20screen.%3C/p%3E"
    "%3Ca%20href=%22%23%22%20style=%22display:block;margin:20px;padding:14px;background:%23e60;color:white%22"
    "%3EGet%20it%3C/a%3E%3C/body%3E";

// Collects the outcome of one page load as two flags; open() polls them through runUntil, and
// either flag ends its wait.
class Landing : public web::WebViewDelegate {
public:
    void webViewDidFinishLoad(web::WebView&) override { finished = true; }
    // Reports the engine's error code and description on stderr, then sets failed so open() stops
    // waiting instead of running to its limit of 30.
    void webViewDidFailLoadWithError(web::WebView&, const web::WebError& error) override {
        std::fprintf(stderr, "web bench: the page failed to load (%d %s)\n", error.code,
                     error.description.c_str());
        failed = true;
    }
    bool finished = false;
    bool failed = false;
};

// One 320 x 480 window on screen for a benchmark to put the landing page in. The window member is
// made before the constructor body runs. The application and compositor are reset around it, so
// each benchmark starts from fresh shared state. The destructor closes any open view and resets
// the application again.
struct Screen {
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<web::WebView> view;
    std::shared_ptr<Landing> landing = std::make_shared<Landing>();

    Screen() {
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        window->makeKeyAndVisible();
        // The compositor is reset last, after the window is key and visible.
        ui::Compositor::shared().reset();
    }
    // close() comes first, so the view leaves the window before the application is reset.
    ~Screen() {
        close();
        ui::Application::shared().reset();
    }
    // Opens the landing page full screen; false when it cannot be shown.
    bool open() {
        // Each call makes a new view and a new Landing, so flags left by an earlier load never end
        // this wait early.
        view = web::WebView::create({0, 0, 320, 480});
        landing = std::make_shared<Landing>();
        view->setDelegate(landing);
        window->addSubview(view);
        view->loadRequest({*core::Url::parse(kLandingPage)});
        core::RunLoop::main().runUntil([&] { return landing->finished || landing->failed; }, 30);
        // Let the first paint arrive.
        settle(0.5);
        // Only a finished load counts: a failed load, or a wait that ran out, gives false.
        return landing->finished;
    }
    void close() {
        // Closing twice, or closing before any open, does nothing.
        if (!view)
            return;
        // The view is detached from the window before this Screen drops its own reference.
        view->removeFromSuperview();
        view.reset();
    }
    // Runs the loop for `seconds`, rendering a frame whenever one is asked for, as a front end
    // does; the frames rendered.
    static std::uint64_t settle(double seconds) {
        // The handler does not render inside the request: it posts renderFrame to the main loop,
        // so frames are drawn as the loop turns. The handler is cleared at the end, so requests
        // outside a settle are not rendered. For example, 40 frames before and 43 after gives 3.
        auto& compositor = ui::Compositor::shared();
        compositor.setFrameRequestHandler(
            [] { core::RunLoop::main().post([] { ui::Compositor::shared().renderFrame(); }); });
        // Damage already pending is rendered before the count is taken, so it is not counted as a
        // frame of the settle.
        if (compositor.hasDamage())
            compositor.renderFrame();
        const auto before = compositor.framesRendered();
        core::RunLoop::main().runFor(seconds);
        compositor.setFrameRequestHandler({});
        return compositor.framesRendered() - before;
    }
};

// This process and every process it started, the engine's own among them.
std::vector<int> processTree() {
    // A breadth-first walk from this process. The vector grows while it is walked, so it is
    // indexed rather than iterated. Each entry scans all of /proc for processes whose parent is
    // that entry.
    std::vector<int> tree{static_cast<int>(getpid())};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const auto name = entry.path().filename().string();
            // Only the numeric entries of /proc are processes.
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The command name sits in parentheses and may itself hold spaces or ')', so the last
            // ')' ends it. A process that has exited leaves an empty line and is skipped.
            const auto close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            // Skips ") ". For "412 (web proc) S 400 ...", rest reads state 'S' and parent 400.
            std::istringstream rest(line.substr(close + 2));
            char state;
            int parent = 0;
            rest >> state >> parent;
            if (parent == tree[i])
                tree.push_back(std::stoi(name));
        }
    }
    return tree;
}

struct Usage {
    double cpuSeconds = 0;
    double residentMiB = 0;       // this process
    double engineResidentMiB = 0; // the processes it started
};

// Sums CPU time over the whole process tree. Resident memory is split between this process and
// every other process in the tree.
Usage usage() {
    Usage total;
    const auto self = getpid();
    for (int pid : processTree()) {
        const auto dir = std::filesystem::path("/proc") / std::to_string(pid);
        std::ifstream stat(dir / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        if (fields.size() > 12)
            total.cpuSeconds += (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
        std::ifstream statm(dir / "statm");
        double size = 0, resident = 0;
        // statm begins with total size and resident size, both counted in pages.
        statm >> size >> resident;
        // For example, 2560 resident pages of 4096 bytes give 10 MiB.
        const double mib = resident * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
        (pid == self ? total.residentMiB : total.engineResidentMiB) += mib;
    }
    return total;
}

// Filled in by the benchmarks and read by main. Each entry stays empty unless its benchmark ran,
// so main prints only what was measured.
struct Findings {
    std::optional<double> frameMs;
    std::optional<std::uint64_t> idleFrames;
    std::optional<double> idleCpuPercent;
    std::optional<double> baselineCpuPercent;
    std::optional<double> closedCpuPercent;
    std::optional<Usage> before, open, after;
} findings;

// CPU seconds the tree used during a settle, over the seconds asked for. For example, 0.05 s over
// 5 s gives 1 %.
double cpuPercentOver(double seconds) {
    const auto start = usage();
    Screen::settle(seconds);
    return (usage().cpuSeconds - start.cpuSeconds) / seconds * 100;
}

// Each iteration marks the view for display and then composites, so the time includes taking the
// page's picture again. DoNotOptimize keeps the result of renderFrame.
void BM_FrameWithWebViewOnScreen(benchmark::State& state) {
    Screen screen;
    if (!screen.open()) {
        state.SkipWithError("the page did not load (is there a display?)");
        return;
    }
    auto& compositor = ui::Compositor::shared();
    for (auto _ : state) {
        // As when the page repaints: the view's picture is taken again and composited.
        screen.view->setNeedsDisplay();
        benchmark::DoNotOptimize(compositor.renderFrame());
    }
}
BENCHMARK(BM_FrameWithWebViewOnScreen)->Unit(benchmark::kMicrosecond);

// Runs once. The page is opened and closed to start the engine, and a baseline is taken with no
// page open. The page is then opened again for frames and CPU, and closed again for what is given
// back. Each step settles before it measures.
void BM_IdleLandingPage(benchmark::State& state) {
    for (auto _ : state) {
        Screen screen;
        // Warm: the engine is started once per process, and that is not the landing's cost.
        if (!screen.open()) {
            state.SkipWithError("the page did not load (is there a display?)");
            return;
        }
        screen.close();
        Screen::settle(2);
        findings.baselineCpuPercent = cpuPercentOver(5);
        findings.before = usage();

        // The result of this second open is not checked.
        screen.open();
        // One second passes before the 5 s count, so frames from the page's first paint fall
        // outside it.
        Screen::settle(1);
        findings.idleFrames = Screen::settle(5);
        findings.idleCpuPercent = cpuPercentOver(5);
        findings.open = usage();

        screen.close();
        Screen::settle(3);
        findings.closedCpuPercent = cpuPercentOver(5);
        findings.after = usage();
    }
    // The counters read 0 when a finding was never set.
    state.counters["idle_frames"] = static_cast<double>(findings.idleFrames.value_or(0));
    state.counters["idle_cpu_percent"] = findings.idleCpuPercent.value_or(0);
}
BENCHMARK(BM_IdleLandingPage)->Iterations(1)->Unit(benchmark::kSecond);

class FrameReporter : public benchmark::ConsoleReporter {
public:
    // The frame benchmark is set to microseconds, so dividing by 1000 gives ms: 2500 µs gives 2.5
    // ms. Runs that errored are left out, and every run still reaches the console output.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.benchmark_name() == "BM_FrameWithWebViewOnScreen" && !run.error_occurred)
                findings.frameMs = run.GetAdjustedRealTime() / 1000;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // The process id makes the container folder unique to this run.
    const auto container =
        std::filesystem::temp_directory_path() / ("pelmo-web-bench-" + std::to_string(getpid()));
    core::Container::setRoot(container.string());
    core::RunLoop::main().useManualClock(1000);
    benchmark::Initialize(&argc, argv);
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Each summary line is printed only when all the findings it uses exist.
    if (findings.frameMs)
        std::printf("composited frame with a web view at 320 x 480: %.2f ms (aim: <= 4 ms)\n",
                    *findings.frameMs);
    if (findings.idleFrames)
        std::printf("frames while the page is idle, over 5 s: %llu (aim: 0)\n",
                    static_cast<unsigned long long>(*findings.idleFrames));
    if (findings.idleCpuPercent && findings.baselineCpuPercent && findings.closedCpuPercent)
        std::printf("CPU, engine processes counted: %.2f %% with the idle landing page open (aim: < 1 %%); "
                    "%.2f %% before it opened, %.2f %% after it closed (aim: the same)\n",
                    *findings.idleCpuPercent, *findings.baselineCpuPercent, *findings.closedCpuPercent);
    if (findings.before && findings.open && findings.after)
        std::printf("memory (app / engine processes): %.1f / %.1f MiB before, %.1f / %.1f MiB open, "
                    "%.1f / %.1f MiB after closing; app growth %.1f MiB (aim: a few MiB)\n",
                    findings.before->residentMiB, findings.before->engineResidentMiB,
                    findings.open->residentMiB, findings.open->engineResidentMiB, findings.after->residentMiB,
                    findings.after->engineResidentMiB,
                    findings.after->residentMiB - findings.before->residentMiB);
    std::error_code error;
    // The error_code overload reports a failed removal in error instead of throwing.
    std::filesystem::remove_all(container, error);
    return 0;
}
