/*
 * Builds a search bar from a rounded text field with a magnifier and a Cancel button, over a
 * gradient background drawn from a tint color. The constructor creates the field and button, but
 * attachParts adds them as subviews and wires them to the delegate. attachParts needs
 * weak_from_this, so it runs from create or when the bar moves to a superview. Field callbacks and
 * the button's action reach the delegate through a weak reference, so they do not keep the bar
 * alive. Text, placeholder, input traits and first-responder calls pass straight to the field.
 */
#include "platform/controls/SearchBar.h"

#include "platform/controls/Button.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// Layout sizes in points.
constexpr double kSideInset = 6;
constexpr double kFieldHeight = 31;
constexpr double kButtonHeight = 30;
constexpr double kButtonGap = 6;
constexpr double kMagnifierSize = 15;
// The tint used when none is set.
const gfx::Color kDefaultTint = gfx::Color::rgba(0.43, 0.52, 0.63);

// Linear blend per channel with alpha forced to 1. For example, a red of 0.43 blended 0.3 toward
// white gives 0.43 + 0.57 * 0.3 = 0.601.
gfx::Color mix(gfx::Color a, gfx::Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Built once; layoutSubviews measures the Cancel title with it to size the button.
const gfx::Font& buttonFont() {
    static const gfx::Font font = gfx::Font::boldSystemFont(12);
    return font;
}

// The grey magnifying glass at the field's left: a ring with a short handle.
std::shared_ptr<View> makeMagnifier() {
    // Drawn at fixed coordinates inside the 15-point square: a ring centred at (6, 6) with radius
    // 4.5, and a thicker round-capped handle along the diagonal.
    auto glass = View::create({0, 0, kMagnifierSize, kMagnifierSize});
    glass->setOpaque(false);
    glass->setUserInteractionEnabled(false);
    glass->setDrawHook([](View&, gfx::Context& context, const gfx::Rect&) {
        const gfx::Color grey = gfx::Color::gray(0.47);
        context.beginPath();
        context.addArc({6, 6}, 4.5, 0, 2 * std::numbers::pi, true);
        context.setStrokeColor(grey);
        context.setLineWidth(1.8);
        context.strokePath();
        context.beginPath();
        context.moveTo(9.4, 9.4);
        context.addLineTo(13.5, 13.5);
        context.setLineWidth(2.6);
        context.setLineCap(gfx::LineCap::Round);
        context.strokePath();
    });
    return glass;
}

} // namespace

// attachParts runs after make_shared, once weak_from_this can lock.
std::shared_ptr<SearchBar> SearchBar::create(const gfx::Rect& frame) {
    auto bar = std::make_shared<SearchBar>(frame);
    bar->attachParts();
    return bar;
}

// The parts exist from here, so the pass-through accessors work before attaching. The button
// starts hidden.
SearchBar::SearchBar(const gfx::Rect& frame) : View(frame) {
    m_field = TextField::create();
    m_field->setBorderStyle(TextBorderStyle::RoundedRect);
    m_field->setCornerRadius(kFieldHeight / 2);
    m_field->setFont(gfx::Font::systemFont(14));
    m_field->setPlaceholderColor(gfx::Color::gray(0.6));
    m_field->setReturnKeyType(ReturnKeyType::Search);
    m_field->setShowsClearButton(true);
    m_field->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);

    m_cancelButton = Button::create();
    m_cancelButton->setTitle("Cancel");
    m_cancelButton->setFont(buttonFont());
    m_cancelButton->setCornerRadius(5);
    m_cancelButton->setHidden(true);
    m_cancelButton->setAutoresizingMask(FlexibleLeftMargin | FlexibleTopMargin | FlexibleBottomMargin);
    styleCancelButton();
    // Sizes the parts for the initial frame, even though they are not subviews yet.
    layoutSubviews();
}

void SearchBar::attachParts() {
    // The guard keeps a second call from adding the parts twice or registering each handler again.
    if (m_attached)
        return;
    m_attached = true;
    addSubview(m_field);
    addSubview(m_cancelButton);
    m_field->setLeftView(makeMagnifier());

    std::weak_ptr<View> weak = weak_from_this();
    // Yields null once the bar is gone, so every handler below then does nothing.
    auto bar = [weak] { return std::static_pointer_cast<SearchBar>(weak.lock()); };
    m_field->setTextDidChange([bar](const std::string& text) {
        if (auto self = bar())
            if (auto delegate = self->delegate())
                delegate->searchBarTextDidChange(*self, text);
    });
    m_field->setShouldReturn([bar] {
        if (auto self = bar())
            if (auto delegate = self->delegate())
                delegate->searchBarSearchButtonClicked(*self);
    });
    m_field->setDidBeginEditing([bar] {
        if (auto self = bar())
            if (auto delegate = self->delegate())
                delegate->searchBarTextDidBeginEditing(*self);
    });
    m_cancelButton->addAction(Control::TouchUpInside, [bar](Control&) {
        if (auto self = bar())
            if (auto delegate = self->delegate())
                delegate->searchBarCancelButtonClicked(*self);
    });
    layoutSubviews();
}

