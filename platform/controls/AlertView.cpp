/*
 * Builds a centred alert box with a title, a message and buttons, then runs it from show to
 * teardown. create and each setter call sizeToContents, which lays out the labels and buttons and
 * sizes and centres the box. show attaches the subviews, registers the alert in a static list that
 * keeps it alive, puts it in a modal window and plays pop and fade-in animations. A tap runs
 * buttonTapped, then the delegate's click callback, then dismissWithClickedButtonIndex, which
 * sends the will-dismiss callback, fades the window and arms a timer for finishDismissal.
 * finishDismissal removes the window, sends the did-dismiss callback and drops the list's hold
 * last.
 */
#include "platform/controls/AlertView.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/controls/Button.h"
#include "platform/controls/Label.h"
#include "platform/controls/ModalWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// Layout metrics in the units of Screen::kWidth; sizeToContents derives the box height from them.
constexpr double kBoxWidth = 284;
constexpr double kSideInset = 12;
constexpr double kTopInset = 16;
constexpr double kTextGap = 6;
constexpr double kButtonsGap = 16;
constexpr double kButtonHeight = 43;
constexpr double kButtonSpacing = 8;
constexpr double kBottomInset = 14;
constexpr double kCornerRadius = 9;
// The box never grows past this; a longer message is cut.
constexpr double kMaxBoxHeight = 440;

// Built on first use and shared by every alert.
const gfx::Font& titleFont() {
    static const gfx::Font font = gfx::Font::boldSystemFont(18);
    return font;
}
const gfx::Font& messageFont() {
    static const gfx::Font font = gfx::Font::systemFont(16);
    return font;
}

double textWidth() {
    return kBoxWidth - 2 * kSideInset;
}

// Empty text takes no height, so sizeToContents adds no gap for it; the measured height never
// exceeds maxHeight.
double measuredHeight(const gfx::Font& font, const std::string& text, double maxHeight) {
    if (text.empty())
        return 0;
    return font.measure(text, {textWidth(), maxHeight}, gfx::LineBreak::WordWrap).height;
}

// The alerts on screen own themselves through this list from show() until they have gone.
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    // Allocated once and never freed, so the list stays usable during the destruction of static
    // objects.
    static auto* alerts = new std::vector<std::shared_ptr<AlertView>>();
    return *alerts;
}

// Unlimited lines with word wrap let the label grow to whatever height sizeToContents gives it.
std::shared_ptr<Label> makeLabel(const gfx::Font& font) {
    auto label = Label::create();
    label->setFont(font);
    label->setTextColor(gfx::Color::white());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreak::WordWrap);
    return label;
}

} // namespace

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<AlertView>();
    alert->setTitle(std::move(title));
    alert->setMessage(std::move(message));
    alert->setDelegate(std::move(delegate));
    // Cancel is added first and so takes index 0: cancel "Cancel" with others {"Retry"} gives
    // Cancel 0 and Retry 1.
    if (cancelButtonTitle)
        alert->setCancelButtonIndex(alert->addButtonWithTitle(std::move(*cancelButtonTitle)));
    for (auto& other : otherButtonTitles)
        alert->addButtonWithTitle(std::move(other));
    return alert;
}

// A height of 100 stands until sizeToContents sets the real one.
AlertView::AlertView() : View({0, 0, kBoxWidth, 100}) {
    setOpaque(false);
    // Subviews join in show(): a view cannot be a superview before it is shared.
    m_titleLabel = makeLabel(titleFont());
    m_messageLabel = makeLabel(messageFont());
}

AlertView::~AlertView() {
    if (m_fadeTimer)
        m_fadeTimer->invalidate();
}

void AlertView::setTitle(std::string title) {
    m_title = std::move(title);
    m_titleLabel->setText(m_title);
    sizeToContents();
}

void AlertView::setMessage(std::string message) {
    m_message = std::move(message);
    m_messageLabel->setText(m_message);
    sizeToContents();
}

int AlertView::addButtonWithTitle(std::string title) {
    const int index = numberOfButtons();
    auto button = Button::create();
    button->setTitle(std::move(title));
    // Found through the button's superview, so buttons may be added before the alert is shared.
    button->addAction(Control::TouchUpInside, [index](Control& sender) {
        if (auto alert = std::dynamic_pointer_cast<AlertView>(sender.superview()))
            alert->buttonTapped(index);
    });
    m_buttons.push_back(button);
    // Every button is restyled, so the new one gets the plain look unless it is the cancel button.
    for (int i = 0; i < numberOfButtons(); ++i)
        styleButton(*m_buttons[i], i == m_cancelButtonIndex);
    sizeToContents();
    return index;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    auto button = buttonAtIndex(index);
    return button ? button->titleForState(Button::State::Normal) : std::string();
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons())
        return nullptr;
    return m_buttons[index];
}

