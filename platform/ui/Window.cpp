/*
 * Connects a top-level view to the shared Application: showing a window, making it key and
 * changing its level are all reported there. Screen coordinates use the window's own transform to
 * its superview.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"

namespace ui {

std::shared_ptr<Window> Window::create(const gfx::Rect& frame) { return std::make_shared<Window>(frame); }

void Window::makeKeyAndVisible() {
    // shared_from_this needs the window to be owned by a shared_ptr already, as create ensures.
    // The window is unhidden and registered as visible before it becomes key.
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    setHidden(false);
    Application::shared().windowBecameVisible(self);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

// Key status lives only in Application and is compared by address.
bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::setWindowLevel(double level) {
    m_windowLevel = level;
    Application::shared().windowLevelChanged();
}

gfx::Point Window::convertPointToScreen(gfx::Point point) const {
    return transformToSuperview().apply(point);
}

gfx::Point Window::convertPointFromScreen(gfx::Point point) const {
    return transformToSuperview().inverted().apply(point);
}

// After the window, events go to the application.
Responder* Window::nextResponder() const { return &Application::shared(); }

} // namespace ui
