#include "platform/foundation/WorkQueue.h"
#include "platform/foundation/RunLoop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using core::RunLoop;
using core::WorkQueue;

namespace {

// Records the thread that lets go of it (built in place, so no temporary records anything).
struct ReleasedOn {
    explicit ReleasedOn(std::thread::id* where) : where(where) {}
    ReleasedOn(const ReleasedOn&) = delete;
    ~ReleasedOn() { *where = std::this_thread::get_id(); }
    std::thread::id* where;
};

// Counts the main context's polls while alive, and those that did not sleep.
struct PollCounter {
    static inline int polls = 0;
    static inline int withoutSleep = 0;
    GPollFunc previous = g_main_context_get_poll_func(nullptr);

    PollCounter() {
        polls = withoutSleep = 0;
        g_main_context_set_poll_func(nullptr, &poll);
    }
    ~PollCounter() { g_main_context_set_poll_func(nullptr, previous); }
    static gint poll(GPollFD* fds, guint count, gint timeout) {
        ++polls;
        withoutSleep += timeout == 0;
        return g_poll(fds, count, timeout);
    }
};

} // namespace

TEST(WorkQueue, WorksOffTheMainThreadAndAnswersOnItInOrder) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> workers(20);
    std::vector<std::thread::id> workReleased(20), answerReleased(20);
    std::vector<int> answered;
    for (int i = 0; i < 20; ++i) {
        WorkQueue::shared().perform([&, i, keep = std::make_shared<ReleasedOn>(&workReleased[i])] {
            workers[i] = std::this_thread::get_id();
            return [&, i, keep = std::make_shared<ReleasedOn>(&answerReleased[i])] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                answered.push_back(i);
            };
        });
    }
    // The loop counts as busy until every answer has run.
    EXPECT_FALSE(RunLoop::main().isIdle());
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    ASSERT_EQ(answered.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(answered[i], i);
        EXPECT_NE(workers[i], mainThread);
        EXPECT_EQ(workers[i], workers[0]) << "one worker, one job at a time";
        EXPECT_EQ(workReleased[i], workers[i]) << "the work's captures go with the work";
        EXPECT_EQ(answerReleased[i], mainThread);
    }

    // A job that answers nothing still lets the loop go idle.
    bool ran = false;
    WorkQueue::shared().perform([&ran] {
        ran = true;
        return std::function<void()>();
    });
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_TRUE(ran);
}

TEST(WorkQueue, AfterTheAnswerTheLoopSleepsWithoutWakingUp) {
    auto& loop = RunLoop::main();
    bool answered = false;
    WorkQueue::shared().perform([&answered] { return [&answered] { answered = true; }; });
    while (!answered)
        loop.iterate(true);
    // The answer has run and nothing else is pending: an idle spell is one poll that sleeps
    // until its end, with no wake-up left behind by the hand-off and no polling in between.
    PollCounter counter;
    loop.runFor(0.02);
    EXPECT_EQ(PollCounter::withoutSleep, 0);
    EXPECT_EQ(PollCounter::polls, 1);
}
