/*
 * A single detached worker thread takes jobs one by one from a mutex-guarded deque. perform queues
 * each job with an activity token from the main run loop and wakes the worker. The worker runs the
 * job outside the lock, then posts its answered call and the token to the main loop.
 */
#include "platform/foundation/WorkQueue.h"

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace core {

namespace {

struct Job {
    WorkQueue::Work work;
    std::shared_ptr<void> activity;
};

} // namespace

struct WorkQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;

    void run() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The predicate guards against spurious wakeups.
                wake.wait(lock, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            auto then = job.work();
            // This releases the job's captures on the worker, before posting.
            job.work = nullptr;
            RunLoop::main().post([then = std::move(then), activity = std::move(job.activity)]() mutable {
                if (then)
                    then();
                // The call's captures are freed before the token, so the main loop stays busy
                // until they are gone.
                then = nullptr;
                activity.reset();
            });
        }
    }
};

WorkQueue& WorkQueue::shared() {
    // Never destroyed: the worker may still be running while the process exits.
    static WorkQueue* queue = new WorkQueue();
    return *queue;
}

WorkQueue::WorkQueue() : m_state(new State) {
    // The thread keeps the raw State pointer, which is never freed.
    std::thread([state = m_state] { state->run(); }).detach();
}

void WorkQueue::perform(Work work) {
    Job job{std::move(work), RunLoop::main().beginActivity()};
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
    }
    // This runs after the lock is released, so the woken worker does not block on the mutex.
    m_state->wake.notify_one();
}

} // namespace core
