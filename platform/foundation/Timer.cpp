#include "platform/foundation/Timer.h"

#include "platform/foundation/RunLoop.h"

namespace core {

double Timer::fireDate() const {
    return m_runLoop ? m_runLoop->dateOfTimerTime(m_fireDate) : m_fireDate;
}

void Timer::invalidate() {
    // Dropping the callback below may release whoever owns us.
    auto protector = shared_from_this();
    m_valid = false;
    if (m_runLoop)
        m_runLoop->unscheduleTimer(*this);
    // The callback may be running right now (invalidation from inside it); it is dropped once
    // it returns instead. Dropping it early breaks cycles through objects it captured.
    if (!m_firing)
        m_callback = nullptr;
}

void Timer::fire() {
    if (!m_valid)
        return;
    auto protector = shared_from_this();
    bool wasFiring = m_firing;
    m_firing = true;
    if (m_callback)
        m_callback(*this);
    m_firing = wasFiring;
    if (!m_repeats)
        invalidate();
    else if (!m_valid && !m_firing)
        m_callback = nullptr;
}

} // namespace core
