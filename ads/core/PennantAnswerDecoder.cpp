#include "ads/core/PennantAnswerDecoder.h"

#include "platform/foundation/RunLoop.h"
#include "json/CJSONDeserializer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Job {
    core::Data data;
    PennantAnswerDecoder::Completion completion;
    std::shared_ptr<void> activity;
};

class Worker {
public:
    static Worker& shared() {
        static Worker* worker = new Worker();
        return *worker;
    }

    void submit(Job job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    Worker() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        // One deserializer for the worker's life: it keeps its working memory between answers.
        auto deserializer = CJSONDeserializer::deserializer();
        while (true) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            auto answer = deserializer->deserializeAsDictionary(job.data);
            core::RunLoop::main().post([completion = std::move(job.completion), answer = std::move(answer),
                                        activity = std::move(job.activity)]() mutable {
                completion(std::move(answer));
                activity.reset();
            });
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
};

} // namespace

void PennantAnswerDecoder::decode(core::Data data, Completion completion) {
    Worker::shared().submit(
        Job{std::move(data), std::move(completion), core::RunLoop::main().beginActivity()});
}
