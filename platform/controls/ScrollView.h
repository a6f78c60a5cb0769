#pragma once

#include "platform/controls/ScrollMotion.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace core {
class Timer;
}

namespace ui {

class ScrollView;

// What a scroll view tells its delegate. Every call is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // The content offset changed (a drag, a deceleration step, an animation step or a setter).
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    // The finger lifted after a drag; `willDecelerate` says whether the content keeps moving.
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
    // An animated setContentOffset reached its end.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
};

// A view whose content is larger than itself: the finger drags it, and on release it carries on
// with the finger's speed and slows down, springs back when pulled past an end (the rubber
// band), or, with paging, settles on the nearest page in the direction of the flick. The content
// offset is the bounds origin, so subviews scroll with it.
//
// Touches on content: with delaysContentTouches a touch going down on a subview is held back;
// it reaches the subview when it is still at rest after kTouchDelay seconds, or on lift-off if
// the finger lifts sooner (a tap). Once the finger moves further than kDragThreshold along a
// scrollable direction the scroll view drags, and with canCancelContentTouches a subview that
// already has the touch gets touchesCancelled.
//
// Motion runs on a timer on the main run loop's clock that exists only while something moves.
class ScrollView : public View {
public:
    static constexpr double kTouchDelay = 0.15;
    static constexpr double kDragThreshold = 10;
    // Length of an animated setContentOffset.
    static constexpr double kAnimationDuration = 0.3;

    static std::shared_ptr<ScrollView> create(const gfx::Rect& frame = {});
    explicit ScrollView(const gfx::Rect& frame = {});
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }

    gfx::Size contentSize() const noexcept { return m_contentSize; }
    // A component that is not finite and positive counts as 0.
    void setContentSize(gfx::Size size);
    gfx::Point contentOffset() const { return bounds().origin(); }
    // Stops any motion. Animated: moves there in kAnimationDuration, telling the delegate at
    // each step and at the end. An offset that is not finite is ignored.
    void setContentOffset(gfx::Point offset, bool animated = false);

    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isScrollEnabled() const noexcept { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isPagingEnabled() const noexcept { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const noexcept { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool showsHorizontalScrollIndicator() const noexcept { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows);
    bool showsVerticalScrollIndicator() const noexcept { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows);
    // Stored for the status bar's tap.
    bool scrollsToTop() const noexcept { return m_scrollsToTop; }
    void setScrollsToTop(bool flag) { m_scrollsToTop = flag; }
    bool delaysContentTouches() const noexcept { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool delays) { m_delaysContentTouches = delays; }
    bool canCancelContentTouches() const noexcept { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool can) { m_canCancelContentTouches = can; }

    // A finger is down on the scroll view or its content.
    bool isTracking() const { return !m_touch.expired(); }
    bool isDragging() const noexcept { return m_dragging; }
    // Moving on its own after a drag (coasting, springing back or settling on a page).
    bool isDecelerating() const noexcept { return m_motion == Motion::Decelerating; }

    // The indicators currently shown (null when there is none), for tests and view dumps.
    std::shared_ptr<View> horizontalScrollIndicator() const { return m_horizontalIndicator; }
    std::shared_ptr<View> verticalScrollIndicator() const { return m_verticalIndicator; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    bool shouldTakeOverTouch(const Touch& touch) override;
    bool shouldDelayTouch(const Touch& touch, View& target) override;

protected:
    // The content offset moved (before the delegate hears of it): subclasses that place content
    // by what is visible lay it out again here.
    virtual void contentOffsetDidChange() {}

private:
    enum class Motion { None, Decelerating, Animating };
    struct Sample {
        double time;
        gfx::Point location;
    };

    gfx::Point maximumOffset() const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    // Moves the bounds origin and tells the delegate when it changed.
    void applyOffset(gfx::Point offset);
    void startTracking(const std::shared_ptr<Touch>& touch);
    void beginDragging(gfx::Point location);
    void dragTo(gfx::Point location);
    void endTracking();
    void releaseDrag(gfx::Point velocity);
    // Starts moving from the current offset with `velocity` (points per second of offset);
    // answers whether anything moves.
    bool startDeceleration(gfx::Point velocity);
    ScrollMotion::Axis axisMotion(double offset, double velocity, double maximum, double pageSize,
                                  double dragStartOffset, bool scrolls) const;
    gfx::Point velocityAtRelease() const;
    void stopMotion();
    void startTimer();
    void tick();
    void deliverDelayedTouch();
    void updateIndicators();
    std::shared_ptr<View> makeIndicator();

    gfx::Size m_contentSize;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_showsHorizontalIndicator = true;
    bool m_showsVerticalIndicator = true;
    bool m_scrollsToTop = true;
    bool m_delaysContentTouches = true;
    bool m_canCancelContentTouches = true;

    // The finger.
    std::weak_ptr<Touch> m_touch;
    std::weak_ptr<View> m_delayedTarget; // a subview waiting for a held-back touch
    std::shared_ptr<core::Timer> m_delayTimer;
    bool m_dragging = false;
    bool m_takingOver = false; // between claiming a touch and receiving its first move
    bool m_touchStoppedMotion = false;
    gfx::Point m_dragStartLocation; // window coordinates
    gfx::Point m_dragStartOffset;
    std::vector<Sample> m_samples;

    // Motion without the finger.
    Motion m_motion = Motion::None;
    ScrollMotion m_scrollMotion;
    gfx::Point m_animationFrom;
    gfx::Point m_animationTo;
    double m_animationStart = 0;
    std::shared_ptr<core::Timer> m_timer;

    std::shared_ptr<View> m_horizontalIndicator;
    std::shared_ptr<View> m_verticalIndicator;
};

} // namespace ui
