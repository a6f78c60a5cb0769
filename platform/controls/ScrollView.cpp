/*
 * Moves a scroll view's content offset, which is its bounds origin, in response to touches and to
 * timed motion. On touch-down, touchesBegan calls startTracking. Each move goes to touchesMoved,
 * which calls beginDragging once the finger passes the threshold and then dragTo. On lift or
 * cancel, releaseDrag turns the finger's recent speed into per-axis ScrollMotion through
 * axisMotion and starts a repeating timer. tick then advances either that motion or an eased
 * setContentOffset animation, and every change goes through applyOffset, which moves the bounds,
 * updates the indicators, and tells the subclass and then the delegate. A touch held back for a
 * subview waits in m_delayedTarget until a one-shot timer fires or the finger lifts, and is
 * dropped once a drag begins.
 */
#include "platform/controls/ScrollView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Period of the motion timer. tick reads the clock itself each time, so a late tick makes the
// motion less smooth but does not change where it is.
constexpr double kFrameInterval = 1.0 / 60.0;
// A release faster than this (points per second) moves on to the next page in its direction.
constexpr double kPagingFlickVelocity = 250;
// The finger's speed at release is measured over the last this many seconds of its path.
constexpr double kVelocityWindow = 0.1;
// Pulled past an end, the content follows the finger less and less: the phone's rubber band.
constexpr double kRubberBandFactor = 0.55;
// Indicator bar width across its axis, gap from the view's edges, and the shortest length it keeps
// even when pulled far past an end.
constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorInset = 2;
constexpr double kIndicatorMinimumLength = 7;

// Shrinks an overshoot so it grows ever more slowly and never reaches `dimension`. For example,
// 100 points of pull in a 320-point view gives 100 * 0.55 / 320 = 0.171875, then (1 - 1 /
// 1.171875) * 320, which is about 47 points shown. Small pulls move about 0.55 of the finger.
double rubberBand(double distance, double dimension) {
    // A view of zero size has no room to pull into, and this check keeps the division below off a
    // zero dimension.
    if (dimension <= 0)
        return 0;
    return (1 - 1 / (distance * kRubberBandFactor / dimension + 1)) * dimension;
}

// Offset along one axis for a finger that would put it at `raw`.
double dragOffset(double raw, double minimum, double maximum, double dimension, bool bounces) {
    // With bounces off, the offset is held at the end. With bounces on, only the part past the end
    // is shrunk: raw -100 with minimum 0 in a 320-point view gives about -47.
    if (raw < minimum)
        return bounces ? minimum - rubberBand(minimum - raw, dimension) : minimum;
    if (raw > maximum)
        return bounces ? maximum + rubberBand(raw - maximum, dimension) : maximum;
    return raw;
}

// Motion start times and tick times share this clock. Finger samples use touch timestamps instead,
// and those are only compared with each other.
double now() {
    return core::RunLoop::main().now();
}

// The finger in the superview's coordinates, which do not move as the content scrolls.
gfx::Point fingerLocation(const Touch& touch, const View& view) {
    // In the scroll view's own coordinates the finger would seem to move whenever the content
    // offset moves, so a drag would feed back on itself.
    auto superview = view.superview();
    return touch.locationInView(superview.get());
}
} // namespace

// make_shared gives the view an owner, so the weak_from_this used by timers and protectors can
// lock.
std::shared_ptr<ScrollView> ScrollView::create(const gfx::Rect& frame) {
    return std::make_shared<ScrollView>(frame);
}

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
    // Content outside the visible bounds is not drawn.
    setClipsToBounds(true);
}

// Stops both timers so the run loop does not keep firing them. Their callbacks hold only weak
// references, so they would find no view anyway.
ScrollView::~ScrollView() {
    if (m_timer)
        m_timer->invalidate();
    if (m_delayTimer)
        m_delayTimer->invalidate();
}

void ScrollView::setContentSize(gfx::Size size) {
    // Not a number, infinite or negative: no content that way.
    auto valid = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    m_contentSize = {valid(size.width), valid(size.height)};
    // Whether each axis scrolls, and the indicator sizes, depend on the content size.
    updateIndicators();
}

