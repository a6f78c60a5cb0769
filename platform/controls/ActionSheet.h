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

class ActionSheet;
class Button;
class Label;
class Toolbar;
class Window;

// What an action sheet tells its delegate: the button tapped, then (after the sheet has slid
// away) that it has gone.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet& /*sheet*/, int /*index*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*index*/) {}
};

// A choice of actions sliding up from the bottom of the screen over a dimmed screen: an
// optional title and full-width rounded buttons stacked, the destructive one red, the cancel
// one dark and last. Buttons are numbered destructive first (if any), then the others in
// order, then cancel. It shows in a window of its own above the application's and keeps itself
// alive while shown. Main thread only.
class ActionSheet : public View {
public:
    static constexpr double kWindowLevel = 1900;
    static constexpr double kSlideDuration = 0.3;

    static std::shared_ptr<ActionSheet> create(std::optional<std::string> title,
                                               std::weak_ptr<ActionSheetDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::optional<std::string> destructiveButtonTitle,
                                               std::vector<std::string> otherButtonTitles);
    ActionSheet();
    ~ActionSheet() override;
    std::string className() const override { return "ActionSheet"; }

    const std::optional<std::string>& title() const noexcept { return m_title; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return m_delegate.lock(); }

    int numberOfButtons() const noexcept { return static_cast<int>(m_buttons.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is none.
    int cancelButtonIndex() const noexcept { return m_cancelButtonIndex; }
    int destructiveButtonIndex() const noexcept { return m_destructiveButtonIndex; }
    // The button's control on screen; null for an index out of range.
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    // Slides the sheet up over the bottom of the screen. Does nothing while it is shown.
    void showFromToolbar(const std::shared_ptr<Toolbar>& toolbar);
    bool isVisible() const noexcept { return m_shown; }
    bool isDismissing() const noexcept { return m_dismissing; }
    // Takes the sheet down without telling the delegate of a click; it is told the sheet has
    // gone once it has slid away (at once when not animated).
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The sheets on screen, oldest first.
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

    std::optional<std::string> accessibilityText() const override { return m_title; }
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    int addButton(std::string title);
    void buttonTapped(int index);
    void finishDismissal(int index);
    void layoutContents();
    void styleButtons();

    std::optional<std::string> m_title;
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    std::shared_ptr<Label> m_titleLabel;
    std::vector<std::shared_ptr<Button>> m_buttons;
    int m_cancelButtonIndex = -1;
    int m_destructiveButtonIndex = -1;
    bool m_shown = false;
    bool m_dismissing = false;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<View> m_backdrop;
    std::shared_ptr<core::Timer> m_slideTimer;
};

} // namespace ui
