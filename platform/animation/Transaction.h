#pragma once

#include "platform/animation/TimingFunction.h"

#include <functional>
#include <memory>
#include <optional>

namespace anim {

class Layer;
struct AnimationEntry;

// An explicit group of animation changes: animations added between begin() and the matching
// commit() all get their begin time resolved at the outermost commit, so they start together.
// Transactions nest. There are no implicit transactions: outside begin/commit an added animation
// is resolved at once. Main thread only.
class Transaction {
public:
    static void begin();
    // Ends the innermost transaction; a commit without a begin is ignored.
    static void commit();
    // Whether an explicit transaction is open.
    static bool isActive();

    // The duration given to animations added in this transaction (and those nested in it) that
    // have none of their own; 0: none set.
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    // Likewise the timing function of animations that have none.
    static std::optional<TimingFunction> animationTimingFunction();
    static void setAnimationTimingFunction(std::optional<TimingFunction> function);
    // Kept for callers that animate property changes themselves (the view layer): whether they
    // should apply changes without animating them.
    static bool disableActions();
    static void setDisableActions(bool disable);
    // Called once every animation added after this call in this transaction has stopped
    // (finished or removed), or right after the commit when there is none. It runs on the
    // animation clock's next frame, never inside commit().
    static void setCompletionBlock(std::function<void()> block);

private:
    friend class Layer;
    // Layer::addAnimation: applies the open transactions' defaults and takes the entry into the
    // innermost one; answers false when no transaction is open (the caller resolves at once).
    static bool enroll(const std::shared_ptr<Layer>& layer, const std::shared_ptr<AnimationEntry>& entry);
    // Resolves a begin time of 0 to `now` and lets the entry show.
    static void resolve(AnimationEntry& entry, double now);
};

} // namespace anim
