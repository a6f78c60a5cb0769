#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceObject.h"

#include <memory>

namespace ui {
class Window;
}
class PelmoViewController;

// The application delegate: created by the main interface file with its window and the
// soundboard controller; when launching finishes it shows the soundboard and hides the status bar.
class PelmoAppDelegate : public ui::ApplicationDelegate,
                         public ui::InterfaceObject,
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

protected:
    // Launch step 3: asking for the banner. The banner arrives with the ad client.
    virtual void requestBanner() {}

private:
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<PelmoViewController> m_viewController;
    // Not owned: the run loop keeps a scheduled timer alive; kept to invalidate it.
    std::shared_ptr<core::Timer> m_autoslider;
};
