#pragma once

namespace anim {

// The pacing of an animation: a cubic Bézier curve from (0, 0) to (1, 1) whose x is the
// fraction of the duration elapsed and whose y the fraction of the change applied.
class TimingFunction {
public:
    // Linear by default.
    constexpr TimingFunction() = default;
    // Control points of the curve; x coordinates are clamped to [0, 1] so that the curve stays a
    // function of time. y may leave [0, 1] (an overshooting curve).
    TimingFunction(double c1x, double c1y, double c2x, double c2y);

    static TimingFunction linear() { return {}; }
    static TimingFunction easeIn() { return {0.42, 0.0, 1.0, 1.0}; }
    static TimingFunction easeOut() { return {0.0, 0.0, 0.58, 1.0}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0.0, 0.58, 1.0}; }
    // The gentle curve used where nothing else is asked for.
    static TimingFunction defaultCurve() { return {0.25, 0.1, 0.25, 1.0}; }

    // y of the curve at x (clamped to [0, 1]), accurate to 1e-6.
    double solve(double x) const;

    double c1x() const { return m_c1x; }
    double c1y() const { return m_c1y; }
    double c2x() const { return m_c2x; }
    double c2y() const { return m_c2y; }
    bool isLinear() const { return m_c1x == m_c1y && m_c2x == m_c2y; }

    friend bool operator==(const TimingFunction&, const TimingFunction&) = default;

private:
    double m_c1x = 0, m_c1y = 0, m_c2x = 1, m_c2y = 1;
};

} // namespace anim
