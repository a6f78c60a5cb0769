/*
 * Computes a keyframe animation's value at a fraction of its run and hands it to a
 * PresentationBuilder under the parsed key path. setKeyPath keeps the text and its KeyPath in
 * step. valueAt picks key times by mode: given or even ones, ones derived from distances when
 * paced, or boundaries when discrete. It then finds the segment holding the progress and blends
 * that segment's two ends, applying the segment's timing function in Linear mode.
 */
#include "platform/animation/KeyframeAnimation.h"

#include "platform/animation/PresentationBuilder.h"

#include <algorithm>
#include <cmath>

namespace anim {

KeyframeAnimation::KeyframeAnimation(std::string keyPath) {
    setKeyPath(std::move(keyPath));
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::create(std::string keyPath) {
    return std::shared_ptr<KeyframeAnimation>(new KeyframeAnimation(std::move(keyPath)));
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
    return std::shared_ptr<KeyframeAnimation>(new KeyframeAnimation(*this));
}

void KeyframeAnimation::setKeyPath(std::string keyPath) {
    m_keyPath = std::move(keyPath);
    m_path = parseKeyPath(m_keyPath);
}

// The given times are used only when there are exactly `count` of them, all in [0, 1] and never
// falling. For example, count 3 with {0, 0.8, 0.5} falls back to {0, 0.5, 1}, and a count of 1
// gives {0}.
std::vector<double> KeyframeAnimation::effectiveKeyTimes(std::size_t count) const {
    bool valid = m_keyTimes.size() == count;
    for (std::size_t i = 0; valid && i < m_keyTimes.size(); ++i) {
        const double t = m_keyTimes[i];
        valid = t >= 0 && t <= 1 && (i == 0 || t >= m_keyTimes[i - 1]);
    }
    if (valid)
        return m_keyTimes;
    std::vector<double> even(count);
    for (std::size_t i = 0; i < count; ++i)
        even[i] = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
    return even;
}

// Key times are the running distance divided by the total. Values 0, 10 and 40 give distances 10
// and 30, so the times are {0, 0.25, 1}. Any unavailable or non-finite distance falls back to the
// given or even times.
std::vector<double> KeyframeAnimation::pacedKeyTimes() const {
    const std::size_t n = m_values.size();
    std::vector<double> times(n, 0);
    double total = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto d = distance(m_values[i - 1], m_values[i]);
        if (!d || !std::isfinite(*d))
            return effectiveKeyTimes(n);
        total += *d;
        times[i] = total;
    }
    // When every value is equal the total is 0, so the values are spaced evenly instead. valueAt
    // calls this only with two or more values.
    if (!(total > 0)) {
        std::vector<double> even(n);
        for (std::size_t i = 0; i < n; ++i)
            even[i] = static_cast<double>(i) / static_cast<double>(n - 1);
        return even;
    }
    for (double& t : times)
        t /= total;
    return times;
}

std::optional<AnimationValue> KeyframeAnimation::valueAt(double progress) const {
    const std::size_t n = m_values.size();
    if (n == 0)
        return std::nullopt;
    if (n == 1)
        return m_values[0];

    if (m_mode == CalculationMode::Discrete) {
        // n start times, or n + 1 boundaries (the last being the end); evenly i/n otherwise.
        const bool startsOnly = m_keyTimes.size() == n && effectiveKeyTimes(n) == m_keyTimes;
        // With three values and valid start times {0, 0.2, 0.9}, those times are used. Otherwise
        // four boundaries are taken, given or even ({0, 1/3, 2/3, 1}), and progress 0.5 shows
        // value 1. The loop reads only the first n entries, so the end boundary never selects a
        // value.
        const std::vector<double> times = startsOnly ? m_keyTimes : effectiveKeyTimes(n + 1);
        std::size_t index = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (progress >= times[i])
                index = i;
        return m_values[index];
    }

    const bool paced = m_mode == CalculationMode::Paced;
    const std::vector<double> times = paced ? pacedKeyTimes() : effectiveKeyTimes(n);
    if (progress <= times.front())
        return m_values.front();
    if (progress >= times.back())
        return m_values.back();
    std::size_t segment = 0;
    // The segment stops at n - 2, so segment + 1 is always a valid index. Progress here lies
    // strictly between the first and last times.
    while (segment + 2 < n && progress >= times[segment + 1])
        ++segment;
    const double span = times[segment + 1] - times[segment];
    // Two equal key times make a zero-length span, which jumps straight to the later value.
    double u = span > 0 ? (progress - times[segment]) / span : 1;
    if (!paced && segment < m_timingFunctions.size())
        u = m_timingFunctions[segment].solve(u);
    return interpolate(m_values[segment], m_values[segment + 1], u);
}

void KeyframeAnimation::applyProgress(double progress, PresentationBuilder& builder) const {
    if (m_path == KeyPath::Unknown)
        return;
    if (auto value = valueAt(progress))
        builder.set(m_path, *value);
}

} // namespace anim
