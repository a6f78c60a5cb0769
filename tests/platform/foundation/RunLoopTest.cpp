/*
 * Tests the process-wide main RunLoop: timers ordered by fire time and then by creation, calls
 * posted from other threads, nested runs, and three clocks. On the manual clock time moves only
 * through advance. On the real clock GLib drives timers. On the virtual clock advance also waits
 * for open activity tokens. The fixture starts each test on a manual clock at 1000 s, then cancels
 * timers, drains queued calls and returns to the real clock, because one loop object serves every
 * test. record logs "name@ms", in milliseconds counted from 1000.
 */
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using core::RunLoop;
using core::Timer;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    // A reference to the one shared loop, so anything a test leaves scheduled or queued would
    // carry into the next test without TearDown.
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> events;

    void SetUp() override { loop.useManualClock(1000); }
    // The wall-clock override goes first and timers are cancelled before the drain so none fire
    // during it; only then does up to 5 s of queued work run and the real clock come back.
    void TearDown() override {
        loop.setWallClockForTesting(nullptr);
        loop.cancelAllTimers();
        loop.runUntilIdle(5);
        loop.useRealClock();
    }

    // The int cast truncates the offset to whole milliseconds, so a timer firing at 1000.5 logs
    // "@500".
    std::shared_ptr<Timer> record(double interval, bool repeats, std::string name) {
        return loop.scheduleTimer(interval, repeats, [this, name](Timer&) {
            events.push_back(name + "@" + std::to_string(static_cast<int>((loop.now() - 1000) * 1000)));
        });
    }
};

// At 1 s, a and b precede r because they were created earlier; at 2 s c precedes r for the same
// reason. r fires every 0.5 s on its own schedule, four times within the 2.2 s step.
TEST_F(RunLoopTest, FiresByFireTimeThenCreationOrderEachAtItsOwnTime) {
    record(2, false, "c");
    record(1, false, "a");
    record(1, false, "b");
    record(0.5, true, "r");
    loop.advance(2.2);
    EXPECT_EQ(events, (std::vector<std::string>{"r@500", "a@1000", "b@1000", "r@1000", "r@1500", "c@2000",
                                                "r@2000"}));
    // The clock lands exactly on start plus step, 1002.2, though the last timer fired at 1002.
    EXPECT_DOUBLE_EQ(loop.now(), 1002.2);
    // One-shot timers are retired; the repeating one is still scheduled on its own rhythm.
    EXPECT_EQ(loop.scheduledTimerCount(), 1u);
}

TEST_F(RunLoopTest, AdvanceFiresNothingEarlyAndNothingOnBadInput) {
    auto t = record(1, false, "t");
    // The negative and NaN steps must leave the clock untouched, since the 0.001 step afterwards
    // has to reach the 1 s fire time for t to fire.
    loop.advance(0.999);
    loop.advance(-5);
    loop.advance(std::nan(""));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(t->isValid());
    loop.advance(0.001);
    EXPECT_EQ(events, std::vector<std::string>{"t@1000"});
    EXPECT_FALSE(t->isValid());
}

