/*
 * Application delegate that, when launching finishes, puts the soundboard's view in the window,
 * shows the window and, unless configured not to, requests the ad banner with itself as delegate.
 * setOutlet and configure must run before that, because launching reads the window, the controller
 * and the hostsBanner flag. When an ad arrives the banner goes into the window at a fixed frame,
 * and a repeating timer that holds the delegate weakly asks for a fresh ad every kRefreshInterval
 * seconds.
 */
#include "Classes/PelmoAppDelegate.h"

#include "Classes/PelmoViewController.h"
#include "ads/public/PennantView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"

PelmoAppDelegate::~PelmoAppDelegate() {
    m_viewController.reset();
    // Stops the run loop, which owns the timer, from calling refreshAd after this object is
    // destroyed.
    if (m_autoslider)
        m_autoslider->invalidate();
    m_pennantAd.reset();
    m_window.reset();
}

void PelmoAppDelegate::applicationDidFinishLaunching() {
    m_window->addSubview(m_viewController->view());
    m_window->makeKeyAndVisible();
    // False when configure read "hostsBanner": false; no banner is then requested here.
    if (m_hostsBanner)
        m_pennantAd = PennantView::requestAdWithDelegate(std::static_pointer_cast<PennantDelegate>(shared_from_this()));
    ui::Application::shared().setStatusBarHidden(true, false);
}

void PelmoAppDelegate::didReceiveAd(PennantView& /*view*/) {
    core::Log::write("");
    if (!m_pennantAd)
        return;
    m_pennantAd->setFrame({0, 0, 60, 100});
    m_window->addSubview(m_pennantAd);
    // Replaces any earlier timer, so each new ad leaves one timer running.
    if (m_autoslider)
        m_autoslider->invalidate();
    std::weak_ptr<PelmoAppDelegate> weakSelf = weak_from_this();
    m_autoslider = core::RunLoop::main().scheduleTimer(kRefreshInterval, true, [weakSelf](core::Timer& timer) {
        if (auto self = weakSelf.lock())
            self->refreshAd(timer);
    });
}

void PelmoAppDelegate::didFailToReceiveAd(PennantView& /*view*/) {
    core::Log::write("");
    m_pennantAd.reset();
}

void PelmoAppDelegate::refreshAd(core::Timer& /*timer*/) {
    if (m_pennantAd)
        m_pennantAd->requestFreshAd();
}

void PelmoAppDelegate::configure(const core::Value& entry) {
    // A missing or non-boolean entry leaves the default, true.
    if (entry["hostsBanner"].isBoolean())
        m_hostsBanner = entry["hostsBanner"].boolean();
}

bool PelmoAppDelegate::setOutlet(const std::string& name, const ui::Outlet& value) {
    if (name == "window") {
        // An outlet view that is not a Window leaves m_window null and returns false.
        m_window = std::dynamic_pointer_cast<ui::Window>(value.view);
        return static_cast<bool>(m_window);
    }
    if (name == "viewController") {
        // This outlet is read from value.object, not value.view, because the controller is not a
        // view.
        m_viewController = std::dynamic_pointer_cast<PelmoViewController>(value.object);
        return static_cast<bool>(m_viewController);
    }
    return false;
}
