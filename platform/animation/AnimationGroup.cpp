/*
 * Builds and evaluates groups: setAnimations filters the child list with contains to refuse
 * cycles, copy deep-copies each child, and applyProgress hands every child a local time.
 */
#include "platform/animation/AnimationGroup.h"

namespace anim {

std::shared_ptr<AnimationGroup> AnimationGroup::create(std::vector<std::shared_ptr<Animation>> animations) {
    std::shared_ptr<AnimationGroup> group(new AnimationGroup);
    group->setAnimations(std::move(animations));
    return group;
}

std::shared_ptr<Animation> AnimationGroup::copy() const {
    // The copy constructor copies only the pointers, so the children stay shared until the loop
    // below replaces each one with its own copy.
    std::shared_ptr<AnimationGroup> group(new AnimationGroup(*this));
    // A copy must not share children: a layer's copy is independent of what the caller keeps.
    for (auto& child : group->m_animations)
        child = child->copy();
    return group;
}

bool AnimationGroup::contains(const Animation* animation) const {
    for (const auto& child : m_animations) {
        if (child.get() == animation)
            return true;
        if (auto* group = dynamic_cast<const AnimationGroup*>(child.get());
            group && group->contains(animation))
            return true;
    }
    return false;
}

void AnimationGroup::setAnimations(std::vector<std::shared_ptr<Animation>> animations) {
    m_animations.clear();
    for (auto& animation : animations) {
        // Example: if group A already holds B, then B.setAnimations({A}) drops A, because A
        // contains B.
        if (!animation || animation.get() == this)
            continue;
        // A group holding itself, however deep, would copy and evaluate for ever.
        if (auto* group = dynamic_cast<const AnimationGroup*>(animation.get());
            group && group->contains(this))
            continue;
        m_animations.push_back(std::move(animation));
    }
}

void AnimationGroup::applyProgress(double progress, PresentationBuilder& builder) const {
    // A group with duration 0 runs 0.25 s, so progress 0.5 gives each child the local time 0.125;
    // each child applies its own timing to it.
    const double localTime = progress * effectiveDuration();
    for (const auto& child : m_animations)
        child->applyAt(localTime, builder);
}

} // namespace anim
