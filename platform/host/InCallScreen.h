#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Window;
} // namespace ui

namespace host {

// The phone's screen during a call, reduced to what a stand-in needs: the number, "calling…"
// and a red End Call button. It covers the application in a window of its own and keeps itself
// alive until the call is ended.
class InCallScreen : public ui::View {
public:
    static constexpr double kWindowLevel = 1000;

    static std::shared_ptr<InCallScreen> show(const std::string& number);
    // The call on screen, if any.
    static std::shared_ptr<InCallScreen> current();

    explicit InCallScreen(const std::string& number);
    std::string className() const override { return "InCallScreen"; }
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

    const std::string& number() const noexcept { return m_number; }
    const std::shared_ptr<ui::Button>& endButton() const noexcept { return m_endButton; }
    // Hangs up: logs it and takes the screen away.
    void endCall();

private:
    // Makes the subviews, once the view is shared and can be their superview.
    void build();
    std::string m_number;
    std::shared_ptr<ui::Button> m_endButton;
    std::shared_ptr<ui::Window> m_window;
};

} // namespace host
