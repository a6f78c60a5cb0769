/*
 * Shows a call view in a high-level window of its own and tracks the one call on screen in a
 * process-wide pointer. show ends any previous call, builds the labels and button, puts the view
 * in a new key window and records it; the End Call button or a later show calls endCall. The view
 * holds its window and the global pointer holds the view, so both stay alive until endCall.
 */
#include "platform/host/InCallScreen.h"

#include "platform/controls/Button.h"
#include "platform/controls/Label.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace host {

namespace {

std::shared_ptr<InCallScreen>& callOnScreen() {
    // Allocated and never deleted, so the pointer is not destroyed during static destruction at
    // exit.
    static auto* call = new std::shared_ptr<InCallScreen>();
    return *call;
}

std::shared_ptr<ui::Label> makeLabel(const std::string& text, gfx::Font font, gfx::Color color, double y,
                                     double height) {
    // Spans the screen width less a 10-point margin on each side; long text is cut in the middle.
    auto label = ui::Label::create({10, y, ui::Screen::kWidth - 20, height});
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setLineBreakMode(gfx::LineBreak::TruncateMiddle);
    return label;
}

} // namespace

InCallScreen::InCallScreen(const std::string& number)
    : ui::View(ui::Screen::mainScreen().bounds()), m_number(number) {}

void InCallScreen::build() {
    addSubview(makeLabel(m_number, gfx::Font::boldSystemFont(30), gfx::Color::white(), 60, 40));
    addSubview(makeLabel("calling\u2026", gfx::Font::systemFont(17), gfx::Color::gray(0.75), 102, 24));
    m_endButton = ui::Button::create({20, 396, ui::Screen::kWidth - 40, 56});
    m_endButton->setTitle("End Call");
    m_endButton->setFont(gfx::Font::boldSystemFont(22));
    m_endButton->setTitleColor(gfx::Color::white());
    m_endButton->setFaceColors(gfx::Color::rgba(0.93, 0.30, 0.28), gfx::Color::rgba(0.72, 0.06, 0.05));
    m_endButton->setBorder(gfx::Color::rgba(0.35, 0, 0), 1);
    m_endButton->setCornerRadius(10);
    // The action finds the screen through the button's superview instead of capturing it, so the
    // button holds no reference to the screen; it does nothing when that superview is not an
    // InCallScreen.
    m_endButton->addAction(ui::Control::TouchUpInside, [](ui::Control& sender) {
        if (auto screen = std::dynamic_pointer_cast<InCallScreen>(sender.superview()))
            screen->endCall();
    });
    addSubview(m_endButton);
}

std::shared_ptr<InCallScreen> InCallScreen::show(const std::string& number) {
    if (auto previous = current())
        previous->endCall();
    auto screen = std::make_shared<InCallScreen>(number);
    // build runs after make_shared because the subviews need a shared view as their superview.
    screen->build();
    screen->m_window = ui::Window::create(ui::Screen::mainScreen().bounds());
    screen->m_window->setWindowLevel(kWindowLevel);
    screen->m_window->addSubview(screen);
    screen->m_window->makeKeyAndVisible();
    callOnScreen() = screen;
    core::Log::write("Calling " + number + ".");
    return screen;
}

std::shared_ptr<InCallScreen> InCallScreen::current() {
    return callOnScreen();
}

void InCallScreen::endCall() {
    // Keeps the view alive while the global pointer is cleared below.
    auto protector = std::static_pointer_cast<InCallScreen>(shared_from_this());
    // Moving the window out first makes any later call return at once, so a call is ended and
    // logged only once.
    auto window = std::move(m_window);
    if (!window)
        return;
    core::Log::write("Call to " + m_number + " ended.");
    removeFromSuperview();
    ui::Application::shared().removeWindow(window.get());
    window.reset();
    // Clears the record only when it is this call, so ending an older screen leaves a newer one in
    // place.
    if (callOnScreen() == protector)
        callOnScreen().reset();
}

void InCallScreen::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    context.drawLinearGradient(
        gfx::Gradient::twoStop(gfx::Color::rgba(0.16, 0.18, 0.22), gfx::Color::rgba(0.02, 0.02, 0.03)),
        {b.midX(), b.minY()}, {b.midX(), b.maxY()}, gfx::GradientOptions{true, true});
    // The band behind the number, as the phone's call screen has.
    context.setFillColor(gfx::Color::gray(1, 0.08));
    // The band spans y 40 to 140, behind the number label (60 to 100) and the status label (102 to
    // 126); the one-point line below marks its lower edge.
    context.fillRect({0, 40, b.width, 100});
    context.setFillColor(gfx::Color::gray(1, 0.18));
    context.fillRect({0, 140, b.width, 1});
}

} // namespace host
