#include "platform/animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace anim {

namespace {

// Brings t into (0, period] for t > 0: the end of one period is still that period's end
// state, not the start of the next.
double wrapPositive(double t, double period) {
    const double r = std::fmod(t, period);
    return r == 0 ? period : r;
}

} // namespace

double Animation::activeDuration() const {
    const double cycle = effectiveDuration() * (m_autoreverses ? 2 : 1);
    if (m_repeatDuration > 0)
        return m_repeatDuration;
    if (m_repeatCount > 0)
        return cycle * m_repeatCount;
    return cycle;
}

double Animation::endTime() const {
    const double active = activeDuration();
    if (m_speed == 0 || std::isnan(m_speed) || !std::isfinite(active))
        return std::numeric_limits<double>::infinity();
    return m_beginTime + active / std::fabs(m_speed);
}

bool Animation::isStill() const {
    constexpr double kSlowestVisibleRate = 1e-6 / (1e4 * 365.25 * 24 * 3600); // runs per second
    const double rate = std::fabs(m_speed) / effectiveDuration();
    return !(rate >= kSlowestVisibleRate);
}

std::optional<double> Animation::progressAt(double parentTime) const {
    if (std::isnan(parentTime))
        return std::nullopt;
    const double duration = effectiveDuration();
    const double cycle = duration * (m_autoreverses ? 2 : 1);
    const double active = activeDuration();
    const double speed = std::isnan(m_speed) ? 1 : m_speed;
    if (!(active > 0) || !std::isfinite(duration))
        return std::nullopt;

    const bool fillsBackwards = m_fillMode == FillMode::Backwards || m_fillMode == FillMode::Both;
    const bool fillsForwards = m_fillMode == FillMode::Forwards || m_fillMode == FillMode::Both;
    const double elapsed = (parentTime - m_beginTime) * std::fabs(speed);
    double local;
    if (parentTime < m_beginTime) {
        if (!fillsBackwards)
            return std::nullopt;
        local = 0;
    } else if (elapsed >= active) {
        if (!fillsForwards)
            return std::nullopt;
        local = active;
    } else {
        local = elapsed;
    }
    if (speed < 0 && std::isfinite(active))
        local = active - local;

    // The offset shifts the start; what it skips is played at the end.
    local += m_timeOffset;
    const double wrapPeriod = std::isfinite(active) ? active : cycle;
    if (local > wrapPeriod && std::isfinite(active))
        local = wrapPositive(local, wrapPeriod);
    else if (local < 0)
        local = std::fmod(local, wrapPeriod) + wrapPeriod;
    if (!std::isfinite(local))
        return std::nullopt;

    // Position within the current run; at the end of the last run it is that run's end.
    double position = local > 0 && local >= active ? wrapPositive(local, cycle) : std::fmod(local, cycle);
    if (m_autoreverses && position > duration)
        position = cycle - position;
    double fraction = std::clamp(position / duration, 0.0, 1.0);
    if (m_timingFunction)
        fraction = m_timingFunction->solve(fraction);
    return fraction;
}

void Animation::applyAt(double parentTime, PresentationBuilder& builder) const {
    if (auto progress = progressAt(parentTime))
        applyProgress(*progress, builder);
}

} // namespace anim
