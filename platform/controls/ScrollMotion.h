#pragma once

#include "platform/geometry/Geometry.h"

namespace ui {

// The path of a scroll view's content once the finger has lifted, worked out from the time alone
// (so the result does not depend on how often it is asked). Each axis on its own either coasts,
// slowing down as the phone does (the speed falls to 0.998 of itself every millisecond), or
// springs to a target (critically damped: an end it was carried or pulled past, or a page).
// Coasting past an end turns into a spring back to that end, carrying its speed into the bounce.
class ScrollMotion {
public:
    // Below this speed (points per second) coasting stops and a spring counts as settled.
    static constexpr double kMinimumVelocity = 10;
    // Spring rates (per second): back to an end, and onto a page.
    static constexpr double kBounceRate = 12;
    static constexpr double kPagingRate = 15;

    class Axis {
    public:
        static Axis rest(double offset);
        // Coasts from `offset` at `velocity` within [minimum, maximum]; past an end it springs
        // back when `bounces`, else it stops there.
        static Axis coast(double offset, double velocity, double minimum, double maximum, bool bounces,
                          double time);
        static Axis spring(double offset, double velocity, double target, double rate, double time);

        // Moves on to `time` (never backwards) and answers the offset then.
        double advance(double time);
        bool isFinished() const noexcept { return m_kind == Kind::Rest; }
        double offset() const noexcept { return m_offset; }
        double velocity() const noexcept { return m_velocity; }

    private:
        enum class Kind { Rest, Coast, Spring };
        Kind m_kind = Kind::Rest;
        double m_startOffset = 0;
        double m_startVelocity = 0;
        double m_startTime = 0;
        double m_target = 0; // spring target
        double m_rate = 0;   // spring rate
        double m_minimum = 0;
        double m_maximum = 0;
        bool m_bounces = true;
        double m_offset = 0; // at the last advance
        double m_velocity = 0;
    };

    ScrollMotion() = default;
    ScrollMotion(Axis x, Axis y) : m_x(x), m_y(y) {}

    gfx::Point advance(double time) { return {m_x.advance(time), m_y.advance(time)}; }
    bool isFinished() const noexcept { return m_x.isFinished() && m_y.isFinished(); }

private:
    Axis m_x = Axis::rest(0);
    Axis m_y = Axis::rest(0);
};

} // namespace ui
