/*
 * Drives the single on-screen keyboard as a four-state machine, and parses and prints the
 * rectangle strings its notifications carry. When a text field begins editing, the keyboard's own
 * window slides in from below the screen. When the field ends editing, a will-hide notification
 * and a slide out are queued on the main run loop. Each slide arms a one-shot timer lasting the
 * slide duration, and its callback completes the state change. A generation counter is bumped on
 * each slide, queued hide or immediate hide, so a timer or task left from an earlier step returns
 * without effect.
 */
#include "platform/controls/Keyboard.h"

#include "platform/animation/Layer.h"
#include "platform/controls/KeyboardView.h"
#include "platform/controls/TextField.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace ui {

namespace {

gfx::Rect restingFrame() {
    // The bottom band of the screen: full screen width, 216 tall, its top edge 216 above the
    // screen's bottom.
    return {0, Screen::kHeight - Keyboard::kHeight, Screen::kWidth, Keyboard::kHeight};
}

gfx::Rect offScreenFrame() {
    // Just below the screen's bottom edge; this is both the start of a slide in and the end of a
    // slide out.
    return {0, Screen::kHeight, Screen::kWidth, Keyboard::kHeight};
}

// Reads one number at `pos` (after optional spaces); false when there is none.
bool readNumber(std::string_view text, std::size_t& pos, double& value) {
    // from_chars does not skip spaces itself, so they are skipped here. It also rejects a leading
    // plus sign.
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(begin, end, value);
    // from_chars accepts "inf" and "nan", so the isfinite check is what keeps them out.
    if (error != std::errc() || !std::isfinite(value))
        return false;
    pos += static_cast<std::size_t>(next - begin);
    return true;
}

// Expects `token` at `pos` (after optional spaces).
bool expect(std::string_view text, std::size_t& pos, char token) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos >= text.size() || text[pos] != token)
        return false;
    ++pos;
    return true;
}

std::string numberText(double value) {
    char buffer[32];
    // With no format given, to_chars prints the shortest text that reads back as the same value:
    // 320.0 prints "320" and 0.5 prints "0.5".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

} // namespace

gfx::Rect rectFromString(std::string_view text) {
    std::size_t pos = 0;
    double x, y, width, height;
    // "{{0, 0}, {320, 216}}" reads as x 0, y 0, width 320, height 216. Spaces may come before any
    // token, and any failed step gives the empty rectangle.
    if (!expect(text, pos, '{') || !expect(text, pos, '{') || !readNumber(text, pos, x) ||
        !expect(text, pos, ',') || !readNumber(text, pos, y) || !expect(text, pos, '}') ||
        !expect(text, pos, ',') || !expect(text, pos, '{') || !readNumber(text, pos, width) ||
        !expect(text, pos, ',') || !readNumber(text, pos, height) || !expect(text, pos, '}') ||
        !expect(text, pos, '}'))
        return {};
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    // Trailing spaces are allowed, but any other trailing text, as in "{{0,0},{1,1}} x", makes the
    // whole string malformed.
    if (pos != text.size())
        return {};
    return {x, y, width, height};
}

std::string stringFromRect(const gfx::Rect& rect) {
    return "{{" + numberText(rect.x) + ", " + numberText(rect.y) + "}, {" + numberText(rect.width) + ", " +
           numberText(rect.height) + "}}";
}

gfx::Rect keyboardBounds(const core::Notification& notification) {
    const core::Value* value = notification.userInfo.find(std::string_view(kKeyboardBoundsUserInfoKey));
    // A missing key and a non-string value both give the empty rectangle, the same as malformed
    // text.
    if (!value || !value->isString())
        return {};
    return rectFromString(value->utf8());
}

Keyboard& Keyboard::shared() {
    // The instance is never deleted, so the reference stays valid even while statics are being
    // destroyed at exit.
    static Keyboard* keyboard = new Keyboard();
    return *keyboard;
}

gfx::Rect Keyboard::bounds() {
    return {0, 0, Screen::kWidth, kHeight};
}

gfx::Rect Keyboard::frame() const {
    return m_window ? m_window->frame() : gfx::Rect();
}

gfx::Rect Keyboard::screenFrameOfKey(std::string_view name) const {
    if (!m_view)
        return {};
    const KeyboardView::Key* key = m_view->keyNamed(name);
    if (!key)
        return {};
    // Key faces are in view coordinates, and the view sits at the window's origin, so adding the
    // window frame's origin gives screen coordinates. During a slide this is where the key will
    // end up.
    return key->face.offset(frame().x, frame().y);
}