// Cancels any deceleration or earlier animation first. An animated move to the current offset is
// applied at once, and no didEndScrollingAnimation is sent for it.
void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    stopMotion();
    if (!animated || offset == contentOffset()) {
        applyOffset(offset);
        return;
    }
    // The start point is captured now, and tick interpolates from it over kAnimationDuration.
    m_animationFrom = contentOffset();
    m_animationTo = offset;
    m_animationStart = now();
    m_motion = Motion::Animating;
    startTimer();
}

// Hiding drops the indicator view; a later updateIndicators with showing on builds a fresh one
// through makeIndicator.
void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    m_showsHorizontalIndicator = shows;
    if (!shows && m_horizontalIndicator) {
        m_horizontalIndicator->removeFromSuperview();
        m_horizontalIndicator.reset();
    }
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
    m_showsVerticalIndicator = shows;
    if (!shows && m_verticalIndicator) {
        m_verticalIndicator->removeFromSuperview();
        m_verticalIndicator.reset();
    }
}

// Content no larger than the view gives 0 on that axis: 300 wide in a 320-point view gives 0, and
// 960 high in a 480-point view gives 480.
gfx::Point ScrollView::maximumOffset() const {
    const gfx::Rect b = bounds();
    return {std::max(0.0, m_contentSize.width - b.width), std::max(0.0, m_contentSize.height - b.height)};
}

// Strictly larger only. Content exactly the view's size does not scroll, so drags ignore that axis
// and axisMotion leaves it at rest.
bool ScrollView::scrollsHorizontally() const {
    return m_contentSize.width > bounds().width;
}
bool ScrollView::scrollsVertically() const {
    return m_contentSize.height > bounds().height;
}

// Returning on an unchanged origin keeps indicators, subclass and delegate from hearing of moves
// that did not happen.
void ScrollView::applyOffset(gfx::Point offset) {
    const gfx::Rect b = bounds();
    if (b.origin() == offset)
        return;
    // Holds a strong reference for the rest of the call, because the delegate may drop the last
    // other one.
    auto protector = weak_from_this().lock();
    setBounds({offset.x, offset.y, b.width, b.height});
    updateIndicators();
    contentOffsetDidChange();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
}

// A touch is not held back when it is aimed at the scroll view itself or when a finger is already
// tracking. The target is kept weakly, and startTracking schedules its delivery.
bool ScrollView::shouldDelayTouch(const Touch& /*touch*/, View& target) {
    if (!m_delaysContentTouches || !m_scrollEnabled || &target == this || isTracking())
        return false;
    m_delayedTarget = target.weak_from_this();
    return true;
}

// Measures total travel since touch-down, only along directions that scroll. m_takingOver makes
// the following touchesCancelled from the content be ignored, and lets the next move start a drag
// without the threshold.
bool ScrollView::shouldTakeOverTouch(const Touch& touch) {
    if (!m_scrollEnabled || !m_canCancelContentTouches)
        return false;
    const gfx::Point moved = touch.locationInView(nullptr) - touch.startLocationInView(nullptr);
    if ((scrollsHorizontally() && std::abs(moved.x) > kDragThreshold) ||
        (scrollsVertically() && std::abs(moved.y) > kDragThreshold)) {
        m_takingOver = true;
        return true;
    }
    return false;
}

