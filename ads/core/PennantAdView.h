#pragma once

#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

#include <functional>
#include <memory>

namespace ui {
class View;
}
class PennantAd;
class PennantAdView;

// Who a single-ad view reports its taps to (the banner controller): the ad reports the click,
// the view is asked for its feedback.
class PennantAdViewDelegate {
public:
    virtual ~PennantAdViewDelegate() = default;
    virtual void click(PennantAdView& view) = 0;
    virtual void clickWithData(PennantAdView& view, const core::Dictionary& data) = 0;
};

// What the banner controller needs of a view that shows one ad: the ad it shows, who hears its
// taps, and the click feedback. The rendering module supplies the views through the
// environment's view makers, so the controller does not depend on how ads are drawn.
class PennantAdView {
public:
    virtual ~PennantAdView() = default;
    virtual std::shared_ptr<PennantAd> ad() const = 0;
    virtual void setAd(std::shared_ptr<PennantAd> ad) = 0;
    virtual void setController(std::weak_ptr<PennantAdViewDelegate> controller) = 0;
    virtual void animateForClick() = 0;
    virtual void restoreAdAfterClickAnimation() = 0;
    virtual std::shared_ptr<ui::View> view() = 0;
};