void AlertView::setCancelButtonIndex(int index) {
    // An out-of-range index clears the cancel button to -1, so naming a button before it is added
    // has no effect.
    m_cancelButtonIndex = index >= 0 && index < numberOfButtons() ? index : -1;
    for (int i = 0; i < numberOfButtons(); ++i)
        styleButton(*m_buttons[i], i == m_cancelButtonIndex);
    sizeToContents();
}

// With cancel 0 and two other buttons this gives 1; with only a cancel button, or none at all, it
// gives -1.
int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != m_cancelButtonIndex)
            return i;
    }
    return -1;
}

void AlertView::styleButton(Button& button, bool isCancel) const {
    // Glass over the box's blue; the cancel button is the darker one.
    const double top = isCancel ? 0.22 : 0.38;
    const double bottom = isCancel ? 0.04 : 0.12;
    button.setFaceColors(gfx::Color::gray(1, top), gfx::Color::gray(1, bottom));
    button.setBorder(gfx::Color::rgba(0, 0.02, 0.12, 0.7), 1);
    button.setCornerRadius(6);
    button.setTitleColor(gfx::Color::white());
    button.setFont(gfx::Font::boldSystemFont(18));
}

// With a title measured at 22, no message and two buttons: y becomes 38, then 54 after the buttons
// gap; the buttons sit at 54; the height is 54 + 43 + 14 = 111.
void AlertView::sizeToContents() {
    // Buttons side by side when there are two, else one per row with the cancel button last.
    const int count = numberOfButtons();
    const bool sideBySide = count == 2;
    const int rows = sideBySide ? 1 : count;
    const double buttonsHeight = rows > 0 ? rows * kButtonHeight + (rows - 1) * kButtonSpacing : 0;

    const double titleHeight = measuredHeight(titleFont(), m_title, kMaxBoxHeight);
    // Everything but the message is counted first, and the message is measured only within the
    // room left below kMaxBoxHeight.
    double fixed = kTopInset + titleHeight + (count > 0 ? kButtonsGap + buttonsHeight : 0) + kBottomInset;
    const double messageRoom = std::max(0.0, kMaxBoxHeight - fixed - kTextGap);
    const double messageHeight = measuredHeight(messageFont(), m_message, messageRoom);
    double y = kTopInset;
    m_titleLabel->setFrame({kSideInset, y, textWidth(), titleHeight});
    y += titleHeight;
    if (messageHeight > 0) {
        // The gap between title and message appears only when both are present.
        if (titleHeight > 0)
            y += kTextGap;
        m_messageLabel->setFrame({kSideInset, y, textWidth(), messageHeight});
        y += messageHeight;
    }
    m_messageLabel->setHidden(messageHeight <= 0);
    if (count > 0)
        y += kButtonsGap;

    if (sideBySide) {
        const double width = (textWidth() - kButtonSpacing) / 2;
        // The cancel button sits on the left.
        const int left = m_cancelButtonIndex == 1 ? 1 : 0;
        m_buttons[left]->setFrame({kSideInset, y, width, kButtonHeight});
        m_buttons[1 - left]->setFrame({kSideInset + width + kButtonSpacing, y, width, kButtonHeight});
    } else {
        double rowY = y;
        for (int i = 0; i < count; ++i) {
            // With several buttons, cancel is skipped here and placed in the final row; a lone
            // cancel button stays in its own place.
            if (i == m_cancelButtonIndex && count > 1)
                continue;
            m_buttons[i]->setFrame({kSideInset, rowY, textWidth(), kButtonHeight});
            rowY += kButtonHeight + kButtonSpacing;
        }
        if (m_cancelButtonIndex >= 0 && count > 1)
            m_buttons[m_cancelButtonIndex]->setFrame({kSideInset, rowY, textWidth(), kButtonHeight});
    }
    // buttonsHeight counts the same rows placed above, so y lands below the last row.
    y += buttonsHeight + kBottomInset;

    const double height = std::ceil(y);
    setBounds({0, 0, kBoxWidth, height});
    // The top edge is rounded to a whole unit: a screen 480 high and a box 111 high give a top of
    // round(184.5) = 185 and a centre of 240.5.
    setCenter({Screen::kWidth / 2, std::round((Screen::kHeight - height) / 2) + height / 2});
    setNeedsDisplay();
}

void AlertView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    // Inset by 1.5 so the 2-wide border stroke stays inside the bounds.
    const gfx::Rect box = bounds().inset(1.5, 1.5);
    context.saveState();
    context.beginPath();
    context.addRoundedRect(box, kCornerRadius);
    context.clip();
    context.drawLinearGradient(gfx::Gradient::twoStop(gfx::Color::rgba(0.20, 0.28, 0.50, 0.93),
                                                      gfx::Color::rgba(0.03, 0.08, 0.25, 0.93)),
                               {box.midX(), box.minY()}, {box.midX(), box.maxY()},
                               gfx::GradientOptions{true, true});
    // The gloss: a wide, flat ellipse of light over the top of the box.
    context.saveState();
    // The unit circle is scaled to an ellipse and centred 2 above the top edge, so under the clip
    // only its lower part shows.
    context.translate(box.midX(), box.minY() - 2);
    context.scale(box.width * 0.8, 30);
    context.beginPath();
    context.addArc({0, 0}, 1, 0, 2 * std::numbers::pi, true);
    context.restoreState();
    context.setFillColor(gfx::Color::gray(1, 0.16));
    context.fillPath();
    // The outer restore drops the clip, so the border drawn next is not clipped.
    context.restoreState();

    context.beginPath();
    context.addRoundedRect(box, kCornerRadius);
    context.setStrokeColor(gfx::Color::gray(1, 0.9));
    context.setLineWidth(2);
    context.strokePath();
}