TEST_F(RunLoopTest, InvalidationFromInsideCallbacks) {
    std::shared_ptr<Timer> victim;
    int selfCount = 0;
    // self and victim are both due at 1 s; self runs first, being created first, and invalidates
    // victim so it never fires, while self's own invalidation ends its repeats over the 5 s step.
    auto self = loop.scheduleTimer(1, true, [&](Timer& t) {
        ++selfCount;
        t.invalidate();
        t.invalidate();  // twice is harmless
        victim->invalidate();
    });
    victim = record(1, false, "victim");  // due at the same time, created later
    loop.advance(5);
    EXPECT_EQ(selfCount, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(self->isValid());
    EXPECT_EQ(loop.scheduledTimerCount(), 0u);
}

TEST_F(RunLoopTest, LoopKeepsTimerAliveWhenCallbackDropsLastOwner) {
    struct Owner {
        std::shared_ptr<Timer> timer;
        int fired = 0;
    };
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> weakOwner = owner;
    std::weak_ptr<Timer> weakTimer;
    // The callback destroys the only outside shared_ptr to its timer while running, so the loop
    // must hold its own reference during the call; afterwards both owner and timer are freed,
    // showing the loop keeps nothing of an invalidated timer.
    owner->timer = loop.scheduleTimer(1, true, [&owner](Timer& t) {
        ++owner->fired;
        t.invalidate();
        owner.reset();  // destroys the owner, and with it its handle on the timer
    });
    weakTimer = owner->timer;
    loop.advance(3);
    EXPECT_TRUE(weakOwner.expired());
    EXPECT_TRUE(weakTimer.expired());
}

TEST_F(RunLoopTest, DroppingHandleDoesNotCancelAndInvalidateReleasesCaptures) {
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> weakCaptured = captured;
    int fired = 0;
    // The one-shot's handle is discarded at once, yet it still fires, so a scheduled timer is kept
    // by the loop; the repeating timer's callback keeps captured alive until invalidate releases
    // it.
    loop.scheduleTimer(1, false, [&fired, captured](Timer&) { ++fired; });
    auto repeating = loop.scheduleTimer(1, true, [captured](Timer&) {});
    captured.reset();
    loop.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(weakCaptured.expired());  // still held by the repeating timer
    repeating->invalidate();
    EXPECT_TRUE(weakCaptured.expired());
}

TEST_F(RunLoopTest, ManualFireKeepsRepeatingScheduleAndRetiresOneShot) {
    auto once = record(10, false, "once");
    auto rep = record(10, true, "rep");
    // fire() runs each callback immediately ("@0"). The one-shot is retired, and the repeating
    // timer keeps its next date at 1010, so the advance adds exactly one more "rep".
    once->fire();
    rep->fire();
    EXPECT_FALSE(once->isValid());
    EXPECT_TRUE(rep->isValid());
    EXPECT_DOUBLE_EQ(rep->fireDate(), 1010);
    loop.advance(10);
    EXPECT_EQ(events, (std::vector<std::string>{"once@0", "rep@0", "rep@10000"}));
}

TEST_F(RunLoopTest, ZeroIntervalRepeatingTimerCannotSpinForever) {
    int count = 0;
    // At most 101 firings within a 0.01 s step means zero-interval repeats must be spaced out or
    // capped rather than rerun endlessly within one advance.
    auto t = loop.scheduleTimer(0, true, [&](Timer&) { ++count; });
    loop.advance(0.01);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 101);
}

TEST_F(RunLoopTest, PostFromOtherThreadsRunsOnLoopThreadInOrder) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            loop.post([&, i] {
                seen.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
    });
    worker.join();
    // All 100 posts are queued before the loop runs; runUntilIdle then runs them in posting order
    // on the test thread.
    EXPECT_FALSE(loop.isIdle());
    EXPECT_TRUE(loop.runUntilIdle(5));
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(RunLoopTest, PostWakesABlockedLoop) {
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.post([&] { ran = true; });
    });
    // The post arrives 50 ms after the loop starts waiting, so runUntil returns true well before
    // its 5 s limit only if the post wakes it.
    EXPECT_TRUE(loop.runUntil([&] { return ran.load(); }, 5));
    worker.join();
}

TEST_F(RunLoopTest, NestedLoopInsideACallbackKeepsServingCallsAndTimers) {
    bool innerPost = false, innerTimer = false, nestedDone = false;
    loop.post([&] {
        loop.post([&] { innerPost = true; });
        loop.scheduleTimer(0, false, [&](Timer&) { innerTimer = true; });
        // A nested runUntil inside a posted call still runs newly posted calls and zero-delay
        // timers; if it did not, nestedDone would be false after a 5 s timeout.
        nestedDone = loop.runUntil([&] { return innerPost && innerTimer; }, 5);
    });
    EXPECT_TRUE(loop.runUntilIdle(5));
    EXPECT_TRUE(nestedDone);
}

TEST_F(RunLoopTest, CallsQueuedBehindANestedLoopRunInsideItInOrder) {
    // Two calls queued together; the first opens a nested loop (as a modal prompt does) and
    // queues a third before it.
    std::vector<std::string> order;
    bool idleInside = false;
    loop.post([&] {
        order.push_back("first");
        loop.post([&] { order.push_back("later"); });
        idleInside = loop.runUntilIdle(2);
        order.push_back("first returns");
    });
    loop.post([&] { order.push_back("second"); });
    EXPECT_TRUE(loop.runUntilIdle(5));
    EXPECT_TRUE(idleInside);
    // The nested runUntilIdle inside "first" runs "second", already queued, before "later", queued
    // during "first", and only then does "first" return.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "later", "first returns"}));
}

TEST_F(RunLoopTest, RunAndQuit) {
    loop.post([&] { loop.quit(); });
    // run blocks until quit is called; the quit runs from inside run because it was queued
    // beforehand.
    loop.run();  // returns because of the queued quit
    EXPECT_TRUE(loop.isIdle());
}

TEST_F(RunLoopTest, RealClockFiresTimersFromGLib) {
    loop.useRealClock();
    int fired = 0;
    // On the real clock, timers fire while runUntil iterates; the callback stops the repeats at
    // its third firing.
    auto t = loop.scheduleTimer(0.02, true, [&](Timer& timer) {
        if (++fired == 3)
            timer.invalidate();
    });
    EXPECT_TRUE(loop.runUntil([&] { return fired == 3; }, 5));
    EXPECT_FALSE(t->isValid());
}

