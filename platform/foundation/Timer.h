#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace core {

class RunLoop;

// A one-shot or repeating timer on the main run loop. The run loop keeps a scheduled timer
// alive until it is invalidated (or, for a one-shot timer, has fired); owners hold a
// shared_ptr only to be able to invalidate it.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Stops the timer for good; safe to call from inside its own callback and more than once.
    void invalidate();
    bool isValid() const noexcept { return m_valid; }
    double interval() const noexcept { return m_interval; }
    bool repeats() const noexcept { return m_repeats; }
    // The date on the run loop's clock at which it fires next.
    double fireDate() const;
    // Fires now, out of schedule; a one-shot timer is then invalidated, a repeating one keeps
    // its schedule.
    void fire();

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Callback callback, double fireDate, std::uint64_t sequence)
        : m_interval(interval), m_repeats(repeats), m_callback(std::move(callback)), m_fireDate(fireDate),
          m_sequence(sequence) {}

    double m_interval;
    bool m_repeats;
    Callback m_callback;
    double m_fireDate;         // on the run loop's timer line (monotonic on the real clock)
    std::uint64_t m_sequence;  // creation order: the tie-break between timers due at the same time
    bool m_valid = true;
    bool m_firing = false;     // inside its callback: the callback must not be destroyed yet
    bool m_scheduled = false;  // present in the run loop's set under (m_fireDate, m_sequence)
    RunLoop* m_runLoop = nullptr;
};

} // namespace core