// Resets all per-finger state for a new touch.
void ScrollView::startTracking(const std::shared_ptr<Touch>& touch) {
    m_touch = touch;
    m_dragging = false;
    m_takingOver = false;
    // Content that is still moving when the finger lands is stopped, and the touch is never passed
    // to the content.
    m_touchStoppedMotion = m_motion != Motion::None;
    if (m_touchStoppedMotion) {
        // A touch that stops moving content is not a tap on it.
        stopMotion();
        m_delayedTarget.reset();
    }
    m_dragStartLocation = fingerLocation(*touch, *this);
    m_dragStartOffset = contentOffset();
    // The down point is the first sample, so a quick flick with a single move still has two
    // samples for its speed.
    m_samples.assign(1, {touch->timestamp(), m_dragStartLocation});
    // The delay timer is scheduled only when shouldDelayTouch stored a target that still exists.
    if (!m_delayedTarget.expired()) {
        std::weak_ptr<View> weakSelf = weak_from_this();
        m_delayTimer = core::RunLoop::main().scheduleTimer(kTouchDelay, false, [weakSelf](core::Timer&) {
            if (auto self = std::static_pointer_cast<ScrollView>(weakSelf.lock()))
                self->deliverDelayedTouch();
        });
    }
}

// Clearing the target first keeps a touch already delivered from being delivered again at
// lift-off.
void ScrollView::deliverDelayedTouch() {
    m_delayTimer.reset();
    auto target = m_delayedTarget.lock();
    m_delayedTarget.reset();
    auto touch = m_touch.lock();
    // The touch is handed on only if a drag has not begun and the touch still belongs to this
    // view.
    if (target && touch && !m_dragging && touch->view().get() == this)
        Application::shared().passTouchDown(touch, target);
}

void ScrollView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!m_scrollEnabled || touches.empty())
        return View::touchesBegan(touches, event);
    // Only the first touch is tracked; with scrolling off, touches get View's own handling.
    startTracking(touches.front());
}

void ScrollView::touchesMoved(const TouchSet& touches, const Event& event) {
    if (!m_scrollEnabled || touches.empty())
        return View::touchesMoved(touches, event);
    const auto& touch = touches.front();
    // Read before startTracking can reset it, and cleared because it applies only to the first
    // move after a takeover.
    const bool tookOver = m_takingOver;
    m_takingOver = false;
    // A touch this view never saw begin, such as one taken over from content, starts tracking
    // here.
    if (touch != m_touch.lock())
        startTracking(touch);
    const gfx::Point location = fingerLocation(*touch, *this);
    m_samples.push_back({touch->timestamp(), location});
    // Keeps twice the window that velocityAtRelease reads, so the vector stays small during a long
    // drag.
    std::erase_if(m_samples,
                  [&](const Sample& s) { return s.time < touch->timestamp() - 2 * kVelocityWindow; });
    if (!m_dragging) {
        const gfx::Point moved = location - m_dragStartLocation;
        if (!tookOver && !(scrollsHorizontally() && std::abs(moved.x) > kDragThreshold) &&
            !(scrollsVertically() && std::abs(moved.y) > kDragThreshold))
            return;
        // The same threshold as shouldTakeOverTouch, measured from where tracking started.
        beginDragging(location);
    }
    dragTo(location);
}

// Once a drag starts, the held-back touch is never given to the content.
void ScrollView::beginDragging(gfx::Point location) {
    m_dragging = true;
    if (m_delayTimer) {
        m_delayTimer->invalidate();
        m_delayTimer.reset();
    }
    m_delayedTarget.reset();
    // Start from here, so the content does not jump by the distance it took to tell a drag.
    m_dragStartLocation = location;
    m_dragStartOffset = contentOffset();
    auto protector = weak_from_this().lock();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewWillBeginDragging(*this);
}

// raw is the start offset minus the finger's travel. For example, a drag that started at offset
// 100 with the finger moved up 30 gives 130. An axis that does not scroll keeps its current
// offset.
void ScrollView::dragTo(gfx::Point location) {
    const gfx::Rect b = bounds();
    const gfx::Point maximum = maximumOffset();
    gfx::Point offset = contentOffset();
    const gfx::Point raw = m_dragStartOffset - (location - m_dragStartLocation);
    if (scrollsHorizontally())
        offset.x = dragOffset(raw.x, 0, maximum.x, b.width, m_bounces);
    if (scrollsVertically())
        offset.y = dragOffset(raw.y, 0, maximum.y, b.height, m_bounces);
    applyOffset(offset);
}

