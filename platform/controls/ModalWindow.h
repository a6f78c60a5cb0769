#pragma once

#include <memory>

namespace ui {

class View;
class Window;

// The window a modal control (an alert, an action sheet) shows in: screen-sized, see-through,
// above the application's windows at the control's level, with a dimmed backdrop under the
// control so nothing below it gets a touch while it is up.
class ModalWindow {
public:
    struct Parts {
        std::shared_ptr<Window> window;
        std::shared_ptr<View> backdrop;
    };

    // Makes the window with `content` over a backdrop of black at `dimAlpha`, and shows it as the
    // key window.
    static Parts show(const std::shared_ptr<View>& content, double level, double dimAlpha);
    // The backdrop darkens from clear over `duration`.
    static void darkenIn(View& backdrop, double duration);
    // A finger already down on the screen below `window` is cancelled, once the caller (which may
    // be that touch's own handler) has returned.
    static void cancelTouchesBelowAfterThisEvent(const std::shared_ptr<Window>& window);
};

} // namespace ui
