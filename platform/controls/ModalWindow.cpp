/*
 * Builds the screen-sized window that modal controls show in, fades in its backdrop, and cancels
 * touches that began below it. show assembles the window, backdrop and content. darkenIn animates
 * the backdrop's layer opacity. cancelTouchesBelowAfterThisEvent posts its check to the main run
 * loop, so it runs after the current handler returns.
 */
#include "platform/controls/ModalWindow.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ui {

ModalWindow::Parts ModalWindow::show(const std::shared_ptr<View>& content, double level, double dimAlpha) {
    Parts parts;
    parts.window = Window::create(Screen::mainScreen().bounds());
    parts.window->setOpaque(false);
    // With no background colour, only the backdrop's alpha dims what lies below.
    parts.window->setBackgroundColor(std::nullopt);
    parts.window->setWindowLevel(level);
    parts.backdrop = View::create(parts.window->bounds());
    parts.backdrop->setOpaque(false);
    parts.backdrop->setBackgroundColor(gfx::Color::gray(0, dimAlpha));
    parts.window->addSubview(parts.backdrop);
    // Added after the backdrop, so the content sits above it.
    parts.window->addSubview(content);
    parts.window->makeKeyAndVisible();
    return parts;
}

void ModalWindow::darkenIn(View& backdrop, double duration) {
    auto darken = anim::BasicAnimation::create("opacity");
    darken->setFromValue(0.0);
    darken->setToValue(1.0);
    darken->setDuration(duration);
    backdrop.layer().addAnimation(darken, "fadeIn");
}

void ModalWindow::cancelTouchesBelowAfterThisEvent(const std::shared_ptr<Window>& window) {
    // Held weakly, so the posted task does not keep a dismissed window alive, and it does nothing
    // if the window is already gone.
    std::weak_ptr<Window> weakWindow = window;
    core::RunLoop::main().post([weakWindow] {
        auto& application = Application::shared();
        auto touch = application.currentTouch();
        auto modal = weakWindow.lock();
        // Only a touch in another window is cancelled; one on the modal window itself goes on.
        if (touch && modal && touch->window() != modal)
            application.touchCancel();
    });
}

} // namespace ui