void ScrollView::touchesEnded(const TouchSet& touches, const Event& event) {
    if (!m_scrollEnabled || touches.empty())
        return View::touchesEnded(touches, event);
    const auto& touch = touches.front();
    // Ends of touches other than the tracked one are ignored.
    if (touch != m_touch.lock())
        return;
    // The lift-off point is the last sample, so the final stretch counts toward the release speed.
    m_samples.push_back({touch->timestamp(), fingerLocation(*touch, *this)});
    if (m_dragging)
        return releaseDrag(velocityAtRelease());
    // The target and stoppedMotion are read before endTracking clears them.
    auto target = m_delayedTarget.lock();
    const bool stoppedMotion = m_touchStoppedMotion;
    endTracking();
    // The touch is delivered only if it is still this view's own, with down and up together at
    // once.
    if (target && touch->view().get() == this) {
        // A tap that came sooner than the delay: the content gets all of it now.
        if (Application::shared().passTouchDown(touch, target))
            target->touchesEnded(touches, event);
    } else if (stoppedMotion) {
        // Caught in mid-flight and let go: settle on a page or back inside the ends.
        startDeceleration({0, 0});
    }
}

void ScrollView::touchesCancelled(const TouchSet& touches, const Event& event) {
    // Taking a touch over cancels it for the content, which may pass that up to us.
    if (m_takingOver)
        return;
    if (!m_scrollEnabled || touches.empty())
        return View::touchesCancelled(touches, event);
    if (touches.front() != m_touch.lock())
        return;
    // A cancelled drag releases with no speed: the content does not coast, but it still springs
    // back or settles on a page.
    if (m_dragging)
        return releaseDrag({0, 0});
    const bool stoppedMotion = m_touchStoppedMotion;
    endTracking();
    if (stoppedMotion)
        startDeceleration({0, 0});
}

// Clearing m_dragging here lets updateIndicators hide the bars when releaseDrag finds nothing to
// move.
void ScrollView::endTracking() {
    m_touch.reset();
    m_dragging = false;
    m_touchStoppedMotion = false;
    m_delayedTarget.reset();
    m_samples.clear();
    if (m_delayTimer) {
        m_delayTimer->invalidate();
        m_delayTimer.reset();
    }
}

// Walks back from the newest sample while within kVelocityWindow and takes the oldest such sample.
// For example, samples at 1.05 s (y 260) and 1.12 s (y 200) give (260 - 200) / 0.07, about 857
// points per second of offset. A finger that rested longer than the window before lifting leaves
// only the last sample in range, so the speed is 0.
gfx::Point ScrollView::velocityAtRelease() const {
    if (m_samples.size() < 2)
        return {0, 0};
    const Sample& last = m_samples.back();
    const Sample* first = &last;
    for (auto it = m_samples.rbegin(); it != m_samples.rend() && last.time - it->time <= kVelocityWindow;
         ++it)
        first = &*it;
    const double elapsed = last.time - first->time;
    if (elapsed <= 0)
        return {0, 0};
    // The content moves against the finger.
    return {(first->location.x - last.location.x) / elapsed, (first->location.y - last.location.y) / elapsed};
}

// The delegate hears of the release after the motion is set up, so isDecelerating already answers
// correctly inside the callback.
void ScrollView::releaseDrag(gfx::Point velocity) {
    auto protector = weak_from_this().lock();
    endTracking();
    const bool moves = startDeceleration(velocity);
    if (!moves)
        updateIndicators();
    if (auto delegate = m_delegate.lock())
        delegate->scrollViewDidEndDragging(*this, moves);
}