TEST_F(RunLoopTest, WallClockStepsMoveDatesButNotTimers) {
    loop.useRealClock();
    double wall = 2'000'000'000;
    loop.setWallClockForTesting([&] { return wall; });
    EXPECT_DOUBLE_EQ(loop.now(), wall);
    bool hourFired = false, soonFired = false;
    // now() follows the injected wall clock, and fireDate is reported in wall time, one hour
    // ahead.
    auto hour = loop.scheduleTimer(3600, false, [&](Timer&) { hourFired = true; });
    EXPECT_NEAR(hour->fireDate(), wall + 3600, 1);

    wall += 7200; // stepped forward: the hour-long timer is not due
    EXPECT_DOUBLE_EQ(loop.now(), wall);
    // Up to ten non-blocking passes, stopping early once iterate returns false; the two-hour step
    // forward must not make the timer due.
    for (int i = 0; i < 10 && loop.iterate(false); ++i) {
    }
    EXPECT_FALSE(hourFired);
    EXPECT_NEAR(hour->fireDate(), wall + 3600, 1);

    auto soon = loop.scheduleTimer(0.02, false, [&](Timer&) { soonFired = true; });
    wall -= 86400; // stepped back a day: a short timer still fires on time
    EXPECT_TRUE(loop.runUntil([&] { return soonFired; }, 2));
    EXPECT_FALSE(hourFired);
}

TEST_F(RunLoopTest, TimersKeepTheirDatesAcrossClockSwitches) {
    loop.useRealClock();
    double wall = 5000;
    loop.setWallClockForTesting([&] { return wall; });
    auto t = record(5, false, "t");
    // The 5 s timer scheduled at wall time 5000 keeps its date, 5005, when the manual clock starts
    // at 1003. The advance to 5004.5 falls short of it, and one more second reaches 5005.5 and
    // fires it.
    loop.useManualClock(1003);
    EXPECT_NEAR(t->fireDate(), 5005, 0.5);
    loop.advance(4001.5);
    EXPECT_TRUE(events.empty());
    loop.advance(1);
    EXPECT_EQ(events.size(), 1u);

    auto back = record(100, false, "back"); // due at 5105.5 on the manual clock
    wall = 5100;
    // Switching back to the real clock with the wall at 5100 keeps back's date at 5105.5 instead
    // of recounting 100 s from 5100.
    loop.useRealClock();
    EXPECT_NEAR(back->fireDate(), 5105.5, 0.5);
}

TEST_F(RunLoopTest, VirtualClockWaitsForActivityBetweenTimers) {
    loop.useVirtualClock(1000);
    std::vector<std::string> log;
    std::thread worker;
    // The first timer starts background work that finishes in real time and reports back; the
    // second timer must only fire after that report, although it is due 1 ms later.
    loop.scheduleTimer(1, false, [&](Timer&) {
        // The token copied into the worker lambda keeps an activity open until that thread's
        // function object is destroyed, which is after its post, so advance cannot move past 1001
        // s in the meantime.
        auto token = loop.beginActivity();
        worker = std::thread([&, token] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            loop.post([&] { log.push_back("done@" + std::to_string(loop.now() - 1000)); });
        });
    });
    loop.scheduleTimer(1.001, false, [&](Timer&) { log.push_back("second"); });
    loop.advance(5);
    worker.join();
    ASSERT_EQ(log.size(), 2u);
    // The report ran while virtual time was still at 1001 s, so the second timer, due 1 ms later,
    // had not yet been reached.
    EXPECT_EQ(log[0].substr(0, 6), "done@1");
    EXPECT_EQ(log[1], "second");
    // Despite the wait, advance ends at exactly 1000 plus 5.
    EXPECT_DOUBLE_EQ(loop.now(), 1005);
    EXPECT_TRUE(loop.isIdle());
}

TEST_F(RunLoopTest, ActivityTokensCountAcrossThreads) {
    auto a = loop.beginActivity();
    auto b = loop.beginActivity();
    EXPECT_FALSE(loop.isIdle());
    // A token released on another thread still counts down, but b keeps the loop busy, so
    // runUntilIdle times out after 0.05 s until b is dropped.
    std::thread([a = std::move(a)]() mutable { a.reset(); }).join();
    EXPECT_FALSE(loop.isIdle());
    EXPECT_FALSE(loop.runUntilIdle(0.05));  // times out: b is still alive
    b.reset();
    EXPECT_TRUE(loop.isIdle());
}

} // namespace
