/*
 * Builds a sheet of stacked buttons that slides up from the bottom of the screen and runs it from
 * show to teardown. create sets the title and delegate, adds buttons in the order destructive,
 * others, cancel, then styles and lays them out. showFromToolbar attaches the subviews, registers
 * the sheet in a static list that keeps it alive, puts it in a modal window and animates it up. A
 * tap runs buttonTapped, then the delegate's click callback, then dismissWithClickedButtonIndex,
 * which slides the sheet down and arms a timer for finishDismissal. finishDismissal removes the
 * window, tells the delegate and drops the list's hold last; m_shown and m_dismissing make
 * repeated calls return early.
 */
#include "platform/controls/ActionSheet.h"

#include "platform/animation/Layer.h"
#include "platform/controls/Button.h"
#include "platform/controls/Label.h"
#include "platform/controls/ModalWindow.h"
#include "platform/controls/Toolbar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Layout metrics in the units of Screen::kWidth; layoutContents derives the sheet's height from
// them.
constexpr double kSideInset = 20;
constexpr double kTopInset = 16;
constexpr double kTitleGap = 12;
constexpr double kButtonHeight = 46;
constexpr double kButtonSpacing = 10;
// The cancel button stands a little apart from the others.
constexpr double kCancelGap = 16;
constexpr double kBottomInset = 20;
constexpr double kButtonRadius = 9;

// Function-local statics are built on first use and shared by every sheet.
const gfx::Font& titleFont() {
    static const gfx::Font font = gfx::Font::systemFont(14);
    return font;
}

const gfx::Font& buttonFont() {
    static const gfx::Font font = gfx::Font::boldSystemFont(19);
    return font;
}

// Buttons and title span the screen less both side insets; a screen 320 wide would give 280.
double contentWidth() {
    return Screen::kWidth - 2 * kSideInset;
}

// The sheets on screen own themselves through this list from show until they have gone.
std::vector<std::shared_ptr<ActionSheet>>& shownSheets() {
    // Allocated once and never freed, so the list stays usable for any call made while static
    // objects are being destroyed.
    static auto* sheets = new std::vector<std::shared_ptr<ActionSheet>>();
    return *sheets;
}

} // namespace

// Order fixes the indices: with destructive "Delete", others {"A","B"} and cancel "Cancel", the
// buttons are 0 to 3 with destructive 0 and cancel 3. styleButtons and layoutContents run last
// because they read those indices.
std::shared_ptr<ActionSheet> ActionSheet::create(std::optional<std::string> title,
                                                 std::weak_ptr<ActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::optional<std::string> destructiveButtonTitle,
                                                 std::vector<std::string> otherButtonTitles) {
    auto sheet = std::make_shared<ActionSheet>();
    sheet->m_title = std::move(title);
    // No title gives an empty label; layoutContents then hides it.
    sheet->m_titleLabel->setText(sheet->m_title.value_or(""));
    sheet->m_delegate = std::move(delegate);
    if (destructiveButtonTitle)
        sheet->m_destructiveButtonIndex = sheet->addButton(std::move(*destructiveButtonTitle));
    for (auto& other : otherButtonTitles)
        sheet->addButton(std::move(other));
    if (cancelButtonTitle)
        sheet->m_cancelButtonIndex = sheet->addButton(std::move(*cancelButtonTitle));
    sheet->styleButtons();
    sheet->layoutContents();
    return sheet;
}

// Starts just below the bottom edge with a height of 100 until layoutContents sets the real one.
ActionSheet::ActionSheet() : View({0, Screen::kHeight, Screen::kWidth, 100}) {
    setOpaque(false);
    // The label is only made here; showFromToolbar adds it as a subview.
    m_titleLabel = Label::create();
    m_titleLabel->setFont(titleFont());
    m_titleLabel->setTextColor(gfx::Color::gray(1, 0.9));
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setLineBreakMode(gfx::LineBreak::WordWrap);
}

// Stops a pending slide-out timer so it cannot fire once the sheet is destroyed.
ActionSheet::~ActionSheet() {
    if (m_slideTimer)
        m_slideTimer->invalidate();
}

int ActionSheet::addButton(std::string title) {
    // The index is the count before adding, so indices run densely from 0 in creation order.
    const int index = numberOfButtons();
    auto button = Button::create();
    button->setTitle(std::move(title));
    // Found through the superview: buttons are made before the sheet is shared.
    button->addAction(Control::TouchUpInside, [index](Control& sender) {
        // Until showFromToolbar has made the button a subview of the sheet, the cast yields null
        // and the tap is ignored.
        if (auto sheet = std::dynamic_pointer_cast<ActionSheet>(sender.superview()))
            sheet->buttonTapped(index);
    });
    m_buttons.push_back(button);
    return index;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    auto button = buttonAtIndex(index);
    // An out-of-range index gives null from buttonAtIndex and so an empty title.
    return button ? button->titleForState(Button::State::Normal) : std::string();
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons())
        return nullptr;
    return m_buttons[index];
}