// For example, with paging on, pages of 320 and a drag that began at 640 (page 2): a release at
// 736 (position 2.3) with speed 100 gives round(2.3) = 2, so the target is 640. With speed 400 it
// gives floor(2.3) + 1 = 3, so the target is 960. Clamping to maximum keeps a last partial page
// reachable.
ScrollMotion::Axis ScrollView::axisMotion(double offset, double velocity, double maximum, double pageSize,
                                          double dragStartOffset, bool scrolls) const {
    const double time = now();
    if (!scrolls)
        return ScrollMotion::Axis::rest(offset);
    if (!m_pagingEnabled || pageSize <= 0)
        return ScrollMotion::Axis::coast(offset, velocity, 0, maximum, m_bounces, time);
    // Paging: the nearest page, or the next one in the direction of a flick, never more than one
    // page from where the drag began.
    const double position = offset / pageSize;
    const double startPage = std::round(dragStartOffset / pageSize);
    double page = std::round(position);
    if (velocity > kPagingFlickVelocity)
        page = std::floor(position) + 1;
    else if (velocity < -kPagingFlickVelocity)
        page = std::ceil(position) - 1;
    page = std::clamp(page, startPage - 1, startPage + 1);
    const double target = std::clamp(page * pageSize, 0.0, maximum);
    // Arrive without overshooting the page: a spring started faster than this would pass it.
    const double distance = offset - target;
    // For example, offset 1000, target 960 and velocity -900 toward it: 15 * 40 = 600 is less than
    // 900, so the velocity becomes -600.
    if (velocity * distance < 0 && std::abs(velocity) > ScrollMotion::kPagingRate * std::abs(distance))
        velocity = -ScrollMotion::kPagingRate * distance;
    return ScrollMotion::Axis::spring(offset, velocity, target, ScrollMotion::kPagingRate, time);
}

// After a tap that stopped motion, m_dragStartOffset is the offset at touch-down, so paging still
// limits the result to one page from there.
bool ScrollView::startDeceleration(gfx::Point velocity) {
    const gfx::Point offset = contentOffset();
    const gfx::Point maximum = maximumOffset();
    const gfx::Rect b = bounds();
    m_scrollMotion = ScrollMotion(
        axisMotion(offset.x, velocity.x, maximum.x, b.width, m_dragStartOffset.x, scrollsHorizontally()),
        axisMotion(offset.y, velocity.y, maximum.y, b.height, m_dragStartOffset.y, scrollsVertically()));
    if (m_scrollMotion.isFinished()) {
        // Nothing to do, but a rest that lands between whole points is taken as it is.
        applyOffset(m_scrollMotion.advance(now()));
        return false;
    }
    m_motion = Motion::Decelerating;
    startTimer();
    return true;
}

