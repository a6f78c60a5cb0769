#pragma once

#include "platform/animation/Animation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace anim {

// Bookkeeping of the engine, not for callers: a transaction's completion block waits until
// every animation added under it has stopped, however it stopped.
struct CompletionGroup {
    int pending = 0;
    bool committed = false;
    std::function<void()> block;
};

// One animation on a layer: the layer's own copy and where it is in its life.
struct AnimationEntry {
    std::string key; // empty: added without a key
    std::shared_ptr<Animation> animation;
    bool committed = false; // its begin time is resolved and it shows
    bool started = false;   // animationDidStart delivered
    bool stopped = false;   // animationDidStop delivered or queued
    bool removed = false;   // no longer on the layer
    std::vector<std::shared_ptr<CompletionGroup>> completions;
};

} // namespace anim
