#pragma once

#include "Classes/PelmoAdAnswers.h"
#include "platform/foundation/Timer.h"
#include "platform/interface/InterfaceObject.h"
#include "platform/ui/Application.h"

#include <memory>

namespace ui {
class Window;
}
class PelmoViewController;
class PennantView;

// The application delegate: created by the main interface file with its window and the
// soundboard controller; when launching finishes it shows the soundboard, asks for the ad
// banner and hides the status bar. It hosts the banner as the ad client's delegate: the banner
// goes into the window when the first ad arrives and gets a fresh ad every 60 seconds.
class PelmoAppDelegate : public ui::ApplicationDelegate,
                         public ui::InterfaceObject,
                         public PelmoAdAnswers,
                         public std::enable_shared_from_this<PelmoAppDelegate> {
public:
    PelmoAppDelegate() = default;
    ~PelmoAppDelegate() override;

    void applicationDidFinishLaunching() override;

    const std::shared_ptr<ui::Window>& window() const { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) { m_window = std::move(window); }
    const std::shared_ptr<PelmoViewController>& viewController() const { return m_viewController; }
    void setViewController(std::shared_ptr<PelmoViewController> controller) {
        m_viewController = std::move(controller);
    }

    bool setOutlet(const std::string& name, const ui::Outlet& value) override;
    // "hostsBanner": false when the interface places the banner itself (an ad controller).
    void configure(const core::Value& entry) override;

    static constexpr double kRefreshInterval = 60.0;

    void didReceiveAd(PennantView& view) override;
    void didFailToReceiveAd(PennantView& view) override;

    void refreshAd(core::Timer& timer);
    const std::shared_ptr<PennantView>& pennantAd() const { return m_pennantAd; }
    const std::shared_ptr<core::Timer>& autoslider() const { return m_autoslider; }

private:
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<PelmoViewController> m_viewController;
    std::shared_ptr<PennantView> m_pennantAd;
    bool m_hostsBanner = true;
    // Not owned: the run loop keeps a scheduled timer alive; kept to invalidate it.
    std::shared_ptr<core::Timer> m_autoslider;
};
