#pragma once

#include "platform/animation/Animation.h"

#include <memory>
#include <vector>

namespace anim {

// Runs several animations on one clock: the children's begin times and durations are measured
// on the group's local time (0 is the group's start), and the group's own timing (duration,
// repeat, speed, timing function, fill) applies to all of them. Whatever a child would do past
// the group's duration is cut. The children's fill modes still decide what they show inside the
// group outside their own active periods. Only the group's delegate is told of start and stop.
class AnimationGroup : public Animation {
public:
    static std::shared_ptr<AnimationGroup> create(std::vector<std::shared_ptr<Animation>> animations = {});
    std::shared_ptr<Animation> copy() const override;

    const std::vector<std::shared_ptr<Animation>>& animations() const { return m_animations; }
    // Null entries, and any that would make the group contain itself, are left out.
    void setAnimations(std::vector<std::shared_ptr<Animation>> animations);
    // Whether the animation is among the children, at any depth.
    bool contains(const Animation* animation) const;

protected:
    AnimationGroup() = default;
    void applyProgress(double progress, PresentationBuilder& builder) const override;

private:
    std::vector<std::shared_ptr<Animation>> m_animations;
};

} // namespace anim
