#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace core {

namespace {

double systemWallNow() {
    return static_cast<double>(g_get_real_time()) / 1e6;
}

// Seconds on a clock that never jumps: the system's wall clock may be stepped (by the user, by
// NTP after a suspend), and timers must neither stall nor fire early when it is.
double monotonicNow() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

} // namespace

struct RunLoop::Impl {
    // A source on the default context that both runs the queued calls and fires the timers that
    // are due, so GLib's poll sleeps exactly until the earliest of them.
    struct LoopSource {
        GSource base;
        Impl* impl;
    };

    GMainContext* context = nullptr;
    GSource* source = nullptr;

    std::atomic<ClockMode> mode{ClockMode::Real};
    std::atomic<double> clockTime{0};  // manual and virtual clocks
    double virtualIdleLimit = 10;

    // Timers by (fire date, creation order); the map owns the scheduled timers.
    std::map<std::pair<double, std::uint64_t>, std::shared_ptr<Timer>> timers;
    std::uint64_t nextSequence = 0;

    std::mutex postMutex;
    std::deque<std::function<void()>> posts;
    std::atomic<std::size_t> pendingPosts{0};  // queued and not yet finished
    std::atomic<std::size_t> activities{0};

    std::vector<bool*> runFlags;  // one per nested run(), innermost last

    std::function<double()> wallClock; // replaces the system's wall clock (tests); main thread only

    double wallNow() const { return wallClock ? wallClock() : systemWallNow(); }
    // Dates: seconds since 1970.
    double now() const { return mode.load() == ClockMode::Real ? wallNow() : clockTime.load(); }
    // The line timers are kept on: monotonic seconds on the real clock, the clock itself otherwise.
    double timerNow() const { return mode.load() == ClockMode::Real ? monotonicNow() : clockTime.load(); }

    // Moves every scheduled timer from one timer line to another, each keeping its distance from
    // `fromNow`.
    void rebaseTimers(double fromNow, double toNow) {
        auto old = std::move(timers);
        timers.clear();
        for (auto& [key, timer] : old) {
            timer->m_fireDate = toNow + (key.first - fromNow);
            timers.emplace(std::make_pair(timer->m_fireDate, timer->m_sequence), std::move(timer));
        }
    }

    // Switches the clock (`startTime` is where a stopped clock starts). Scheduled timers keep
    // their dates: the real clock's monotonic line is translated to and from wall dates.
    void setMode(ClockMode next, double startTime = 0) {
        const bool wasReal = mode.load() == ClockMode::Real;
        const bool toReal = next == ClockMode::Real;
        if (wasReal && !toReal)
            rebaseTimers(monotonicNow(), wallNow());
        else if (!wasReal && toReal)
            rebaseTimers(wallNow(), monotonicNow());
        if (!toReal)
            clockTime = startTime < 0 || !std::isfinite(startTime) ? wallNow() : startTime;
        mode = next;
    }

    void insert(const std::shared_ptr<Timer>& timer) {
        timers.emplace(std::make_pair(timer->m_fireDate, timer->m_sequence), timer);
        timer->m_scheduled = true;
    }

    void remove(Timer& timer) {
        if (!timer.m_scheduled)
            return;
        timer.m_scheduled = false;
        // The extracted node may hold the last owner: it dies after the map is consistent again.
        auto node = timers.extract(std::make_pair(timer.m_fireDate, timer.m_sequence));
        (void)node;
    }

    // The earliest timer due at or before `limit`, taken out of the set, or null.
    std::shared_ptr<Timer> takeDue(double limit) {
        if (timers.empty())
            return nullptr;
        auto first = timers.begin();
        if (!(first->first.first <= limit))
            return nullptr;
        std::shared_ptr<Timer> timer = std::move(first->second);
        timers.erase(first);
        timer->m_scheduled = false;
        return timer;
    }

    // Runs one timer that was due at its fire date, then reschedules or retires it.
    void fireScheduled(const std::shared_ptr<Timer>& timer) {
        bool wasFiring = timer->m_firing;
        timer->m_firing = true;
        if (timer->m_callback)
            timer->m_callback(*timer);
        timer->m_firing = wasFiring;
        if (!timer->m_repeats) {
            timer->m_valid = false;
        } else if (timer->m_valid && !timer->m_scheduled) {
            // Repeating timers keep their rhythm: the next date follows from the last fire date,
            // not from when the callback finished. On the real clock, beats missed while the
            // process was busy are dropped instead of fired in a burst.
            double next = timer->m_fireDate + timer->m_interval;
            if (mode.load() == ClockMode::Real) {
                double current = monotonicNow();
                if (next <= current && timer->m_interval > 0)
                    next += std::ceil((current - next) / timer->m_interval) * timer->m_interval;
                if (next <= current)
                    next = current + timer->m_interval;
            }
            timer->m_fireDate = next;
            insert(timer);
        }
        if (!timer->m_valid && !timer->m_firing)
            timer->m_callback = nullptr;
    }

