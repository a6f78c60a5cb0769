// The application's pattern beside the benchmark's: an ad answer of about half a kilobyte is
// parsed on the decoding worker and its tree freed later on the main thread, while the
// benchmarks in JsonBenchmark.cpp parse and free on one thread. Both count the CPU time of the
// threads doing the parse and the free (not the hand-off between them, nor time spent waiting for
// a core on a busy machine), over batches of answers.

#include "json/CJSONDeserializer.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <time.h>
#include <vector>

namespace {

// About 0.5 KB, as the ad network sends a text ad.
const char* const kSmallAnswer =
    R"({"text":"Tap here for the best sound effects pack, now 50% off!","6":"url","18":"url",)"
    R"("8":"Sound effects for every occasion","jsonp_url":"http://ads.example.com/click?)"
    R"(adid=7f3e2a9c1b&pubid=a1400000000000000001&kw=soundboard&sig=9c1f1e0d6a55b7a3",)"
    R"("204":"/static/iphone/ads/7f3e2a9c1b/banner_text_320x48.png","cpm_url":)"
    R"("http://ads.example.com/pixel?adid=7f3e2a9c1b&ev=imp&sig=1d3b0f1c2e7a9d8e",)"
    R"("21":"Search the web","weight":12,"ttl":60,"test":false,)"
    R"("keywords":["sound","funny","soundboard","prank"]})";

constexpr int kBatch = 64;

// CPU time of the calling thread, in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One long-lived thread that runs a job at a time, as the decoding worker does.
class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker() {
        run(nullptr);
        m_thread.join();
    }
    // Runs `job` on the worker and waits for it; an empty job stops the worker.
    void run(std::function<void()> job) {
        std::unique_lock lock(m_mutex);
        m_job = std::move(job);
        m_stop = !m_job;
        m_pending = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_pending; });
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [this] { return m_pending; });
            if (m_stop) {
                m_pending = false;
                m_changed.notify_all();
                return;
            }
            m_job();
            m_pending = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};

double secondsSince(double start) {
    return threadSeconds() - start;
}

void parseBatch(const std::shared_ptr<CJSONDeserializer>& deserializer, const core::Data& data,
                std::vector<std::optional<core::Dictionary>>& answers, benchmark::State& state) {
    for (auto& answer : answers) {
        answer = deserializer->deserializeAsDictionary(data);
        if (!answer)
            state.SkipWithError("parse failed");
    }
}

void freeBatch(std::vector<std::optional<core::Dictionary>>& answers) {
    for (auto& answer : answers)
        answer.reset();
}

void finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(std::strlen(kSmallAnswer)));
}

void parsedAndFreedOnOneThread(benchmark::State& state) {
    const auto data = core::Data::fromString(kSmallAnswer);
    auto deserializer = CJSONDeserializer::deserializer();
    std::vector<std::optional<core::Dictionary>> answers(kBatch);
    for (auto _ : state) {
        double start = threadSeconds();
        parseBatch(deserializer, data, answers, state);
        freeBatch(answers);
        state.SetIterationTime(secondsSince(start));
    }
    finish(state);
}

void parsedOnWorkerFreedOnMain(benchmark::State& state) {
    const auto data = core::Data::fromString(kSmallAnswer);
    auto deserializer = CJSONDeserializer::deserializer();
    std::vector<std::optional<core::Dictionary>> answers(kBatch);
    Worker worker;
    for (auto _ : state) {
        double parseSeconds = 0;
        worker.run([&] {
            double start = threadSeconds();
            parseBatch(deserializer, data, answers, state);
            parseSeconds = secondsSince(start);
        });
        double start = threadSeconds();
        freeBatch(answers);
        state.SetIterationTime(parseSeconds + secondsSince(start));
    }
    finish(state);
}

} // namespace

void registerAnswerHandOffBenchmarks() {
    benchmark::RegisterBenchmark("answer/parsed and freed on one thread", parsedAndFreedOnOneThread)
        ->UseManualTime();
    benchmark::RegisterBenchmark("answer/parsed on worker, freed on main", parsedOnWorkerFreedOnMain)
        ->UseManualTime();
}
