// Time from request() to adDidLoad for a text ad against the reference ad network on loopback,
// with a warm image cache (so the ad fetches its answer and its picture), next to the same two
// HTTP requests made by a bare libsoup client in the same run. Prints the ratio at the end, from
// the medians when run with --benchmark_repetitions.
//
// Then a soak: a banner refreshed 1000 times, a minute apart in virtual time, with the resident
// memory after the first refresh and after the last (BM_BannerRefreshSoak; it runs once).
#include "ads/core/PennantAd.h"
#include "ads/core/PennantAdDelegate.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantLocationManager.h"
#include "ads/core/PennantURLDownload.h"
#include "ads/core/PennantViewInternal.h"
#include "ads/public/PennantDelegate.h"
#include "ads/render/PennantRenderers.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "server/AdServer.h"

#include "bench/ads/BenchAdSupport.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One server and one warm cache for the whole run.
struct World {
    std::string root;
    std::shared_ptr<PennantEnvironment> environment;
    std::unique_ptr<adserver::AdServer> server;
    std::shared_ptr<bench_ads::Host> host = std::make_shared<bench_ads::Host>();
    std::shared_ptr<bench_ads::Controller> controller = std::make_shared<bench_ads::Controller>();
    std::string requestURL;
    std::string pictureURL;

    World() {
        root = bench_ads::makeTemporaryRoot("ads-bench");
        host->testAction = "call"; // a text ad
        core::Container::setRoot(root);
        environment = PennantEnvironment::create();
        adserver::ServerConfig config;
        config.catalog = std::filesystem::path(PELMO_SOURCE_DIR) / "server" / "catalog";
        config.port = 0;
        server = std::make_unique<adserver::AdServer>(config);
        server->listen();
        environment->configuration().setAdServer(server->url());

        // Warm-up: fetches the browser icons, the action icon and the string table once.
        auto ad = loadOne();
        if (!ad || controller->loaded != 1) {
            std::fprintf(stderr, "ads_bench: the warm-up ad did not load\n");
            std::exit(1);
        }
        auto probe = PennantAd::create(environment);
        probe->setDelegate(host);
        requestURL = environment->configuration().defaultAdEndpoint() + "?" +
                     PennantAd::queryStringFromDictionary(*probe->buildParams());
        const auto* textAd = server->catalog().find("text-call");
        pictureURL = server->url() + textAd->answer.value("204", std::string());
    }
    ~World() { std::filesystem::remove_all(root); }

    std::shared_ptr<PennantAd> loadOne() {
        auto ad = PennantAd::create(environment);
        ad->setDelegate(host);
        ad->setAdDelegate(controller);
        const int before = controller->loaded + controller->failed;
        ad->request();
        while (controller->loaded + controller->failed == before)
            core::RunLoop::main().iterate(true);
        return ad;
    }
};

World& world() {
    static World* w = new World();
    return *w;
}

// The bare client: one session, the same two GETs, one after the other, each read whole.
struct BareClient {
    SoupSession* session = soup_session_new();
    ~BareClient() { g_object_unref(session); }

    std::size_t get(const std::string& url) {
        SoupMessage* message = soup_message_new("GET", url.c_str());
        struct State {
            GBytes* body = nullptr;
            bool done = false;
        } state;
        soup_session_send_and_read_async(
            session, message, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* s = static_cast<State*>(data);
                s->body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
                s->done = true;
            },
            &state);
        while (!state.done)
            g_main_context_iteration(nullptr, TRUE);
        const std::size_t size = state.body ? g_bytes_get_size(state.body) : 0;
        if (state.body)
            g_bytes_unref(state.body);
        g_object_unref(message);
        return size;
    }
};

