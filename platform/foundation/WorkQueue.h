#pragma once

#include <functional>

namespace core {

// Work that must not hold up the main thread (decoding answers and pictures). One worker thread
// serves the whole process (created on first use, never stopped): a thread that waits for work
// wakes far sooner on a busy machine than a new thread gets its first turn. Jobs run one at a
// time in the order given. Each job answers a call that then runs on the main run loop; nothing
// waits for it, and the main loop counts as busy (for virtual time) from perform() until that call
// has run.
class WorkQueue {
public:
    // Runs on the worker and answers what is then run on the main loop (may be empty).
    using Work = std::function<std::function<void()>()>;

    static WorkQueue& shared();

    // Main thread only. What `work` captured is released on the worker, once it has run; what the
    // answered call captured is released on the main thread.
    void perform(Work work);

    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

private:
    struct State;
    WorkQueue();
    State* m_state;
};

} // namespace core
