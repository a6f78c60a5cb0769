#pragma once

#include "platform/ui/View.h"

namespace ui {

// A top-level view. Windows stack by level, then by the order they were made visible; the key
// window receives typed text.
class Window : public View {
public:
    static std::shared_ptr<Window> create(const gfx::Rect& frame);
    explicit Window(const gfx::Rect& frame) : View(frame) {}
    std::string className() const override { return "Window"; }

    // Shows the window above the others of its level and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    double windowLevel() const noexcept { return m_windowLevel; }
    void setWindowLevel(double level);

    // Windows are their own coordinate space, placed on the screen at their frame.
    gfx::Point convertPointToScreen(gfx::Point point) const;
    gfx::Point convertPointFromScreen(gfx::Point point) const;

    // The text field that receives typed text, if any.
    Responder* firstResponder() const { return m_firstResponder; }
    void setFirstResponder(Responder* responder) { m_firstResponder = responder; }

    Responder* nextResponder() const override;

private:
    double m_windowLevel = 0;
    Responder* m_firstResponder = nullptr;  // cleared by the responder when it resigns or goes away
};

} // namespace ui