// Only ends the motion and its timer; callers update the indicators themselves.
void ScrollView::stopMotion() {
    m_motion = Motion::None;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

// One timer serves both the animation and the deceleration, and m_motion decides what each tick
// does. A running timer is reused.
void ScrollView::startTimer() {
    if (m_timer)
        return;
    std::weak_ptr<View> weakSelf = weak_from_this();
    m_timer = core::RunLoop::main().scheduleTimer(kFrameInterval, true, [weakSelf](core::Timer&) {
        if (auto self = std::static_pointer_cast<ScrollView>(weakSelf.lock()))
            self->tick();
    });
}

void ScrollView::tick() {
    auto protector = weak_from_this().lock();
    const double time = now();
    if (m_motion == Motion::Animating) {
        // Smoothstep easing: u = 0.25 gives 0.15625, and u = 0.5 gives 0.5.
        const double u = std::clamp((time - m_animationStart) / kAnimationDuration, 0.0, 1.0);
        const double eased = u * u * (3 - 2 * u);
        if (u < 1)
            return applyOffset(m_animationFrom + gfx::Point((m_animationTo.x - m_animationFrom.x) * eased,
                                                            (m_animationTo.y - m_animationFrom.y) * eased));
        // The motion is set to None before the last step, and the explicit updateIndicators covers
        // the case where applyOffset returns early because the offset did not change.
        stopMotion();
        applyOffset(m_animationTo);
        updateIndicators();
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewDidEndScrollingAnimation(*this);
    } else if (m_motion == Motion::Decelerating) {
        // The last step is still reported as decelerating; the delegate may start something new.
        const gfx::Point offset = m_scrollMotion.advance(time);
        const bool finished = m_scrollMotion.isFinished();
        applyOffset(offset);
        // scrollViewDidScroll may have started an animation or stopped the motion, and then this
        // tick does not end it.
        if (!finished || m_motion != Motion::Decelerating)
            return;
        stopMotion();
        updateIndicators();
        if (auto delegate = m_delegate.lock())
            delegate->scrollViewDidEndDecelerating(*this);
    } else {
        // A tick with nothing moving stops its own timer.
        stopMotion();
    }
}

// Not interactive, so touches pass through it. It is a translucent black rounded bar whose radius
// is half its thin side.
std::shared_ptr<View> ScrollView::makeIndicator() {
    auto indicator = View::create();
    indicator->setUserInteractionEnabled(false);
    indicator->setOpaque(false);
    indicator->setDrawHook([](View& view, gfx::Context& context, const gfx::Rect&) {
        const gfx::Rect b = view.bounds();
        context.setFillColor(gfx::Color::gray(0, 0.5));
        context.beginPath();
        context.addRoundedRect(b, std::min(b.width, b.height) / 2);
        context.fillPath();
    });
    addSubview(indicator);
    return indicator;
}

// For example, a 480-point view with 960 of content at offset 240 and no horizontal bar: visible
// is 476, length is 476 * 480 / 960 = 238, fraction is 0.5, and y is 2 + 238 * 0.5 = 121. Pulled
// 50 past the top, the length becomes 188 at y 2.
void ScrollView::updateIndicators() {
    const bool active = m_dragging || m_motion != Motion::None;
    const bool horizontal = active && m_showsHorizontalIndicator && scrollsHorizontally();
    const bool vertical = active && m_showsVerticalIndicator && scrollsVertically();
    const gfx::Rect b = bounds();
    const gfx::Point maximum = maximumOffset();
    // Length in proportion to the part shown, shortened while pulled past an end.
    auto place = [](double offset, double maximum, double visible, double viewSize, double contentSize) {
        const double overscroll = offset < 0 ? -offset : std::max(0.0, offset - maximum);
        const double length =
            std::max(kIndicatorMinimumLength, visible * viewSize / contentSize - overscroll);
        const double fraction = maximum > 0 ? std::clamp(offset / maximum, 0.0, 1.0) : 0;
        return std::pair(kIndicatorInset + (visible - length) * fraction, length);
    };
    auto show = [this](std::shared_ptr<View>& indicator, const gfx::Rect& frame) {
        if (!indicator)
            indicator = makeIndicator();
        indicator->setFrame(frame);
        indicator->setHidden(false);
        // Above the content, which may have been added after it.
        bool onTop = false;
        // Scans from the frontmost subview down while the views are indicators. If this indicator
        // is among them, it is already above all content, so it is not reordered on every frame.
        const auto& all = subviews();
        for (auto it = all.rbegin();
             it != all.rend() && (*it == m_horizontalIndicator || *it == m_verticalIndicator); ++it)
            onTop = onTop || *it == indicator;
        if (!onTop)
            bringSubviewToFront(indicator);
    };
    if (horizontal) {
        // Leaves the corner for the other bar when both show.
        const double visible = b.width - 2 * kIndicatorInset - (vertical ? kIndicatorThickness : 0);
        auto [x, length] = place(b.x, maximum.x, visible, b.width, m_contentSize.width);
        show(m_horizontalIndicator,
             {b.x + x, b.y + b.height - kIndicatorInset - kIndicatorThickness, length, kIndicatorThickness});
    } else if (m_horizontalIndicator) {
        m_horizontalIndicator->setHidden(true);
    }
    if (vertical) {
        const double visible = b.height - 2 * kIndicatorInset - (horizontal ? kIndicatorThickness : 0);
        auto [y, length] = place(b.y, maximum.y, visible, b.height, m_contentSize.height);
        show(m_verticalIndicator,
             {b.x + b.width - kIndicatorInset - kIndicatorThickness, b.y + y, kIndicatorThickness, length});
    } else if (m_verticalIndicator) {
        m_verticalIndicator->setHidden(true);
    }
}

} // namespace ui