// Colours are chosen by index, so this must run after the cancel and destructive indices are set.
// Cancel is checked first; create gives each button its own index, so the two never coincide.
void ActionSheet::styleButtons() {
    for (int i = 0; i < numberOfButtons(); ++i) {
        Button& button = *m_buttons[i];
        button.setFont(buttonFont());
        button.setCornerRadius(kButtonRadius);
        if (i == m_cancelButtonIndex) {
            button.setFaceColors(gfx::Color::gray(0.42), gfx::Color::gray(0.16));
            button.setBorder(gfx::Color::gray(0.05, 0.9), 1);
            button.setTitleColor(gfx::Color::white());
        } else if (i == m_destructiveButtonIndex) {
            button.setFaceColors(gfx::Color::rgba(0.93, 0.33, 0.33), gfx::Color::rgba(0.72, 0.05, 0.05));
            button.setBorder(gfx::Color::rgba(0.30, 0.02, 0.02, 0.9), 1);
            button.setTitleColor(gfx::Color::white());
        } else {
            button.setFaceColors(gfx::Color::white(), gfx::Color::gray(0.84));
            button.setBorder(gfx::Color::gray(0.15, 0.9), 1);
            button.setTitleColor(gfx::Color::black());
        }
        // Pressed buttons turn the phone's selection blue.
        button.setFaceColors(gfx::Color::rgba(0.30, 0.52, 0.95), gfx::Color::rgba(0.05, 0.30, 0.85),
                             Button::State::Highlighted);
        button.setTitleColor(gfx::Color::white(), Button::State::Highlighted);
    }
}

// Stacks the parts top-down and derives the height from where they end. With no title, one other
// button and cancel: the other sits at 16 and y becomes 72; the cancel gap adds 6, so cancel sits
// at 78 and y becomes 134; height is ceil(134 - 10 + 20) = 144.
void ActionSheet::layoutContents() {
    double y = kTopInset;
    const std::string title = m_title.value_or("");
    if (!title.empty()) {
        const double height =
            std::ceil(titleFont()
                          .measure(title, {contentWidth(), Screen::kHeight / 2}, gfx::LineBreak::WordWrap)
                          .height);
        m_titleLabel->setFrame({kSideInset, y, contentWidth(), height});
        y += height + kTitleGap;
    }
    m_titleLabel->setHidden(title.empty());
    for (int i = 0; i < numberOfButtons(); ++i) {
        // Cancel is skipped here and placed after every other button.
        if (i == m_cancelButtonIndex)
            continue;
        m_buttons[i]->setFrame({kSideInset, y, contentWidth(), kButtonHeight});
        y += kButtonHeight + kButtonSpacing;
    }
    if (m_cancelButtonIndex >= 0) {
        // The wider gap only applies when another button sits above cancel; a lone cancel button
        // keeps the plain spacing.
        if (numberOfButtons() > 1)
            y += kCancelGap - kButtonSpacing;
        m_buttons[m_cancelButtonIndex]->setFrame({kSideInset, y, contentWidth(), kButtonHeight});
        y += kButtonHeight + kButtonSpacing;
    }
    // Each row adds spacing after itself, so the trailing spacing is taken back before the bottom
    // inset.
    const double height = std::ceil(y - (numberOfButtons() > 0 ? kButtonSpacing : 0) + kBottomInset);
    // Only the size is set; showFromToolbar positions the sheet through setCenter.
    setBounds({0, 0, Screen::kWidth, height});
    setNeedsDisplay();
}

void ActionSheet::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    // A smoky dark glass with a light edge along its top.
    context.drawLinearGradient(
        gfx::Gradient{{gfx::Color::rgba(0.30, 0.33, 0.38, 0.92), gfx::Color::rgba(0.12, 0.13, 0.16, 0.92),
                       gfx::Color::rgba(0.05, 0.05, 0.07, 0.94)},
                      {0, 0.12, 1}},
        {b.midX(), b.minY()}, {b.midX(), b.maxY()}, gfx::GradientOptions{true, true});
    context.setFillColor(gfx::Color::gray(1, 0.45));
    context.fillRect({b.x, b.y, b.width, 1});
    context.setFillColor(gfx::Color::gray(0, 0.8));
    context.fillRect({b.x, b.y + 1, b.width, 1});
}