void BM_PennantAdTextAd(benchmark::State& state) {
    auto& w = world();
    // The comparison is fair only if an ad makes exactly the bare client's two requests: count
    // them on a few ads first (the server keeps only its recent events in memory).
    const auto before = w.server->events().lines().size();
    for (int i = 0; i < 10; ++i)
        w.loadOne();
    const double requestsPerAd = static_cast<double>(w.server->events().lines().size() - before) / 10;
    for (auto _ : state) {
        auto ad = w.loadOne();
        benchmark::DoNotOptimize(ad->userImage());
    }
    if (w.controller->failed)
        state.SkipWithError("an ad failed");
    state.counters["requests_per_ad"] = requestsPerAd;
}
BENCHMARK(BM_PennantAdTextAd)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareLibsoupSameRequests(benchmark::State& state) {
    auto& w = world();
    BareClient client;
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.get(w.requestURL));
        benchmark::DoNotOptimize(client.get(w.pictureURL));
    }
}
BENCHMARK(BM_BareLibsoupSameRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The two side by side, one ad then the bare client's two requests, each timed on its own: on a
// machine shared with other work the load drifts between two benchmarks run one after the other,
// while alternating exposes both to the same spells. The ratio of the medians is printed at the
// end.
struct Paired {
    std::vector<double> ad; // microseconds, every iteration of every run
    std::vector<double> bare;
};
Paired paired;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

void BM_AdThenBareAlternating(benchmark::State& state) {
    auto& w = world();
    BareClient client;
    std::vector<double> ad;
    std::vector<double> bare;
    ad.reserve(state.max_iterations);
    bare.reserve(state.max_iterations);
    const auto micros = [](auto from, auto to) {
        return std::chrono::duration<double, std::micro>(to - from).count();
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto loaded = w.loadOne();
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(client.get(w.requestURL));
        benchmark::DoNotOptimize(client.get(w.pictureURL));
        const auto end = std::chrono::steady_clock::now();
        ad.push_back(micros(start, middle));
        bare.push_back(micros(middle, end));
    }
    state.counters["ad_us"] = median(ad);
    state.counters["bare_us"] = median(bare);
    paired.ad.insert(paired.ad.end(), ad.begin(), ad.end());
    paired.bare.insert(paired.bare.end(), bare.begin(), bare.end());
}
BENCHMARK(BM_AdThenBareAlternating)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The ad's two requests through the download class alone: splits the overhead between the
// transfers and the ad's own work (decoding on a worker, pictures, cache look-ups).
void BM_PennantURLDownloadSameRequests(benchmark::State& state) {
    auto& w = world();
    auto owner = std::make_shared<int>(0);
    const auto fetch = [&](const std::string& url) {
        bool done = false;
        auto download = PennantURLDownload::create();
        download->setDelegate(owner);
        download->setSuccessSelector([&done](PennantURLDownload&) { done = true; });
        download->setFailureSelector([&done](PennantURLDownload&) { done = true; });
        download->loadContentsOfURLAtString(url);
        while (!done)
            core::RunLoop::main().iterate(true);
    };
    for (auto _ : state) {
        fetch(w.requestURL);
        fetch(w.pictureURL);
    }
}
BENCHMARK(BM_PennantURLDownloadSameRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The process's resident memory in MiB.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The reference network in a process of its own, so that its event log and connections do not
// count in the client's memory.
struct ServerProcess {
    GPid pid = 0;
    std::string url;
    std::string eventLog;

    explicit ServerProcess(const std::string& folder) : eventLog(folder + "/soak-events.jsonl") {
        const std::string catalog = std::string(PELMO_SOURCE_DIR) + "/server/catalog";
        const gchar* argv[] = {PELMO_ADSERVER, "--port",         "0",    "--catalog", catalog.c_str(),
                               "--event-log",  eventLog.c_str(), nullptr};
        gint out = -1;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                      nullptr, nullptr, &pid, nullptr, &out, nullptr, nullptr))
            return;
        std::string line;
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        close(out);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0)
            url = line.substr(prefix.size());
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            g_spawn_close_pid(pid);
        }
    }
    std::size_t adRequests() const {
        std::ifstream file(eventLog);
        std::size_t count = 0;
        for (std::string line; std::getline(file, line);)
            count += line.find("\"kind\":\"ad_request\"") != std::string::npos;
        return count;
    }
};

struct Soak {
    double firstMiB = 0;
    double lastMiB = 0;
    std::size_t refreshes = 0;
    std::size_t adsRequested = 0;
};
Soak soak;

// A banner drawn with the real renderers, refreshed as the application does (once a minute),
// 1000 times in virtual time: each step waits for the ad's transfers, decoding and flip. Memory
// must stay flat: what one refresh holds is released by the next.
void BM_BannerRefreshSoak(benchmark::State& state) {
    auto& w = world();
    ServerProcess server(w.root);
    if (server.url.empty()) {
        state.SkipWithError("the ad server did not start");
        for (auto _ : state) {
        }
        return;
    }
    constexpr std::size_t kRefreshes = 1000;
    auto& loop = core::RunLoop::main();
    loop.useVirtualClock();
    auto environment = PennantEnvironment::create();
    environment->configuration().setAdServer(server.url);
    PennantRenderers::install(*environment);
    for (auto _ : state) {
        auto banner = PennantViewInternal::create(w.host, environment);
        loop.runUntilIdle();
        loop.advance(60);
        const std::size_t requestsBefore = server.adRequests();
        for (std::size_t i = 1; i <= kRefreshes; ++i) {
            banner->requestFreshAd();
            loop.runUntilIdle();
            loop.advance(60);
            if (i == 1)
                soak.firstMiB = residentMiB();
        }
        soak.lastMiB = residentMiB();
        soak.refreshes = kRefreshes;
        soak.adsRequested = server.adRequests() - requestsBefore;
    }
    loop.useRealClock();
    state.counters["rss_first_MiB"] = soak.firstMiB;
    state.counters["rss_last_MiB"] = soak.lastMiB;
    state.counters["ads_requested"] = static_cast<double>(soak.adsRequested);
}
BENCHMARK(BM_BannerRefreshSoak)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Keeps each benchmark's real time per iteration: the median when run with repetitions (the
// aggregates come after the runs, and the others, such as the coefficient of variation, are no
// times), otherwise the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Names carry a "/real_time" suffix; keep the function's name.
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
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_PennantAdTextAd");
    const auto bare = reporter.times.find("BM_BareLibsoupSameRequests");
    if (ours != reporter.times.end() && bare != reporter.times.end() && bare->second > 0) {
        const double ratio = ours->second / bare->second;
        std::printf("request-to-adDidLoad / bare requests: %.2fx (aim: at most 1.15x, %s)\n", ratio,
                    ratio <= 1.15 ? "held" : "MISSED");
    }
    if (const double bare = median(paired.bare); bare > 0) {
        // Over every iteration of every run of the alternating benchmark.
        const double ad = median(paired.ad);
        std::printf("alternating, ad / bare requests: %.2fx (medians %.0f us / %.0f us, %zu pairs)\n",
                    ad / bare, ad, bare, paired.ad.size());
    }
    if (soak.refreshes) {
        // Flat means no growth a reader would notice over the run: under 1 MiB in 1000 refreshes
        // (a leak of a kilobyte per refresh would show).
        const double growth = soak.lastMiB - soak.firstMiB;
        std::printf(
            "RSS over %zu refreshes (%zu ads requested): first %.1f MiB, last %.1f MiB, growth %.2f MiB "
            "(aim: below 1.00 MiB, %s)\n",
            soak.refreshes, soak.adsRequested, soak.firstMiB, soak.lastMiB, growth,
            growth < 1.0 ? "held" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
