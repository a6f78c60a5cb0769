#include "Classes/PelmoAppDelegate.h"

#include "Classes/PelmoViewController.h"
#include "platform/ui/Window.h"

PelmoAppDelegate::~PelmoAppDelegate() {
    m_viewController.reset();
    if (m_autoslider)
        m_autoslider->invalidate();
    m_window.reset();
}

void PelmoAppDelegate::applicationDidFinishLaunching() {
    m_window->addSubview(m_viewController->view());
    m_window->makeKeyAndVisible();
    requestBanner();
    ui::Application::shared().setStatusBarHidden(true, false);
}

bool PelmoAppDelegate::setOutlet(const std::string& name, const ui::Outlet& value) {
    if (name == "window") {
        m_window = std::dynamic_pointer_cast<ui::Window>(value.view);
        return static_cast<bool>(m_window);
    }
    if (name == "viewController") {
        m_viewController = std::dynamic_pointer_cast<PelmoViewController>(value.object);
        return static_cast<bool>(m_viewController);
    }
    return false;
}
