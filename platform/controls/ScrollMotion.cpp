#include "platform/controls/ScrollMotion.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Coasting speed falls to 0.998 of itself each millisecond: v(t) = v0 e^(-k t).
const double kDecay = -1000 * std::log(0.998);
// A spring has settled when it is this close to its target and slower than the minimum speed.
constexpr double kSettleDistance = 0.5;
} // namespace

ScrollMotion::Axis ScrollMotion::Axis::rest(double offset) {
    Axis axis;
    axis.m_offset = offset;
    return axis;
}

ScrollMotion::Axis ScrollMotion::Axis::coast(double offset, double velocity, double minimum, double maximum,
                                             bool bounces, double time) {
    if (offset < minimum || offset > maximum) {
        if (!bounces)
            return rest(std::clamp(offset, minimum, maximum));
        return spring(offset, velocity, offset < minimum ? minimum : maximum, kBounceRate, time);
    }
    if (std::abs(velocity) < kMinimumVelocity)
        return rest(offset);
    Axis axis;
    axis.m_kind = Kind::Coast;
    axis.m_startOffset = axis.m_offset = offset;
    axis.m_startVelocity = axis.m_velocity = velocity;
    axis.m_startTime = time;
    axis.m_minimum = minimum;
    axis.m_maximum = maximum;
    axis.m_bounces = bounces;
    return axis;
}

ScrollMotion::Axis ScrollMotion::Axis::spring(double offset, double velocity, double target, double rate,
                                              double time) {
    Axis axis;
    axis.m_kind = Kind::Spring;
    axis.m_startOffset = axis.m_offset = offset;
    axis.m_startVelocity = axis.m_velocity = velocity;
    axis.m_startTime = time;
    axis.m_target = target;
    axis.m_rate = rate;
    if (std::abs(offset - target) < kSettleDistance && std::abs(velocity) < kMinimumVelocity)
        return rest(target);
    return axis;
}

double ScrollMotion::Axis::advance(double time) {
    const double t = std::max(0.0, time - m_startTime);
    switch (m_kind) {
    case Kind::Rest:
        break;
    case Kind::Coast: {
        const double fall = std::exp(-kDecay * t);
        m_offset = m_startOffset + m_startVelocity * (1 - fall) / kDecay;
        m_velocity = m_startVelocity * fall;
        if (m_offset < m_minimum || m_offset > m_maximum) {
            // Carried past an end: bounce back from where it is now.
            *this = coast(m_offset, m_velocity, m_minimum, m_maximum, m_bounces, time);
            return m_offset;
        }
        if (std::abs(m_velocity) < kMinimumVelocity) {
            // Come to rest on a whole point.
            *this = rest(std::clamp(std::round(m_offset), m_minimum, m_maximum));
        }
        break;
    }
    case Kind::Spring: {
        // x(t) = (x0 + (v0 + w x0) t) e^(-w t) about the target.
        const double x0 = m_startOffset - m_target;
        const double b = m_startVelocity + m_rate * x0;
        const double fall = std::exp(-m_rate * t);
        const double x = (x0 + b * t) * fall;
        m_velocity = (m_startVelocity - m_rate * b * t) * fall;
        m_offset = m_target + x;
        if (std::abs(x) < kSettleDistance && std::abs(m_velocity) < kMinimumVelocity)
            *this = rest(m_target);
        break;
    }
    }
    return m_offset;
}

} // namespace ui
