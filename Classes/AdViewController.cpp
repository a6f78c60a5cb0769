/*
 * Hosts an ad banner inside a view that an interface file places. After loading, awakeFromNib
 * hides the slot and asks the ad client for a banner, with this controller as its delegate. When
 * an ad arrives, didReceiveAd shows the slot, fits the banner over it and starts a repeating
 * refresh timer. When loading fails, didFailToReceiveAd drops the banner, so later timer ticks do
 * nothing.
 */
#include "Classes/AdViewController.h"

#include "ads/public/PennantView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

AdViewController::~AdViewController() {
    // The run loop keeps the timer alive, so it must be stopped here or it would keep firing after
    // the controller is gone.
    if (m_autoslider)
        m_autoslider->invalidate();
    m_pennantAd.reset();
}

bool AdViewController::setOutlet(const std::string& name, const ui::Outlet& value) {
    if (name != "view" || !value.view)
        return false;
    setView(value.view);
    return true;
}

void AdViewController::awakeFromNib() {
    view()->setHidden(true);
    // shared_from_this yields a ViewController pointer, and the dynamic cast crosses over to the
    // delegate base.
    m_pennantAd = PennantView::requestAdWithDelegate(
        std::dynamic_pointer_cast<PennantDelegate>(std::static_pointer_cast<ui::ViewController>(shared_from_this())));
}

void AdViewController::didReceiveAd(PennantView& /*view*/) {
    core::Log::write("");
    auto slot = view();
    slot->setHidden(false);
    if (!m_pennantAd)
        return;
    // The banner covers the slot exactly, in the slot's own coordinates.
    m_pennantAd->setFrame(slot->convertRectFromView(slot->frame(), slot->superview().get()));
    slot->addSubview(m_pennantAd);
    // A second ad would otherwise leave two timers refreshing the same banner.
    if (m_autoslider)
        m_autoslider->invalidate();
    // A weak capture, so the timer never keeps the controller alive; once the controller is gone,
    // a tick does nothing.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    m_autoslider = core::RunLoop::main().scheduleTimer(kRefreshInterval, true, [weakSelf](core::Timer& timer) {
        if (auto self = std::static_pointer_cast<AdViewController>(weakSelf.lock()))
            self->refreshAd(timer);
    });
}

void AdViewController::didFailToReceiveAd(PennantView& /*view*/) {
    core::Log::write("");
    m_pennantAd.reset();
}

void AdViewController::refreshAd(core::Timer& /*timer*/) {
    if (m_pennantAd)
        m_pennantAd->requestFreshAd();
}
