#pragma once

#include "platform/foundation/Timer.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace core {

// The main thread's loop, built on GLib's default main context (libsoup, GTK and WebKitGTK run
// on it too). Timers live in our own ordered set against a clock that is one of:
//  - Real: the system's time (the application): dates read the wall clock, while timers run on
//    the monotonic clock, so stepping the wall clock neither stalls nor hurries them;
//  - Manual: stands still until advance() moves it, firing every due timer in order (unit tests);
//  - Virtual: like Manual, but between timers advance() lets the loop run in real time until no
//    transfer, queued call or decode is pending (whole-application scenarios).
class RunLoop {
public:
    enum class ClockMode { Real, Manual, Virtual };

    // The process-wide loop; created on first use, never destroyed.
    static RunLoop& main();

    // Seconds since 1970 on the current clock.
    double now() const;
    ClockMode clockMode() const noexcept;
    void useRealClock();
    // Starts the manual or virtual clock at the given time (default: the real time now). Timers
    // already scheduled keep their fire dates.
    void useManualClock(double startTime = -1);
    void useVirtualClock(double startTime = -1);
    // Replaces the system's wall clock (seconds since 1970) for the real clock's dates; null
    // restores it. Lets tests step the wall clock.
    void setWallClockForTesting(std::function<double()> secondsSince1970);
    // Manual and virtual clocks: move forward by `seconds`, firing each due timer at its own time,
    // ordered by fire time, then by creation. Ignored on the real clock.
    void advance(double seconds);

    // Schedules a timer on this loop; the first firing is `interval` seconds from now. Timers are
    // scheduled, fired and invalidated on the main thread only.
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback);

    // Queues a call to run on the main loop; callable from any thread; never waits.
    void post(std::function<void()> call);

    // Work in flight that virtual time must wait for (a transfer, a decode). The loop counts as
    // busy while any token returned here is alive.
    std::shared_ptr<void> beginActivity();
    // No queued call and no activity pending.
    bool isIdle() const;

    // Runs until quit().
    void run();
    void quit();
    // Runs the loop for a real duration (the virtual or manual clock stands still meanwhile).
    void runFor(double realSeconds);
    // Runs the loop until `done` answers true or `realTimeout` real seconds pass; returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeout);
    // Runs until idle (see isIdle) or `realTimeout` passes; returns whether it became idle.
    bool runUntilIdle(double realTimeout = 30);
    // One iteration of the GLib context; true when something was dispatched.
    bool iterate(bool mayBlock);

    // Virtual clock: the most real time advance() waits for the loop to become idle after each
    // timer before it moves on regardless (a transfer that never ends must not hang a scenario).
    void setVirtualIdleLimit(double realSeconds);
    // Timers currently scheduled (valid and waiting to fire).
    std::size_t scheduledTimerCount() const;
    // Invalidates every scheduled timer; tests call it between cases so no timer leaks across.
    void cancelAllTimers();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    friend class Timer;
    RunLoop();
    void unscheduleTimer(Timer& timer);
    // A time on the timers' line as a date on the current clock.
    double dateOfTimerTime(double timerTime) const;
    ~RunLoop() = delete;
    struct Impl;
    Impl* m_impl;
};

} // namespace core
