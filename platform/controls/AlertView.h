#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Timer;
}

namespace ui {

class AlertView;
class Button;
class Label;
class Window;

// What an alert tells its delegate, in this order: the button the user tapped, that it is about
// to go, and (after its fade) that it has gone.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView& /*alertView*/, int /*buttonIndex*/) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView& /*alertView*/, int /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView& /*alertView*/, int /*buttonIndex*/) {}
};

// A modal alert as the phone draws it: a rounded translucent box with a bold title, an optional
// message and its buttons (two side by side, more stacked with the cancel button last) over a
// dimmed screen. It shows in a window of its own above the application's, so nothing below it
// gets a touch while it is up, and it keeps itself alive from show() until it has told its
// delegate it was dismissed. Buttons are numbered in the order they were added; the cancel
// button given at creation is number 0. Main thread only.
class AlertView : public View {
public:
    // The window level of alerts: above the application's windows.
    static constexpr double kWindowLevel = 2000;
    static constexpr double kPopInDuration = 0.3;
    static constexpr double kFadeOutDuration = 0.2;

    static std::shared_ptr<AlertView> create(std::string title, std::string message = {},
                                             std::weak_ptr<AlertViewDelegate> delegate = {},
                                             std::optional<std::string> cancelButtonTitle = std::nullopt,
                                             std::vector<std::string> otherButtonTitles = {});
    // An alert without title or buttons; subclasses made with make_shared fill it in (before
    // or after they are shared).
    AlertView();
    ~AlertView() override;
    std::string className() const override { return "AlertView"; }

    const std::string& title() const noexcept { return m_title; }
    void setTitle(std::string title);
    const std::string& message() const noexcept { return m_message; }
    void setMessage(std::string message);
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Adds a button; answers its index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const noexcept { return static_cast<int>(m_buttons.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is none.
    int cancelButtonIndex() const noexcept { return m_cancelButtonIndex; }
    void setCancelButtonIndex(int index);
    // The first button that is not the cancel button; -1 when there is none.
    int firstOtherButtonIndex() const;
    // The button's control on screen (scenarios tap it); null for an index out of range.
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    // Shows the alert with a short pop-in. Does nothing while it is already shown.
    void show();
    bool isVisible() const noexcept { return m_shown; }
    // Going: a button was tapped or dismissal asked for, and it is fading out.
    bool isDismissing() const noexcept { return m_dismissing; }
    // Takes the alert down as if the button had been tapped, except that the delegate is not
    // told of a click: only willDismiss now and didDismiss once it has gone (at once when not
    // animated). On an alert already fading, only a call without animation does something: it
    // ends the fade at once.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    std::optional<std::string> accessibilityText() const override { return m_title; }
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void buttonTapped(int index);
    void finishDismissal(int index);
    // Sizes the box for its texts and buttons and centres it on the screen.
    void sizeToContents();
    void styleButton(Button& button, bool isCancel) const;

    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    std::vector<std::shared_ptr<Button>> m_buttons;
    int m_cancelButtonIndex = -1;
    bool m_shown = false;
    bool m_dismissing = false;
    // While shown: the window holding the dimmed backdrop and the box.
    std::shared_ptr<Window> m_window;
    std::shared_ptr<core::Timer> m_fadeTimer;
};

} // namespace ui