void AlertView::show() {
    if (m_shown)
        return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    m_shown = true;
    m_dismissing = false;
    shownAlerts().push_back(self);
    // Both labels are converted to View pointers so one loop can add them; the superview check
    // avoids adding a view twice when the alert is shown again.
    for (const std::shared_ptr<View>& part :
         {std::shared_ptr<View>(m_titleLabel), std::shared_ptr<View>(m_messageLabel)})
        if (part->superview() != self)
            addSubview(part);
    for (const auto& button : m_buttons) {
        if (button->superview() != self)
            addSubview(button);
    }
    sizeToContents();

    auto modal = ModalWindow::show(self, kWindowLevel, 0.5);
    m_window = std::move(modal.window);
    // The backdrop is kept only for the darkening call below.
    auto backdrop = std::move(modal.backdrop);

    // The box pops in, overshooting a little; the screen darkens meanwhile.
    auto pop = anim::KeyframeAnimation::create("transform.scale");
    // Scale goes 0.5, 1.1, 0.9, 1.0 at 0, 45% and 75% of the time and at the end, while the
    // opacity reaches full in the first third.
    pop->setValues({0.5, 1.1, 0.9, 1.0});
    pop->setKeyTimes({0, 0.45, 0.75, 1});
    pop->setDuration(kPopInDuration);
    layer().addAnimation(pop, "popIn");
    auto appear = anim::BasicAnimation::create("opacity");
    appear->setFromValue(0.0);
    appear->setToValue(1.0);
    appear->setDuration(kPopInDuration / 3);
    layer().addAnimation(appear, "fadeIn");
    ModalWindow::darkenIn(*backdrop, kPopInDuration);
    ModalWindow::cancelTouchesBelowAfterThisEvent(m_window);
}

void AlertView::buttonTapped(int index) {
    // Once dismissal has begun, further taps are ignored.
    if (!m_shown || m_dismissing)
        return;
    auto protector = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!m_shown)
        return;
    if (m_dismissing) {
        // Already fading: only a dismissal without animation has anything left to do.
        if (!animated)
            finishDismissal(index);
        return;
    }
    auto protector = std::static_pointer_cast<AlertView>(shared_from_this());
    m_dismissing = true;
    // The delegate hears of the dismissal before any fade, and may dismiss the alert itself from
    // this callback.
    if (auto delegate = m_delegate.lock())
        delegate->alertViewWillDismissWithButtonIndex(*this, index);
    if (!m_shown)
        return; // the delegate took it down itself
    if (!animated) {
        finishDismissal(index);
        return;
    }
    // Touches pass to what is below while it fades.
    m_window->setUserInteractionEnabled(false);
    auto fade = anim::BasicAnimation::create("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(kFadeOutDuration);
    // The window's alpha is set to its final 0 and an animation from 1 is added, so it stays
    // invisible once the animation ends.
    m_window->setAlpha(0);
    m_window->layer().addAnimation(fade, "fadeOut");
    // The timer holds the alert only weakly; the shown-alerts list keeps it alive until
    // finishDismissal.
    std::weak_ptr<AlertView> weak = protector;
    m_fadeTimer = core::RunLoop::main().scheduleTimer(kFadeOutDuration, false, [weak, index](core::Timer&) {
        if (auto alert = weak.lock())
            alert->finishDismissal(index);
    });
}

void AlertView::finishDismissal(int index) {
    // Reached from the timer or directly; the m_shown check and the timer cancel keep it from
    // running twice.
    if (!m_shown)
        return;
    auto protector = std::static_pointer_cast<AlertView>(shared_from_this());
    if (m_fadeTimer) {
        m_fadeTimer->invalidate();
        m_fadeTimer.reset();
    }
    // Flags are cleared before the delegate hears that the alert has gone.
    m_shown = false;
    m_dismissing = false;
    auto window = std::move(m_window);
    removeFromSuperview();
    Application::shared().removeWindow(window.get());
    window.reset();
    if (auto delegate = m_delegate.lock())
        delegate->alertViewDidDismissWithButtonIndex(*this, index);
    // Let go of the alert's own hold last: the delegate may still use it above.
    auto& alerts = shownAlerts();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), protector), alerts.end());
}

// Returns a copy, so an alert removing itself does not disturb a caller iterating the result.
std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    return shownAlerts();
}

} // namespace ui
