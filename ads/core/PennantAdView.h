#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>

namespace ui {
class View;
}
class PennantAd;
class PennantController;

// What the banner controller needs of a view that shows one ad: the ad and controller it
// belongs to, and the click feedback. The rendering module supplies the views through the
// environment's view makers, so the controller does not depend on how ads are drawn.
class PennantAdView {
public:
    virtual ~PennantAdView() = default;
    virtual std::shared_ptr<PennantAd> ad() const = 0;
    virtual void setAd(std::shared_ptr<PennantAd> ad) = 0;
    virtual void setController(std::weak_ptr<PennantController> controller) = 0;
    virtual void animateForClick() = 0;
    virtual void restoreAdAfterClickAnimation() = 0;
    virtual std::shared_ptr<ui::View> view() = 0;
};
