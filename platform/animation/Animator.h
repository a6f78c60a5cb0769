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

// The process-wide animation clock. It knows the layers with animations, and while what any of
// them shows changes it ticks about 60 times a second on the main run loop (a repeating
// core::Timer, so the manual and virtual clocks drive it): each tick delivers the animations'
// start and stop notifications, drops finished animations that are removed on completion, then
// calls the frame callback the compositor registered. Animations that wait for their begin time or
// stand still (Animation::isStill) need no beat: one wake-up is set for the next time one of them
// begins or ends, and none when that is never. With nothing to show and no frame asked for, no
// timer runs: frames are produced only while something changes.
class Animator {
public:
    static constexpr double kFrameInterval = 1.0 / 60.0;

    // Created on first use, never destroyed.
    static Animator& shared();

    // Whether some animation has not finished yet (including those waiting for their begin time).
    bool isAnimating() const;
    // Whether the clock is currently ticking at the frame rate.
    bool isTicking() const;
    // Whether the last tick's picture may differ from the one before: an animation moved,
    // began, ended, or was added or removed.
    bool presentationChanged() const { return m_presentationChanged; }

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
    // An animation was added, committed or removed: the next tick shows the difference.
    void animationsChanged();
    // The earliest time at which what running animations show may change: `now` or earlier
    // while one plays, infinity when none ever will.
    double nextChange(double now) const;
    bool needsTicks(double now) const;
    // Ticks at the frame rate, waits for the next change, or stops, as the animations need.
    void ensureTicking();

    std::shared_ptr<core::Timer> m_wakeUp;
    double m_wakeUpTime = 0;
    bool m_changePending = false;
    bool m_presentationChanged = false;
    bool m_wasChanging = false;

    std::vector<std::weak_ptr<Layer>> m_layers;
    std::vector<std::function<void()>> m_queue;
    std::function<void(double)> m_frameCallback;
    std::shared_ptr<core::Timer> m_timer;
    bool m_frameRequested = false;
};

} // namespace anim
