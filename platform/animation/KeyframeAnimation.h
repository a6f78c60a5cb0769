#pragma once

#include "platform/animation/Animation.h"
#include "platform/animation/AnimationValue.h"
#include "platform/animation/KeyPath.h"

#include <string>
#include <vector>

namespace anim {

// Animates one property through a list of values.
//  - Linear: value i is reached at keyTimes[i] and the segment to the next one is paced by
//    timingFunctions[i] (linear where there is none). Key times must be as many as the values,
//    rising from 0 to 1 within [0, 1]; otherwise the values are spaced evenly.
//  - Discrete: value i is shown from keyTimes[i] on, with no blending. Key times may be one more
//    than the values (the last then being the end); otherwise even spacing (n values: i/n).
//  - Paced: the key times follow from the distances between the values so the change runs at an
//    even speed; key times and timing functions are ignored.
// The animation's own timing function, if any, applies to its whole run first.
class KeyframeAnimation : public Animation {
public:
    enum class CalculationMode { Linear, Discrete, Paced };

    static std::shared_ptr<KeyframeAnimation> create(std::string keyPath = {});
    std::shared_ptr<Animation> copy() const override;

    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath);
    const std::vector<AnimationValue>& values() const { return m_values; }
    void setValues(std::vector<AnimationValue> values) { m_values = std::move(values); }
    const std::vector<double>& keyTimes() const { return m_keyTimes; }
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }
    const std::vector<TimingFunction>& timingFunctions() const { return m_timingFunctions; }
    void setTimingFunctions(std::vector<TimingFunction> functions) {
        m_timingFunctions = std::move(functions);
    }
    CalculationMode calculationMode() const { return m_mode; }
    void setCalculationMode(CalculationMode mode) { m_mode = mode; }

    // The value at a fraction of the run (what the layer shows, before the key path applies);
    // nothing when there are no values.
    std::optional<AnimationValue> valueAt(double progress) const;

protected:
    explicit KeyframeAnimation(std::string keyPath);
    void applyProgress(double progress, PresentationBuilder& builder) const override;

private:
    // Key times to use for `count` boundaries: the given ones when valid, else evenly spaced.
    std::vector<double> effectiveKeyTimes(std::size_t count) const;
    std::vector<double> pacedKeyTimes() const;

    std::string m_keyPath;
    KeyPath m_path = KeyPath::Unknown;
    std::vector<AnimationValue> m_values;
    std::vector<double> m_keyTimes;
    std::vector<TimingFunction> m_timingFunctions;
    CalculationMode m_mode = CalculationMode::Linear;
};

} // namespace anim
