#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace core {
class Timer;
}

namespace ui {
class Window;
}

namespace host {

// The short notice the system shows when a URL goes to another application: a dark rounded box
// naming the application and the URL. It stays a few seconds, then fades; touches pass through it.
class SystemNotice : public ui::View {
public:
    static constexpr double kWindowLevel = 1500;
    // How long it stays before it fades, and the fade.
    static constexpr double kShownDuration = 2.5;
    static constexpr double kFadeDuration = 0.3;

    // Shows a notice; it keeps itself alive until it has gone. A newer notice replaces an older one.
    static std::shared_ptr<SystemNotice> show(const std::string& application, const std::string& url);
    // The notice on screen, if any.
    static std::shared_ptr<SystemNotice> current();
    // Takes the current notice away at once.
    static void dismissCurrent();

    SystemNotice(const std::string& application, const std::string& url);
    ~SystemNotice() override;
    std::string className() const override { return "SystemNotice"; }
    std::optional<std::string> accessibilityText() const override { return m_text; }
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    // Makes the subviews, once the view is shared and can be their superview.
    void build();
    void fade();
    void remove();

    std::string m_application;
    std::string m_url;
    std::string m_text;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<core::Timer> m_timer;
};

} // namespace host
