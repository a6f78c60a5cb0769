#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace core {
class Timer;
}

namespace anim {

class Layer;
class Animation;
struct AnimationEntry;

// The process-wide animation clock. It knows the layers with animations, and while any of them
// animates it ticks about 60 times a second on the main run loop (a repeating core::Timer, so the
// manual and virtual clocks drive it): each tick delivers the animations' start and stop
// notifications, drops finished animations that are removed on completion, then calls the frame
// callback the compositor registered. When nothing animates and no frame is asked for, the
// timer stops: frames are produced only while something animates or changes.
class Animator {
public:
    static constexpr double kFrameInterval = 1.0 / 60.0;

    // Created on first use, never destroyed.
    static Animator& shared();

    // Whether some animation has not finished yet (including those waiting for their begin time).
    bool isAnimating() const;
    // Whether the clock is currently ticking.
    bool isTicking() const;

    // Advances to `now`: what one frame does (the timer calls it; tests and a compositor may too).
    void tick(double now);

    // The compositor's drawing hook, called once per frame with the frame's time.
    void setFrameCallback(std::function<void(double now)> callback);
    // Asks for one frame even though nothing animates (a model value changed). Layers ask on
    // their own when their model changes or an animation is removed.
    void requestFrame();

    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

private:
    friend class Layer;
    friend class Transaction;
    Animator() = default;
    ~Animator() = delete;

    // A layer gained an animation.
    void watch(const std::shared_ptr<Layer>& layer);
    // Queues a stop notification for the next tick.
    void queueStop(const std::shared_ptr<AnimationEntry>& entry, bool finished);
    // Queues any call for the next tick.
    void queue(std::function<void()> call);
    void deliverStop(const std::shared_ptr<AnimationEntry>& entry, bool finished);
    bool needsTicks() const;
    void ensureTicking();

    std::vector<std::weak_ptr<Layer>> m_layers;
    std::vector<std::function<void()>> m_queue;
    std::function<void(double)> m_frameCallback;
    std::shared_ptr<core::Timer> m_timer;
    bool m_frameRequested = false;
};

} // namespace anim