void Keyboard::pressKey(std::string_view name) {
    auto field = m_field.lock();
    // Shift toggles even when no field is attached; every other key needs a live field.
    if (name == "shift") {
        m_shifted = !m_shifted;
        if (m_view)
            m_view->setShifted(m_shifted);
        return;
    }
    if (!field)
        return;
    if (name == "delete") {
        field->deleteBackward();
    } else if (name == "space") {
        field->insertText(" ");
    } else if (name == "return") {
        field->insertText("\n");
    } else if (name.size() == 1 && std::islower(static_cast<unsigned char>(name[0]))) {
        char letter = name[0];
        // Shift is one-shot: it capitalises a single letter, then turns itself off and redraws the
        // keys.
        if (m_shifted) {
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            m_shifted = false;
            if (m_view)
                m_view->setShifted(false);
        }
        field->insertText(std::string(1, letter));
    }
    // "123" and unknown names do nothing.
}

void Keyboard::textFieldDidBeginEditing(const std::shared_ptr<TextField>& field) {
    if (!field)
        return;
    m_field = field;
    m_shifted = false;
    // The view is built once and kept across hides. Its handler goes through shared() instead of
    // capturing this.
    if (!m_view) {
        m_view = KeyboardView::create();
        m_view->setKeyHandler([](const std::string& name) { Keyboard::shared().pressKey(name); });
    }
    m_view->setShifted(false);
    m_view->setSearchReturnKey(field->returnKeyType() == ReturnKeyType::Search);
    // A stale state has to be cleared before the check below, or a keyboard whose window vanished
    // would count as visible and never slide in again.
    forgetLostState();
    if (m_hidePending) {
        // Focus moved straight to another field: the keyboard stays.
        m_hidePending = false;
        // The generation bump makes the already queued hide task return without posting anything.
        ++m_generation;
    }
    // When the keyboard is already SlidingIn or Shown it simply stays, with no new slide and no
    // second did-show. From SlidingOut it turns back from where it is.
    if (m_state == State::Hidden || m_state == State::SlidingOut)
        slideIn();
}

void Keyboard::forgetLostState() {
    if (m_state == State::Hidden)
        return;
    // The application dropped its windows, or the timers were cancelled, behind the keyboard's
    // back: it starts over from hidden rather than wait for a slide that never ends.
    const auto windows = Application::shared().windows();
    // The window counts as on screen only while the application still lists it.
    const bool onScreen = m_window && std::find(windows.begin(), windows.end(), m_window) != windows.end();
    const bool sliding = m_state == State::SlidingIn || m_state == State::SlidingOut;
    // The state is kept when the window is listed and either at rest or with its slide timer still
    // valid; anything else is reset to hidden.
    if (onScreen && (!sliding || (m_slideTimer && m_slideTimer->isValid())))
        return;
    hideNow();
}

void Keyboard::hideNow() {
    cancelTimer();
    ++m_generation;
    m_hidePending = false;
    m_state = State::Hidden;
    if (m_window) {
        m_window->layer().removeAllAnimations();
        m_window->setHidden(true);
        Application::shared().removeWindow(m_window.get());
    }
}

void Keyboard::textFieldDidEndEditing(const TextField& field) {
    auto current = m_field.lock();
    // Fields are matched by address. An end from a field the keyboard no longer serves is ignored,
    // but the field pointer is still cleared when it has expired.
    if (current && current.get() != &field)
        return; // another field already took over
    m_field.reset();
    // Hidden or SlidingOut needs nothing more. SlidingIn still hides, turning the slide around
    // partway.
    if (m_state != State::SlidingIn && m_state != State::Shown)
        return;
    if (m_hidePending)
        return;
    // The notification and the slide wait until the event that ended editing is over, so a
    // field that takes the focus in the same event keeps the keyboard up.
    m_hidePending = true;
    const unsigned generation = ++m_generation;
    // The task captures only the generation. A begin-editing or a hideNow before it runs bumps the
    // counter, so the task returns early.
    core::RunLoop::main().post([generation] {
        Keyboard& keyboard = Keyboard::shared();
        if (keyboard.m_generation != generation || !keyboard.m_hidePending)
            return;
        keyboard.m_hidePending = false;
        keyboard.postNotification(kKeyboardWillHideNotification);
        // An observer may have focused a field meanwhile.
        if (keyboard.m_generation == generation && keyboard.m_field.expired())
            keyboard.slideOut();
    });
}

