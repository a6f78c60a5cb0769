#pragma once

#include <memory>

namespace anim {

class Animation;

// Told when an animation added to a layer starts and stops. The animation passed is the layer's
// own copy (Layer::addAnimation copies), the one animationForKey returns. Held weakly.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    // The layer's clock reached the animation's begin time.
    virtual void animationDidStart(const std::shared_ptr<Animation>& animation) { (void)animation; }
    // finished is true when the animation ran to the end of its active duration, false when it
    // was removed before (by key, by being replaced under its key, by removeAllAnimations, or with
    // its layer).
    virtual void animationDidStop(const std::shared_ptr<Animation>& animation, bool finished) {
        (void)animation;
        (void)finished;
    }
};

} // namespace anim
