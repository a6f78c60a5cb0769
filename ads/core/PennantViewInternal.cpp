/*
 * Builds a banner and its controller and links each to the other before the first ad request
 * starts, so the controller already has its view and delegate when that request begins. The banner
 * then forwards fresh-ad requests to it.
 */
#include "ads/core/PennantViewInternal.h"

#include "ads/core/PennantController.h"

PennantViewInternal::~PennantViewInternal() { m_controller.reset(); }

void PennantViewInternal::requestFreshAd() {
    if (m_controller)
        m_controller->requestFreshAd();
}

std::shared_ptr<PennantViewInternal>
PennantViewInternal::create(std::weak_ptr<PennantDelegate> delegate,
                            std::shared_ptr<PennantEnvironment> environment) {
    auto banner = std::make_shared<PennantViewInternal>(gfx::Rect(0, 0, 320, 48));
    // Only the flexible width and height bits are cleared; any other autoresizing flags are kept.
    banner->setAutoresizingMask(banner->autoresizingMask() & ~(ui::View::FlexibleWidth | ui::View::FlexibleHeight));
    banner->setBackgroundColor(gfx::Color::clear());
    auto controller = PennantController::create(std::move(environment));
    controller->setView(banner);
    controller->setDelegate(std::move(delegate));
    banner->setController(controller);
    controller->startFirstAdRequest();
    return banner;
}
