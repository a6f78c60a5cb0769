#pragma once

#include "ads/core/PennantAdView.h"
#include "platform/animation/AnimationDelegate.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace anim {
class KeyframeAnimation;
}
namespace ui {
class Touch;
class ActivityIndicatorView;
}

// The base of every view that shows one ad in the banner: the ad and controller it belongs to,
// the highlight while a finger is on it, the record of touches sent with a click, and the click
// feedback (a pulse of one subview, then a spinner until the controller says the click is done).
class PennantSingleAdView : public ui::View, public PennantAdView, public anim::AnimationDelegate {
public:
    static constexpr const char* kPulseAnimationKey = "PennantPulseAnimation";
    static constexpr double kFeedbackDelay = 0.3;

    explicit PennantSingleAdView(const gfx::Rect& frame);
    ~PennantSingleAdView() override;
    std::string className() const override { return "PennantSingleAdView"; }

    // PennantAdView.
    std::shared_ptr<PennantAd> ad() const override { return m_ad; }
    void setAd(std::shared_ptr<PennantAd> ad) override { m_ad = std::move(ad); }
    void setController(std::weak_ptr<PennantAdViewDelegate> controller) override {
        m_controller = std::move(controller);
    }
    void animateForClick() override;
    void restoreAdAfterClickAnimation() override;
    std::shared_ptr<ui::View> view() override { return shared_from_this(); }

    std::shared_ptr<PennantAdViewDelegate> controller() const { return m_controller.lock(); }
    std::shared_ptr<ui::View> clickAnimationView() const { return m_clickAnimationView.lock(); }
    void setClickAnimationView(const std::shared_ptr<ui::View>& view) { m_clickAnimationView = view; }
    std::shared_ptr<ui::ActivityIndicatorView> spinner() const { return m_spinner.lock(); }

    // Shows or hides the half-transparent highlight over the ad.
    void setTouched(bool touched);
    bool touched() const { return m_touched; }
    bool animatingForClick() const { return m_animatingForClick; }
    bool removeSpinnerRequested() const { return m_removeSpinnerRequested; }

    // Appends "end,x,y,time" for the touch (its location in `inView`, rounded) to the history.
    static std::vector<std::string>& recordTouch(const ui::Touch& touch, bool isTouchEnd, const ui::View* inView,
                                                 double atTime, std::vector<std::string>& history);
    // The same for a location already in the view's coordinates.
    static std::string touchRecord(bool isTouchEnd, gfx::Point location, double atTime);
    static std::shared_ptr<anim::KeyframeAnimation>
    pulseAnimationWithDelegate(const std::shared_ptr<anim::AnimationDelegate>& delegate);

    // anim::AnimationDelegate: the pulse has ended (finished or not).
    void animationDidStop(const std::shared_ptr<anim::Animation>& animation, bool finished) override;

private:
    void addSpinner(core::Timer& timer, gfx::Point center);
    void stopAnimationAndRestore(core::Timer& timer);
    std::shared_ptr<core::Timer> scheduleOneShot(void (PennantSingleAdView::*step)(core::Timer&));

    std::shared_ptr<PennantAd> m_ad;
    std::weak_ptr<PennantAdViewDelegate> m_controller;
    std::weak_ptr<ui::View> m_clickAnimationView;
    std::weak_ptr<ui::ActivityIndicatorView> m_spinner;
    bool m_animatingForClick = false;
    bool m_removeSpinnerRequested = false;
    std::shared_ptr<core::Timer> m_removeSpinnerTimer;
    std::shared_ptr<core::Timer> m_addSpinnerTimer;
    std::shared_ptr<ui::View> m_highlightView;
    bool m_touched = false;
};