// Attaches a bar that was not built by create; after the first time, this is a no-op.
void SearchBar::didMoveToSuperview() {
    attachParts();
}

const std::string& SearchBar::text() const {
    return m_field->text();
}

void SearchBar::setText(std::string text) {
    m_field->setText(std::move(text));
}

const std::string& SearchBar::placeholder() const {
    return m_field->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder) {
    m_field->setPlaceholder(std::move(placeholder));
}

// nullopt returns to the default tint. The button is restyled and the background redrawn.
void SearchBar::setTintColor(std::optional<gfx::Color> tint) {
    m_tint = tint;
    styleCancelButton();
    setNeedsDisplay();
}

gfx::Color SearchBar::tint() const {
    // A tint's own alpha is ignored.
    return m_tint ? m_tint->withAlpha(1) : kDefaultTint;
}

// Runs from the constructor and setTintColor. The normal and highlighted faces use lighter and
// darker blends of the tint, and the border is darker still.
void SearchBar::styleCancelButton() {
    const gfx::Color base = tint();
    m_cancelButton->setFaceColors(mix(base, gfx::Color::white(), 0.3), mix(base, gfx::Color::black(), 0.12));
    m_cancelButton->setFaceColors(mix(base, gfx::Color::black(), 0.25), mix(base, gfx::Color::black(), 0.4),
                                  Button::State::Highlighted);
    m_cancelButton->setBorder(mix(base, gfx::Color::black(), 0.45), 1);
    m_cancelButton->setTitleColor(gfx::Color::white());
}

// An unchanged value does nothing. When animated, the frame and hidden changes made by
// layoutSubviews go into the named animation.
void SearchBar::setShowsCancelButton(bool shows, bool animated) {
    if (shows == m_showsCancelButton)
        return;
    m_showsCancelButton = shows;
    if (!animated) {
        layoutSubviews();
        return;
    }
    ViewAnimation::beginAnimations("searchBarCancelButton");
    ViewAnimation::setAnimationDuration(0.25);
    layoutSubviews();
    ViewAnimation::commitAnimations();
}

TextAutocorrectionType SearchBar::autocorrectionType() const {
    return m_field->autocorrectionType();
}

void SearchBar::setAutocorrectionType(TextAutocorrectionType type) {
    m_field->setAutocorrectionType(type);
}

TextAutocapitalizationType SearchBar::autocapitalizationType() const {
    return m_field->autocapitalizationType();
}

void SearchBar::setAutocapitalizationType(TextAutocapitalizationType type) {
    m_field->setAutocapitalizationType(type);
}

bool SearchBar::becomeFirstResponder() {
    return m_field->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() {
    return m_field->resignFirstResponder();
}

bool SearchBar::isFirstResponder() const {
    return m_field->isFirstResponder();
}

void SearchBar::layoutSubviews() {
    const gfx::Rect b = bounds();
    // Leaves at least 4 points above and below: a 44-point bar gets a 31-point field, and a
    // 30-point bar gets 22.
    const double fieldHeight = std::max(0.0, std::min(kFieldHeight, b.height - 8));
    double fieldRight = b.maxX() - kSideInset;
    if (m_showsCancelButton) {
        // The button is the title's width rounded up, plus 20, right-aligned at the side inset.
        const double width = std::ceil(buttonFont().measure("Cancel").width) + 20;
        const double height = std::max(0.0, std::min(kButtonHeight, b.height - 8));
        const gfx::Rect button{b.maxX() - kSideInset - width, std::round(b.midY() - height / 2), width,
                               height};
        m_cancelButton->setFrame(button);
        // The field then ends kButtonGap before the button.
        fieldRight = button.minX() - kButtonGap;
    }
    m_cancelButton->setHidden(!m_showsCancelButton);
    const double fieldLeft = b.minX() + kSideInset;
    m_field->setFrame({fieldLeft, std::round(b.midY() - fieldHeight / 2),
                       std::max(0.0, fieldRight - fieldLeft), fieldHeight});
    // Half the height keeps the field's ends round at any height.
    m_field->setCornerRadius(fieldHeight / 2);
}

void SearchBar::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    const gfx::Color base = tint();
    // Top to bottom, the gradient goes from a light blend of the tint to a slightly darker one.
    context.drawLinearGradient(
        gfx::Gradient::twoStop(mix(base, gfx::Color::white(), 0.45), mix(base, gfx::Color::black(), 0.06)),
        {0, b.minY()}, {0, b.maxY()}, {true, true});
    // A light line along the top edge and a dark hairline at the bottom.
    context.setFillColor(mix(base, gfx::Color::white(), 0.6));
    context.fillRect({b.x, b.y, b.width, 1});
    context.setFillColor(mix(base, gfx::Color::black(), 0.45));
    context.fillRect({b.x, b.maxY() - 1, b.width, 1});
}

} // namespace ui