void ActionSheet::showFromToolbar(const std::shared_ptr<Toolbar>& /*toolbar*/) {
    if (m_shown)
        return;
    // A shared pointer to itself is needed for the list entry and for comparing superviews.
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    m_shown = true;
    m_dismissing = false;
    // The list keeps the sheet alive even if the caller drops its pointer; finishDismissal removes
    // the entry.
    shownSheets().push_back(self);
    // A sheet shown again keeps its subviews from the last time, so each view is added only if it
    // is not already there.
    if (m_titleLabel->superview() != self)
        addSubview(m_titleLabel);
    for (const auto& button : m_buttons) {
        if (button->superview() != self)
            addSubview(button);
    }
    // Laid out again after the subviews join, before the height is read for the animation.
    layoutContents();

    auto modal = ModalWindow::show(self, kWindowLevel, 0.4);
    m_window = std::move(modal.window);
    m_backdrop = std::move(modal.backdrop);

    // Up from below the screen's bottom edge, slowing as it arrives; the screen darkens meanwhile.
    const double height = bounds().height;
    // The centre starts half a height below the bottom, fully off screen, and animates to half a
    // height above it, flush with the bottom edge.
    setCenter({Screen::kWidth / 2, Screen::kHeight + height / 2});
    ViewAnimation::beginAnimations("ActionSheetSlideIn");
    ViewAnimation::setAnimationDuration(kSlideDuration);
    ViewAnimation::setAnimationCurve(ViewAnimation::Curve::EaseOut);
    setCenter({Screen::kWidth / 2, Screen::kHeight - height / 2});
    ViewAnimation::commitAnimations();
    ModalWindow::darkenIn(*m_backdrop, kSlideDuration);
    ModalWindow::cancelTouchesBelowAfterThisEvent(m_window);
}

void ActionSheet::buttonTapped(int index) {
    // Once dismissal has begun, further taps neither notify the delegate again nor restart the
    // slide.
    if (!m_shown || m_dismissing)
        return;
    // Keeps the sheet alive through the delegate callback, which may drop other references to it.
    auto protector = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!m_shown)
        return;
    // A non-animated dismissal mid-slide finishes at once, and finishDismissal cancels the pending
    // timer.
    if (m_dismissing) {
        // Already sliding away: only a dismissal without animation has anything left to do.
        if (!animated)
            finishDismissal(index);
        return;
    }
    auto protector = std::static_pointer_cast<ActionSheet>(shared_from_this());
    m_dismissing = true;
    if (!animated) {
        finishDismissal(index);
        return;
    }
    // Touches pass to what is below while it goes.
    m_window->setUserInteractionEnabled(false);
    const double height = bounds().height;
    ViewAnimation::beginAnimations("ActionSheetSlideOut");
    ViewAnimation::setAnimationDuration(kSlideDuration);
    ViewAnimation::setAnimationCurve(ViewAnimation::Curve::EaseIn);
    // Starting from the current state lets a dismissal during the slide-in leave from wherever the
    // sheet is.
    ViewAnimation::setAnimationBeginsFromCurrentState(true);
    setCenter({Screen::kWidth / 2, Screen::kHeight + height / 2});
    m_backdrop->setAlpha(0);
    ViewAnimation::commitAnimations();
    // The timer holds the sheet only weakly; the shown-sheets list keeps it alive until
    // finishDismissal.
    std::weak_ptr<ActionSheet> weak = protector;
    m_slideTimer = core::RunLoop::main().scheduleTimer(kSlideDuration, false, [weak, index](core::Timer&) {
        if (auto sheet = weak.lock())
            sheet->finishDismissal(index);
    });
}

void ActionSheet::finishDismissal(int index) {
    // Reached from the timer or directly; the m_shown check and the timer cancel keep it from
    // running twice.
    if (!m_shown)
        return;
    auto protector = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (m_slideTimer) {
        m_slideTimer->invalidate();
        m_slideTimer.reset();
    }
    // Flags are cleared before the delegate is told, so it sees the sheet as no longer visible.
    m_shown = false;
    m_dismissing = false;
    // Moved out so m_window is empty before the window is removed from the application and
    // released.
    auto window = std::move(m_window);
    m_backdrop.reset();
    removeFromSuperview();
    Application::shared().removeWindow(window.get());
    window.reset();
    if (auto delegate = m_delegate.lock())
        delegate->actionSheetDidDismissWithButtonIndex(*this, index);
    // Let go of the sheet's own hold last: the delegate may still use it above.
    auto& sheets = shownSheets();
    sheets.erase(std::remove(sheets.begin(), sheets.end(), protector), sheets.end());
}

// Returns a copy, so a sheet removing itself does not disturb a caller iterating the result.
std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
    return shownSheets();
}

} // namespace ui
