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

    // The view that receives typed text, if any. Set through the view's becomeFirstResponder;
    // a view that goes away or leaves the window stops being it.
    std::shared_ptr<View> firstResponder() const { return m_firstResponder.lock(); }

    Responder* nextResponder() const override;

private:
    friend class View;
    double m_windowLevel = 0;
    std::weak_ptr<View> m_firstResponder;
};

} // namespace ui