    // Fires every timer that is due on the clock as it stands.
    void fireDueTimers() {
        while (auto timer = takeDue(timerNow()))
            fireScheduled(timer);
    }

    // Runs the calls queued when it starts, oldest first. Each call leaves the queue before it
    // runs, so a nested loop opened by one of them (a modal prompt) finds the calls queued behind
    // it still in order and runs them before anything queued later; a call that is running no
    // longer counts as pending. Calls queued meanwhile wait for the next turn, so a call that
    // re-posts itself cannot starve the timers.
    void runPosts() {
        std::size_t count;
        {
            std::lock_guard lock(postMutex);
            count = posts.size();
        }
        for (; count > 0; --count) {
            std::function<void()> call;
            {
                std::lock_guard lock(postMutex);
                if (posts.empty())
                    break; // a nested loop ran the rest
                call = std::move(posts.front());
                posts.pop_front();
            }
            pendingPosts.fetch_sub(1);
            if (call)
                call();
        }
    }

    bool hasPosts() {
        std::lock_guard lock(postMutex);
        return !posts.empty();
    }

    // A thread that owns the context and is dispatching from it will prepare the context again
    // before it next sleeps, and see whatever was queued meanwhile: waking it is a wasted
    // write and a wasted turn of the loop.
    void wakeUp() {
        if (g_main_depth() > 0 && g_main_context_is_owner(context))
            return;
        g_main_context_wakeup(context);
    }

    // Milliseconds until the earliest timer is due: 0 when one is, -1 when none will become due
    // without advance() (stopped clocks).
    int timeoutMs() {
        if (timers.empty())
            return -1;
        double due = timers.begin()->first.first;
        double current = timerNow();
        if (due <= current)
            return 0;
        if (mode.load() != ClockMode::Real)
            return -1;
        double ms = std::ceil((due - current) * 1000.0);
        return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
    }

    static gboolean prepare(GSource* base, gint* timeout) {
        auto* impl = reinterpret_cast<LoopSource*>(base)->impl;
        if (impl->hasPosts()) {
            *timeout = 0;
            return TRUE;
        }
        *timeout = impl->timeoutMs();
        return *timeout == 0;
    }

    static gboolean check(GSource* base) {
        auto* impl = reinterpret_cast<LoopSource*>(base)->impl;
        return impl->hasPosts() || impl->timeoutMs() == 0;
    }

    static gboolean dispatch(GSource* base, GSourceFunc, gpointer) {
        auto* impl = reinterpret_cast<LoopSource*>(base)->impl;
        impl->runPosts();
        impl->fireDueTimers();
        return G_SOURCE_CONTINUE;
    }

    static GSourceFuncs funcs;
};

GSourceFuncs RunLoop::Impl::funcs = {RunLoop::Impl::prepare, RunLoop::Impl::check, RunLoop::Impl::dispatch,
                                     nullptr, nullptr, nullptr};

RunLoop::RunLoop() : m_impl(new Impl) {
    m_impl->context = g_main_context_default();
    m_impl->clockTime = systemWallNow();
    GSource* source = g_source_new(&Impl::funcs, sizeof(Impl::LoopSource));
    reinterpret_cast<Impl::LoopSource*>(source)->impl = m_impl;
    g_source_set_name(source, "core::RunLoop");
    // A callback may run a nested loop (a modal prompt, a wait for a download); queued calls and
    // timers must keep being served inside it.
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, m_impl->context);
    m_impl->source = source;
}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();
    return *loop;
}

double RunLoop::now() const { return m_impl->now(); }

RunLoop::ClockMode RunLoop::clockMode() const noexcept { return m_impl->mode.load(); }

void RunLoop::useRealClock() {
    m_impl->setMode(ClockMode::Real);
    g_main_context_wakeup(m_impl->context);
}

void RunLoop::useManualClock(double startTime) {
    m_impl->setMode(ClockMode::Manual, startTime);
}

void RunLoop::useVirtualClock(double startTime) {
    m_impl->setMode(ClockMode::Virtual, startTime);
}

void RunLoop::setWallClockForTesting(std::function<double()> secondsSince1970) {
    m_impl->wallClock = std::move(secondsSince1970);
}

