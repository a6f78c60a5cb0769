#pragma once

#include "platform/animation/Animation.h"
#include "platform/animation/AnimationValue.h"
#include "platform/animation/KeyPath.h"

#include <optional>
#include <string>

namespace anim {

// Animates one property from a start value to an end value. With only some of from, to and by
// given, the missing ends come from the value underneath (the model, or earlier animations):
// from+to, from+by (to = from + by), by+to (from = to − by), from alone (to the value underneath),
// to alone (from the value underneath), by alone (from the value underneath, by that much). None:
// nothing shows.
class BasicAnimation : public Animation {
public:
    static std::shared_ptr<BasicAnimation> create(std::string keyPath = {});
    std::shared_ptr<Animation> copy() const override;

    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath);
    const std::optional<AnimationValue>& fromValue() const { return m_from; }
    void setFromValue(std::optional<AnimationValue> value) { m_from = std::move(value); }
    const std::optional<AnimationValue>& toValue() const { return m_to; }
    void setToValue(std::optional<AnimationValue> value) { m_to = std::move(value); }
    const std::optional<AnimationValue>& byValue() const { return m_by; }
    void setByValue(std::optional<AnimationValue> value) { m_by = std::move(value); }

protected:
    explicit BasicAnimation(std::string keyPath);
    void applyProgress(double progress, PresentationBuilder& builder) const override;

private:
    std::string m_keyPath;
    KeyPath m_path = KeyPath::Unknown;
    std::optional<AnimationValue> m_from, m_to, m_by;
};

} // namespace anim
