/*
 * Provides the shared behaviour of single-ad views: the touch highlight, touch records and the
 * click feedback sequence. animateForClick disables interaction and pulses the click animation
 * view. When the pulse stops, a timer adds a spinner after kFeedbackDelay.
 * restoreAdAfterClickAnimation schedules removal of the spinner and pulse after the same delay,
 * or, if it arrives before the spinner is up, sets a flag so addSpinner schedules that removal.
 * The timers hold weak pointers and the destructor invalidates both.
 */
#include "ads/render/PennantSingleAdView.h"

#include "ads/core/PennantAd.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Touch.h"

#include <string>

PennantSingleAdView::PennantSingleAdView(const gfx::Rect& frame) : ui::View(frame) { setOpaque(true); }

PennantSingleAdView::~PennantSingleAdView() {
    // Pending timers are stopped so none fires for a view that is going away.
    if (m_removeSpinnerTimer)
        m_removeSpinnerTimer->invalidate();
    if (m_addSpinnerTimer)
        m_addSpinnerTimer->invalidate();
}

void PennantSingleAdView::setTouched(bool touched) {
    // An unchanged state returns early, so the highlight is never added twice.
    if (touched == m_touched)
        return;
    // The highlight is made lazily on the first touch, sized to the bounds at that moment, as 50%
    // grey at half alpha.
    if (!m_highlightView) {
        m_highlightView = ui::View::create(bounds());
        // The highlight takes no touches, so later events still land on the ad.
        m_highlightView->setUserInteractionEnabled(false);
        m_highlightView->setBackgroundColor(gfx::Color::gray(0.5, 0.5));
    }
    if (touched)
        addSubview(m_highlightView);
    else
        m_highlightView->removeFromSuperview();
    m_touched = touched;
}

std::string PennantSingleAdView::touchRecord(bool isTouchEnd, gfx::Point location, double atTime) {
    using core::NumberText;
    // Example: a touch end at (12, 30) gives "1,12,30," followed by the time as fixed-point text.
    // The coordinates are written with no decimals.
    return std::string(isTouchEnd ? "1," : "0,") + NumberText::fixed(location.x, 0) + "," +
           NumberText::fixed(location.y, 0) + "," + NumberText::fixed(atTime);
}

std::vector<std::string>& PennantSingleAdView::recordTouch(const ui::Touch& touch, bool isTouchEnd,
                                                           const ui::View* inView, double atTime,
                                                           std::vector<std::string>& history) {
    // The same vector is returned so calls can be chained.
    history.push_back(touchRecord(isTouchEnd, touch.locationInView(inView), atTime));
    return history;
}

std::shared_ptr<anim::KeyframeAnimation>
PennantSingleAdView::pulseAnimationWithDelegate(const std::shared_ptr<anim::AnimationDelegate>& delegate) {
    auto pulse = anim::KeyframeAnimation::create("transform");
    // The pulse grows the view to 1.4 times at 40% of 0.5 s (0.2 s), then shrinks it almost to
    // nothing.
    pulse->setValues({anim::Transform3D::identity(), anim::Transform3D::makeScale(1.4, 1.4, 1.0),
                      anim::Transform3D::makeScale(0.001, 0.001, 1.0)});
    pulse->setKeyTimes({0.0, 0.4, 1.0});
    pulse->setDuration(0.5);
    // The animation is kept and filled forwards, so the view stays shrunk until
    // stopAnimationAndRestore removes it.
    pulse->setRemovedOnCompletion(false);
    pulse->setFillMode(anim::FillMode::Forwards);
    pulse->setDelegate(delegate);
    return pulse;
}

void PennantSingleAdView::animateForClick() {
    // Interaction is turned off even without a target; the restore later turns it back on.
    setUserInteractionEnabled(false);
    auto target = clickAnimationView();
    if (!target)
        return;
    m_animatingForClick = true;
    // shared_from_this yields a ui::View, so a dynamic cast reaches the AnimationDelegate sibling
    // base.
    auto self = std::dynamic_pointer_cast<anim::AnimationDelegate>(shared_from_this());
    target->layer().addAnimation(pulseAnimationWithDelegate(self), kPulseAnimationKey);
}

