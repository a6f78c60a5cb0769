// Launch to the first headless frame: the pelmo executable started headless with a scenario that
// takes a screenshot and quits, next to a bare Cairo + Pango program that draws the same sixteen
// buttons and writes a PNG (bench/launch/BareLaunch.cpp), each timed in the same run from spawn to
// the moment its picture is complete on disk. Prints the ratio of the two, from the medians of the runs, next
// to its aim.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double kAim = 1.5;

struct Scratch {
    std::string root;
    Scratch() {
        gchar* made = g_dir_make_tmp("launch-bench-XXXXXX", nullptr);
        root = made;
        g_free(made);
        std::ofstream(root + "/shot.txt") << "screenshot " << root << "/pelmo.png\nquit\n";
    }
    ~Scratch() { std::filesystem::remove_all(root); }
};

Scratch& scratch() {
    static Scratch* s = new Scratch();
    return *s;
}

// Starts the program and waits until `picture` is complete in the scratch folder (written in
// place and closed, or renamed into place), which ends the timed part; then waits, untimed, for the
// program to end. False when it could not start, did not make the picture or did not exit with 0.
bool runUntilPicture(benchmark::State& state, const std::vector<std::string>& args,
                     const std::string& picture) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, scratch().root.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        if (watch >= 0)
            close(watch);
        return false;
    }
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        close(watch);
        return false;
    }
    bool seen = false;
    alignas(inotify_event) char buffer[4096];
    while (!seen) {
        pollfd fd{watch, POLLIN, 0};
        // A program that ends without the picture must not hang the benchmark.
        if (poll(&fd, 1, 100) == 0) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                close(watch);
                return false;
            }
            continue;
        }
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; n > 0 && at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len && picture == event->name)
                seen = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    state.PauseTiming();
    close(watch);
    int status = 0;
    const bool exited = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::filesystem::remove(scratch().root + "/" + picture);
    state.ResumeTiming();
    return exited;
}

void measure(benchmark::State& state, const std::vector<std::string>& args, const std::string& picture) {
    for (auto _ : state) {
        if (!runUntilPicture(state, args, picture)) {
            state.SkipWithError(("'" + args[0] + "' failed").c_str());
            return;
        }
    }
}

void BM_PelmoFirstHeadlessFrame(benchmark::State& state) {
    const std::string& root = scratch().root;
    // No sound device (a benchmark machine may have none), and an ad server that refuses at once.
    setenv("PELMO_AUDIO_DRIVER", "dummy", 1);
    measure(state,
            {PELMO_EXECUTABLE, "--headless", "--script", root + "/shot.txt", "--container",
             root + "/container", "--resources", PELMO_RESOURCES_DIR, "--ad-server", "http://127.0.0.1:9"},
            "pelmo.png");
}
BENCHMARK(BM_PelmoFirstHeadlessFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareCairoPango(benchmark::State& state) {
    measure(state, {BARE_LAUNCH_EXECUTABLE, scratch().root + "/bare.png"}, "bare.png");
}
BENCHMARK(BM_BareCairoPango)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps every run's time per benchmark, to print the ratio of the medians after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions the median comes as an aggregate, and the repetitions themselves
            // may not be reported at all.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the named benchmark's runs; 0 when it did not run.
    double medianOf(const std::string& name) const {
        if (auto found = medians.find(name); found != medians.end())
            return found->second;
        auto found = times.find(name);
        return found == times.end() || found->second.empty() ? 0 : median(found->second);
    }
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.medianOf("BM_PelmoFirstHeadlessFrame");
    const double bare = reporter.medianOf("BM_BareCairoPango");
    if (ours > 0 && bare > 0) {
        const double ratio = ours / bare;
        std::printf("launch to first headless frame / bare Cairo+Pango: %.2fx (aim: at most %.2fx) %s\n",
                    ratio, kAim, ratio <= kAim ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}
