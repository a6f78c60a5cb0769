#pragma once

#include "platform/geometry/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

namespace core {
class Timer;
struct Notification;
} // namespace core

namespace ui {

class KeyboardView;
class TextField;
class Window;

// Posted through the default notification centre, on the main loop after the event that caused
// them: did-show once the keyboard has slid fully in, will-hide before it starts sliding out.
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
// Their user info holds the keyboard's bounds under this key, as a string in the phone's
// rectangle notation: "{{0, 0}, {320, 216}}".
inline constexpr const char* kKeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";

// The keyboard bounds a notification carries; the empty rectangle when it carries none.
gfx::Rect keyboardBounds(const core::Notification& notification);
// Reads the phone's rectangle notation ("{{x, y}, {w, h}}"); the empty rectangle when malformed.
gfx::Rect rectFromString(std::string_view text);
std::string stringFromRect(const gfx::Rect& rect);

// The on-screen keyboard: one per process, in a window of its own at the bottom of the screen,
// above the application's windows and below alerts. It slides in when a text field becomes first
// responder and out when the field resigns; a focus that moves straight from one field to another
// keeps it up. Its taps type into the field it serves. Main thread only.
class Keyboard {
public:
    static constexpr double kHeight = 216;
    static constexpr double kSlideDuration = 0.25;
    static constexpr double kWindowLevel = 500;

    static Keyboard& shared();

    // Up or on its way up (not while sliding out).
    bool isVisible() const noexcept { return m_state == State::SlidingIn || m_state == State::Shown; }
    // Fully in and did-show posted.
    bool isShown() const noexcept { return m_state == State::Shown; }
    // Its window's frame on screen (model values: where the slide leads); empty while it has no
    // window.
    gfx::Rect frame() const;
    // Its own size, as the notifications carry it: {{0, 0}, {320, 216}}.
    static gfx::Rect bounds();
    std::shared_ptr<Window> window() const { return m_window; }
    // The field the keyboard types into, if any.
    std::shared_ptr<TextField> textField() const { return m_field.lock(); }

    // Keys by name: a letter ("a" to "z"), "shift", "delete", "123", "space" or "return" (which
    // reads "Search" for a search field). Their frame on screen (empty for an unknown name);
    // scenarios and tests tap there.
    gfx::Rect screenFrameOfKey(std::string_view name) const;
    // What a tap on the key does, without the touch.
    void pressKey(std::string_view name);
    // Shift applies to the next letter typed on the keyboard.
    bool isShifted() const noexcept { return m_shifted; }

    // Told by text fields as they gain and lose focus.
    void textFieldDidBeginEditing(const std::shared_ptr<TextField>& field);
    void textFieldDidEndEditing(const TextField& field);
    // The field's look changed (its return key type): the keys are redrawn.
    void textFieldTraitsChanged(const TextField& field);

    // Takes the keyboard down at once without notifications and forgets the field (tests).
    void reset();

private:
    enum class State { Hidden, SlidingIn, Shown, SlidingOut };
    Keyboard() = default;
    void slideIn();
    void slideOut();
    void finishSlideIn();
    void finishSlideOut();
    void cancelTimer();
    void forgetLostState();
    // Down at once, without notifications or slide.
    void hideNow();
    void postNotification(const char* name);

    State m_state = State::Hidden;
    std::weak_ptr<TextField> m_field;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<KeyboardView> m_view;
    std::shared_ptr<core::Timer> m_slideTimer;
    // Bumped on every change of direction, so a queued step of an earlier one does nothing.
    unsigned m_generation = 0;
    // Editing ended; the will-hide notification and the slide out are queued on the loop.
    bool m_hidePending = false;
    bool m_shifted = false;
};

} // namespace ui
