/*
 * Shows a short notice in its own transparent, non-interactive window above the other windows,
 * keeps the notice on screen in one process-wide slot, and takes it away through a chain of
 * one-shot timers. show() first removes any notice already shown, builds the labels and size, puts
 * the view in a new full-screen window, fades it in and schedules fade(). fade() animates the
 * opacity to zero and schedules remove(). remove() cancels the pending timer, drops the window and
 * empties the slot if the slot still holds this notice. The timers capture weak pointers, so the
 * slot's shared reference is what keeps a notice alive between these steps.
 */
#include "platform/host/SystemNotice.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/controls/Label.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace host {

namespace {

// Fixed box width in points; with the 14-point inset on each side, the labels get 264 - 2 * 14 =
// 236 points.
constexpr double kWidth = 264;
constexpr double kInset = 14;
// Vertical centre of the box on the screen, in points.
constexpr double kCentreY = 330;

// Allocated once and never destroyed, so the slot stays usable during static destruction; it holds
// the most recently shown notice until remove() empties it.
std::shared_ptr<SystemNotice>& shownNotice() {
    static auto* notice = new std::shared_ptr<SystemNotice>();
    return *notice;
}

// Centred text that is truncated in the middle, so a long URL keeps both its start and its end
// visible.
std::shared_ptr<ui::Label> makeLabel(const std::string& text, gfx::Font font, gfx::Color color, int lines) {
    auto label = ui::Label::create();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(gfx::LineBreak::TruncateMiddle);
    return label;
}

} // namespace

// The 10-point height is a starting value that build() replaces. The view is non-opaque because
// drawRect paints only a rounded box, and it ignores touches so they reach the views below.
SystemNotice::SystemNotice(const std::string& application, const std::string& url)
    : ui::View({0, 0, kWidth, 10}), m_application(application), m_url(url),
      m_text("Opening in " + application + ": " + url) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void SystemNotice::build() {
    const std::string& application = m_application;
    const std::string& url = m_url;
    const double width = kWidth - 2 * kInset;
    auto title =
        makeLabel("Opening in " + application, gfx::Font::boldSystemFont(17), gfx::Color::white(), 1);
    auto address = makeLabel(url, gfx::Font::systemFont(13), gfx::Color::gray(0.85), 3);
    // Both heights are measured for the 236-point label width.
    const double titleHeight = title->sizeThatFits({width, 100}).height;
    const double addressHeight = address->sizeThatFits({width, 100}).height;
    title->setFrame({kInset, 12, width, titleHeight});
    address->setFrame({kInset, 12 + titleHeight + 4, width, addressHeight});
    addSubview(title);
    addSubview(address);
    // Top padding 12, title, 4-point gap, address, bottom padding 12, rounded up: a 21-point title
    // and a 16-point address give ceil(65) = 65.
    const double height = std::ceil(12 + titleHeight + 4 + addressHeight + 12);
    setBounds({0, 0, kWidth, height});
    // Rounding the top edge keeps the box on whole points: for a height of 65, round(330 - 32.5) =
    // 298 is the top and the centre lands at 330.5.
    setCenter({ui::Screen::kWidth / 2, std::round(kCentreY - height / 2) + height / 2});
}

// Cancels a timer that is still pending when the notice is destroyed.
SystemNotice::~SystemNotice() {
    if (m_timer)
        m_timer->invalidate();
}

std::shared_ptr<SystemNotice> SystemNotice::show(const std::string& application, const std::string& url) {
    // An older notice is removed, and the slot is emptied, before the new one is stored.
    dismissCurrent();
    auto notice = std::make_shared<SystemNotice>(application, url);
    notice->build();
    notice->m_window = ui::Window::create(ui::Screen::mainScreen().bounds());
    auto& window = *notice->m_window;
    window.setOpaque(false);
    window.setBackgroundColor(std::nullopt);
    window.setUserInteractionEnabled(false);
    window.setWindowLevel(kWindowLevel);
    window.addSubview(notice);
    // Shown without taking the key window: typing goes on where it went.
    window.setHidden(false);
    ui::Application::shared().windowBecameVisible(notice->m_window);

    auto appear = anim::BasicAnimation::create("opacity");
    appear->setFromValue(0.0);
    appear->setToValue(1.0);
    appear->setDuration(0.2);
    notice->layer().addAnimation(appear, "fadeIn");
    std::weak_ptr<SystemNotice> weak = notice;
    // A one-shot timer after kShownDuration seconds. It captures a weak pointer, so it never keeps
    // the notice alive, and it does nothing if the notice has already gone.
    notice->m_timer = core::RunLoop::main().scheduleTimer(kShownDuration, false, [weak](core::Timer&) {
        if (auto self = weak.lock())
            self->fade();
    });
    // From here on, the slot's reference keeps the notice alive until remove().
    shownNotice() = notice;
    return notice;
}

std::shared_ptr<SystemNotice> SystemNotice::current() {
    return shownNotice();
}

void SystemNotice::dismissCurrent() {
    if (auto notice = shownNotice())
        notice->remove();
}

void SystemNotice::fade() {
    auto fadeOut = anim::BasicAnimation::create("opacity");
    fadeOut->setFromValue(1.0);
    fadeOut->setToValue(0.0);
    fadeOut->setDuration(kFadeDuration);
    // The alpha is set to its final value before the animation is added, so the view stays
    // invisible once the 0.3-second animation ends.
    setAlpha(0);
    layer().addAnimation(fadeOut, "fadeOut");
    std::weak_ptr<SystemNotice> weak = std::static_pointer_cast<SystemNotice>(shared_from_this());
    // Removal follows after exactly the fade's duration.
    m_timer = core::RunLoop::main().scheduleTimer(kFadeDuration, false, [weak](core::Timer&) {
        if (auto self = weak.lock())
            self->remove();
    });
}

void SystemNotice::remove() {
    // Holds a reference for the whole method, because removing the view and emptying the slot can
    // drop the last other references.
    auto protector = std::static_pointer_cast<SystemNotice>(shared_from_this());
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    // Moving the window out makes a second remove() skip this block.
    if (auto window = std::move(m_window)) {
        removeFromSuperview();
        ui::Application::shared().removeWindow(window.get());
    }
    // The slot is emptied only if it holds this notice, so an older notice removing itself leaves
    // a newer one in place.
    if (shownNotice() == protector)
        shownNotice().reset();
}

void SystemNotice::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    context.beginPath();
    // Inset by half a point and drawn with a 12-point corner radius, filled with a dark grey at
    // 86% opacity.
    context.addRoundedRect(bounds().inset(0.5, 0.5), 12);
    context.setFillColor(gfx::Color::gray(0.08, 0.86));
    context.fillPath();
}

} // namespace host