void RunLoop::advance(double seconds) {
    ClockMode mode = m_impl->mode.load();
    if (mode == ClockMode::Real || !std::isfinite(seconds) || seconds < 0)
        return;
    const double end = m_impl->clockTime.load() + seconds;
    while (auto timer = m_impl->takeDue(end)) {
        // Each timer sees the clock at its own fire date; the clock never runs backwards (a
        // nested advance() from a callback may already have moved it on).
        if (timer->m_fireDate > m_impl->clockTime.load())
            m_impl->clockTime = timer->m_fireDate;
        m_impl->fireScheduled(timer);
        if (mode == ClockMode::Virtual)
            runUntilIdle(m_impl->virtualIdleLimit);
    }
    if (end > m_impl->clockTime.load())
        m_impl->clockTime = end;
    if (mode == ClockMode::Virtual)
        runUntilIdle(m_impl->virtualIdleLimit);
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Callback callback) {
    if (std::isnan(interval) || interval < 0)
        interval = 0;
    // A repeating timer with no interval would fire forever without the clock moving.
    if (repeats && interval < 1e-4)
        interval = 1e-4;
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(callback),
                                           m_impl->timerNow() + interval, m_impl->nextSequence++));
    timer->m_runLoop = this;
    m_impl->insert(timer);
    return timer;
}

void RunLoop::unscheduleTimer(Timer& timer) { m_impl->remove(timer); }

double RunLoop::dateOfTimerTime(double timerTime) const {
    return timerTime - m_impl->timerNow() + m_impl->now();
}

void RunLoop::post(std::function<void()> call) {
    m_impl->pendingPosts.fetch_add(1);
    {
        std::lock_guard lock(m_impl->postMutex);
        m_impl->posts.push_back(std::move(call));
    }
    m_impl->wakeUp();
}

std::shared_ptr<void> RunLoop::beginActivity() {
    Impl* impl = m_impl;
    impl->activities.fetch_add(1);
    // The pointer is only a non-null handle; the deleter just counts the activity as finished.
    return std::shared_ptr<void>(static_cast<void*>(impl), [](void* p) {
        auto* owner = static_cast<Impl*>(p);
        owner->activities.fetch_sub(1);
        owner->wakeUp();
    });
}

bool RunLoop::isIdle() const { return m_impl->pendingPosts.load() == 0 && m_impl->activities.load() == 0; }

void RunLoop::run() {
    bool running = true;
    m_impl->runFlags.push_back(&running);
    while (running)
        g_main_context_iteration(m_impl->context, TRUE);
    m_impl->runFlags.pop_back();
}

void RunLoop::quit() {
    if (!m_impl->runFlags.empty())
        *m_impl->runFlags.back() = false;
    g_main_context_wakeup(m_impl->context);
}

void RunLoop::runFor(double realSeconds) {
    runUntil([] { return false; }, realSeconds);
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeout) {
    if (done())
        return true;
    if (!(realTimeout > 0))
        return done();
    bool timedOut = false;
    double ms = std::ceil(realTimeout * 1000.0);
    GSource* deadline = g_timeout_source_new(ms >= INT_MAX ? INT_MAX : static_cast<guint>(ms));
    g_source_set_callback(
        deadline,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(deadline, m_impl->context);
    bool finished = false;
    while (!(finished = done()) && !timedOut)
        g_main_context_iteration(m_impl->context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    return finished;
}

bool RunLoop::runUntilIdle(double realTimeout) {
    bool idle = runUntil([this] { return isIdle(); }, realTimeout);
    // Work GLib already has ready (a finished socket read, an idle callback) belongs to "now" too;
    // give it a bounded chance to run and start more tracked work.
    for (int i = 0; idle && i < 100 && g_main_context_iteration(m_impl->context, FALSE); ++i) {
        if (!isIdle())
            idle = runUntil([this] { return isIdle(); }, realTimeout);
    }
    return idle;
}

bool RunLoop::iterate(bool mayBlock) { return g_main_context_iteration(m_impl->context, mayBlock); }

void RunLoop::setVirtualIdleLimit(double realSeconds) {
    if (realSeconds >= 0)
        m_impl->virtualIdleLimit = realSeconds;
}

std::size_t RunLoop::scheduledTimerCount() const { return m_impl->timers.size(); }

void RunLoop::cancelAllTimers() {
    while (!m_impl->timers.empty()) {
        std::shared_ptr<Timer> timer = m_impl->timers.begin()->second;
        timer->invalidate();
    }
}

} // namespace core