// This runs a member step once after kFeedbackDelay. The weak capture makes the timer do nothing
// if the view is gone.
std::shared_ptr<core::Timer> PennantSingleAdView::scheduleOneShot(void (PennantSingleAdView::*step)(core::Timer&)) {
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    return core::RunLoop::main().scheduleTimer(kFeedbackDelay, false, [weakSelf, step](core::Timer& timer) {
        if (auto self = std::static_pointer_cast<PennantSingleAdView>(weakSelf.lock()))
            (self.get()->*step)(timer);
    });
}

void PennantSingleAdView::animationDidStop(const std::shared_ptr<anim::Animation>& /*animation*/, bool /*finished*/) {
    auto target = clickAnimationView();
    // The centre is taken now, in the coordinates of the target's superview where the spinner
    // goes, falling back to this view's centre.
    gfx::Point center = target ? target->frame().center() : bounds().center();
    // A spinner still pending from an earlier pulse is cancelled, so only one is added.
    if (m_addSpinnerTimer)
        m_addSpinnerTimer->invalidate();
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    m_addSpinnerTimer = core::RunLoop::main().scheduleTimer(kFeedbackDelay, false,
                                                            [weakSelf, center](core::Timer& timer) {
        if (auto self = std::static_pointer_cast<PennantSingleAdView>(weakSelf.lock()))
            self->addSpinner(timer, center);
    });
}

void PennantSingleAdView::addSpinner(core::Timer& timer, gfx::Point center) {
    // The protector keeps the view alive for the whole timer call.
    auto protector = shared_from_this();
    const auto theAd = ad();
    // A spinner style of 2 gives a grey spinner; any other value, or no ad, gives white.
    auto style = theAd && theAd->spinnerStyle() == 2 ? ui::ActivityIndicatorView::Style::Gray
                                                     : ui::ActivityIndicatorView::Style::White;
    auto spinner = ui::ActivityIndicatorView::create(style);
    m_spinner = spinner;
    spinner->setCenter(center);
    auto target = clickAnimationView();
    // Without a target or its superview the spinner joins no tree and is released on return,
    // leaving m_spinner empty.
    if (auto parent = target ? target->superview() : nullptr)
        parent->addSubview(spinner);
    spinner->startAnimating();
    // The click phase ends here, not at the pulse's end, so a restore arriving in between is still
    // deferred.
    m_animatingForClick = false;
    // A restore that came during the pulse is carried out now, after the usual delay.
    if (m_removeSpinnerRequested) {
        if (m_removeSpinnerTimer)
            m_removeSpinnerTimer->invalidate();
        m_removeSpinnerTimer = scheduleOneShot(&PennantSingleAdView::stopAnimationAndRestore);
    }
    // The pointer is cleared only if the firing timer is the current one, not a replaced one.
    if (m_addSpinnerTimer.get() == &timer) {
        m_addSpinnerTimer->invalidate();
        m_addSpinnerTimer.reset();
    }
}

void PennantSingleAdView::restoreAdAfterClickAnimation() {
    // While the pulse or the pending spinner is running, the restore is only noted.
    if (m_animatingForClick) {
        m_removeSpinnerRequested = true;
        return;
    }
    if (m_removeSpinnerTimer)
        m_removeSpinnerTimer->invalidate();
    m_removeSpinnerTimer = scheduleOneShot(&PennantSingleAdView::stopAnimationAndRestore);
}

void PennantSingleAdView::stopAnimationAndRestore(core::Timer& timer) {
    auto protector = shared_from_this();
    if (auto spinner = m_spinner.lock())
        spinner->removeFromSuperview();
    m_spinner.reset();
    if (m_removeSpinnerTimer.get() == &timer) {
        m_removeSpinnerTimer->invalidate();
        m_removeSpinnerTimer.reset();
    }
    if (auto target = clickAnimationView()) {
        // The pulse left the view shrunk to nothing; without its animation it is shown whole
        // again, which the compositor only learns from the view's area on screen.
        target->layer().removeAnimation(kPulseAnimationKey);
        target->invalidateOnScreen();
    }
    // The flag is cleared and the ad becomes tappable again, ready for the next click.
    m_removeSpinnerRequested = false;
    setUserInteractionEnabled(true);
}