void Keyboard::textFieldTraitsChanged(const TextField& field) {
    if (m_view && m_field.lock().get() == &field)
        m_view->setSearchReturnKey(field.returnKeyType() == ReturnKeyType::Search);
}

void Keyboard::slideIn() {
    if (!m_window) {
        m_window = Window::create(offScreenFrame());
        m_window->setWindowLevel(kWindowLevel);
        m_window->addSubview(m_view);
    }
    // Only a hidden keyboard is placed off screen first. From SlidingOut the window is already
    // visible, and the new animation starts from wherever it has got to.
    if (m_state == State::Hidden) {
        // Placed below the screen at once, even inside a caller's animation block.
        const bool animations = ViewAnimation::areAnimationsEnabled();
        ViewAnimation::setAnimationsEnabled(false);
        m_window->setFrame(offScreenFrame());
        ViewAnimation::setAnimationsEnabled(animations);
        m_window->setHidden(false);
        // Shown without taking the key: typing still goes to the application's window.
        Application::shared().windowBecameVisible(m_window);
    }
    m_state = State::SlidingIn;
    ViewAnimation::beginAnimations("keyboardIn");
    ViewAnimation::setAnimationDuration(kSlideDuration);
    ViewAnimation::setAnimationCurve(ViewAnimation::Curve::EaseInOut);
    // Starting from the current state lets a reversal mid-slide move smoothly from the window's
    // present position.
    ViewAnimation::setAnimationBeginsFromCurrentState(true);
    m_window->setFrame(restingFrame());
    ViewAnimation::commitAnimations();

    cancelTimer();
    const unsigned generation = ++m_generation;
    // The timer fires once after the slide duration. It finishes the slide only if no later step
    // has bumped the generation and the state is still SlidingIn.
    m_slideTimer = core::RunLoop::main().scheduleTimer(kSlideDuration, false, [generation](core::Timer&) {
        Keyboard& keyboard = Keyboard::shared();
        if (keyboard.m_generation == generation && keyboard.m_state == State::SlidingIn)
            keyboard.finishSlideIn();
    });
}

void Keyboard::finishSlideIn() {
    m_slideTimer.reset();
    m_state = State::Shown;
    // did-show is posted only here, after the full slide, never at its start.
    postNotification(kKeyboardDidShowNotification);
}

void Keyboard::slideOut() {
    if (!m_window)
        return;
    m_state = State::SlidingOut;
    ViewAnimation::beginAnimations("keyboardOut");
    ViewAnimation::setAnimationDuration(kSlideDuration);
    ViewAnimation::setAnimationCurve(ViewAnimation::Curve::EaseInOut);
    ViewAnimation::setAnimationBeginsFromCurrentState(true);
    m_window->setFrame(offScreenFrame());
    ViewAnimation::commitAnimations();

    cancelTimer();
    const unsigned generation = ++m_generation;
    m_slideTimer = core::RunLoop::main().scheduleTimer(kSlideDuration, false, [generation](core::Timer&) {
        Keyboard& keyboard = Keyboard::shared();
        if (keyboard.m_generation == generation && keyboard.m_state == State::SlidingOut)
            keyboard.finishSlideOut();
    });
}

void Keyboard::finishSlideOut() {
    m_slideTimer.reset();
    // The window is hidden and dropped from the application, but m_window is kept, so the next
    // slideIn reuses it instead of creating a new one.
    m_state = State::Hidden;
    if (m_window) {
        m_window->setHidden(true);
        Application::shared().removeWindow(m_window.get());
    }
}

void Keyboard::cancelTimer() {
    if (m_slideTimer) {
        // The timer is invalidated, not just released, because the run loop may still hold it.
        m_slideTimer->invalidate();
        m_slideTimer.reset();
    }
}

void Keyboard::postNotification(const char* name) {
    core::NotificationCenter::defaultCenter().post(
        name,
        core::Dictionary{{kKeyboardBoundsUserInfoKey, core::Value::fromUtf8(stringFromRect(bounds()))}});
}

void Keyboard::reset() {
    hideNow();
    m_shifted = false;
    m_field.reset();
    // The window and view are dropped too, so the next editing session builds fresh ones.
    m_window.reset();
    m_view.reset();
}

} // namespace ui
