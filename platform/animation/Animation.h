#pragma once

#include "platform/animation/AnimationDelegate.h"
#include "platform/animation/TimingFunction.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace anim {

class PresentationBuilder;

// What an animation shows outside its active period: nothing (the property returns to the value
// underneath), its last state afterwards, its first state before it begins, or both.
enum class FillMode { Removed, Forwards, Backwards, Both };

// The timing every animation shares. Times are in seconds; a NaN given to a setter stands for
// the default (markup may carry anything). An animation lives on its parent's
// clock: a layer's media time (currentMediaTime) for an animation added to a layer, the group's
// local time for an animation inside a group. With t the parent's time:
//   elapsed = (t − beginTime) × |speed|; the animation is active while 0 ≤ elapsed < active duration,
//   active duration = repeatDuration, else duration × repeatCount (× 2 when it autoreverses);
//   its local time is elapsed + timeOffset, wrapped around the active duration, so an offset
//   starts it part way through and the part skipped plays at the end;
//   each repetition maps its time through timingFunction to the fraction of the change shown.
class Animation : public std::enable_shared_from_this<Animation> {
public:
    using StopHandler = std::function<void(const std::shared_ptr<Animation>& animation, bool finished)>;

    // Length of one run; 0 (the default) stands for 0.25 s, or for the duration of the transaction
    // the animation is added in when one was set.
    static constexpr double kDefaultDuration = 0.25;

    virtual ~Animation() = default;
    // A deep copy (groups copy their children). Layers keep a copy of what they are given.
    virtual std::shared_ptr<Animation> copy() const = 0;

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = std::isnan(seconds) ? 0 : seconds; }
    // On the parent's clock; 0 for an animation added to a layer means "when the transaction
    // that adds it commits" (the layer then stores the resolved time).
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time) { m_beginTime = std::isnan(time) ? 0 : time; }
    double timeOffset() const { return m_timeOffset; }
    void setTimeOffset(double seconds) { m_timeOffset = std::isfinite(seconds) ? seconds : 0; }
    // How many runs, fractions allowed; 0 means 1; HUGE_VAL (infinity) repeats for ever.
    double repeatCount() const { return m_repeatCount; }
    void setRepeatCount(double count) { m_repeatCount = std::isnan(count) ? 0 : count; }
    // When positive, the active duration itself (it overrides repeatCount).
    double repeatDuration() const { return m_repeatDuration; }
    void setRepeatDuration(double seconds) { m_repeatDuration = std::isnan(seconds) ? 0 : seconds; }
    // Each run plays forwards, then backwards.
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool value) { m_autoreverses = value; }
    // 2 plays twice as fast; 0 stands still at timeOffset; a negative speed plays backwards.
    double speed() const { return m_speed; }
    void setSpeed(double value) { m_speed = std::isnan(value) ? 1 : value; }
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode) { m_fillMode = mode; }
    // Whether the layer drops the animation when it finishes (otherwise it stays and its fill
    // mode decides what it shows afterwards).
    bool removedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool value) { m_removedOnCompletion = value; }
    // Nothing means linear.
    const std::optional<TimingFunction>& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(std::optional<TimingFunction> function) { m_timingFunction = function; }

    std::shared_ptr<AnimationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<AnimationDelegate>& delegate) { m_delegate = delegate; }
    // Called after the delegate's animationDidStop. Beware of capturing owners strongly: the
    // layer keeps the animation (and so the handler) until it is removed.
    const StopHandler& stopHandler() const { return m_stopHandler; }
    void setStopHandler(StopHandler handler) { m_stopHandler = std::move(handler); }

    // The duration actually used for one run.
    double effectiveDuration() const { return m_duration > 0 ? m_duration : kDefaultDuration; }
    // The length of the active period in the animation's own time (infinite when repeating for
    // ever).
    double activeDuration() const;
    // When the active period ends, on the parent's clock (infinite for a speed of 0).
    double endTime() const;
    // Whether what the animation shows stays the same all through its active period: it stands
    // still (a speed of 0), its runs never end (an infinite duration), or they advance too slowly
    // for any change to show (less than a millionth of a run in ten thousand years). Such an
    // animation needs a frame when it begins and when it ends, and none in between.
    bool isStill() const;

    // The fraction of the change shown at the parent's time t, after the timing function (it
    // may leave [0, 1] for overshooting curves); nothing when the animation shows nothing then.
    std::optional<double> progressAt(double parentTime) const;
    // Applies the value(s) the animation gives at the parent's time t.
    void applyAt(double parentTime, PresentationBuilder& builder) const;

protected:
    Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;

    // progress: what progressAt answered.
    virtual void applyProgress(double progress, PresentationBuilder& builder) const = 0;

private:
    double m_duration = 0;
    double m_beginTime = 0;
    double m_timeOffset = 0;
    double m_repeatCount = 0;
    double m_repeatDuration = 0;
    bool m_autoreverses = false;
    double m_speed = 1;
    FillMode m_fillMode = FillMode::Removed;
    bool m_removedOnCompletion = true;
    std::optional<TimingFunction> m_timingFunction;
    std::weak_ptr<AnimationDelegate> m_delegate;
    StopHandler m_stopHandler;
};

} // namespace anim
