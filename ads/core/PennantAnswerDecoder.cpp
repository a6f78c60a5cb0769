#include "ads/core/PennantAnswerDecoder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Job {
    PennantAnswerDecoder::Work work;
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
        while (true) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            auto then = job.work();
            job.work = nullptr; // what it captured goes here, not on the main thread later
            core::RunLoop::main().post(
                [then = std::move(then), activity = std::move(job.activity)]() mutable {
                    if (then)
                        then();
                    then = nullptr;
                    activity.reset();
                });
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
};

} // namespace

void PennantAnswerDecoder::perform(Work work) const {
    Worker::shared().submit(Job{std::move(work), core::RunLoop::main().beginActivity()});
}

void PennantAnswerDecoder::decode(core::Data data, Completion completion) const {
    perform([data = std::move(data), completion = std::move(completion)]() mutable -> std::function<void()> {
        // One deserializer for the worker's life (it keeps its working memory between answers),
        // never destroyed, since the worker may still run while the process exits.
        static const auto* deserializer =
            new std::shared_ptr<CJSONDeserializer>(CJSONDeserializer::deserializer());
        auto answer = (*deserializer)->deserializeAsDictionary(data);
        return [completion = std::move(completion), answer = std::move(answer)]() mutable {
            completion(std::move(answer));
        };
    });
}

void PennantAnswerDecoder::decodeImage(core::Data data, ImageCompletion completion) const {
    perform([data = std::move(data), completion = std::move(completion)]() mutable -> std::function<void()> {
        auto image = gfx::Image::decode(data);
        return [completion = std::move(completion), image = std::move(image)]() mutable {
            completion(std::move(image));
        };
    });
}
