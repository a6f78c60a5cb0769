/*
 * Edits one line of text in a control that draws itself: an optional border, the text or
 * placeholder, a blinking caret and a clear button. becomeFirstResponder sets m_editing, starts a
 * repeating caret timer and tells the shared Keyboard; resignFirstResponder undoes all three.
 * insertText and deleteBackward change m_text and then go through textChanged, which redraws,
 * restarts the caret and calls the textDidChange callback. textRect, which depends on the border,
 * the left view and the clear button, places the text. When the text grows past the room in that
 * rectangle, textScrollOffset moves it left so its end stays in view.
 */
#include "platform/controls/TextField.h"

#include "platform/controls/Keyboard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr double kHorizontalPadding = 8;
constexpr double kLeftViewGap = 5;
constexpr double kClearButtonSize = 19;
constexpr double kCaretWidth = 2;
const gfx::Color kCaretColor = gfx::Color::rgba(0.26, 0.42, 0.95);

bool endsSentence(const std::string& text) {
    // Trailing spaces are skipped, so "Hi. " ends a sentence. Empty text, or text made only of
    // spaces, counts as a sentence start.
    auto end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        return true; // nothing but spaces so far
    const char last = text[end];
    return last == '.' || last == '!' || last == '?';
}

// Whether a lower-case letter typed after `before` becomes a capital.
bool capitalises(TextAutocapitalizationType type, const std::string& before) {
    switch (type) {
    case TextAutocapitalizationType::None:
        return false;
    case TextAutocapitalizationType::AllCharacters:
        return true;
    case TextAutocapitalizationType::Words:
        // After "ab " a letter is capitalised, but after "ab" it is not.
        return before.empty() || before.back() == ' ';
    case TextAutocapitalizationType::Sentences:
        // The letter must follow a space after a sentence end: "Hi. " capitalises, but "Hi." and
        // "Hi " do not.
        return (before.empty() || before.back() == ' ') && endsSentence(before);
    }
    // Reached only for a value outside the listed cases.
    return false;
}

} // namespace

std::shared_ptr<TextField> TextField::create(const gfx::Rect& frame) {
    return std::make_shared<TextField>(frame);
}

TextField::TextField(const gfx::Rect& frame) : Control(frame), m_font(gfx::Font::systemFont(17)) {
    // The field is not opaque, so its parent shows around rounded corners and behind a borderless
    // field.
    setOpaque(false);
}

TextField::~TextField() {
    // Stops the repeating caret timer, and tells the keyboard that editing ended if the field is
    // destroyed while editing.
    if (m_caretTimer)
        m_caretTimer->invalidate();
    if (m_editing)
        Keyboard::shared().textFieldDidEndEditing(*this);
}

void TextField::setText(std::string text) {
    // Unlike typing, this does not go through textChanged: no textDidChange callback is made and
    // the caret is not restarted.
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(gfx::Font font) {
    m_font = std::move(font);
    setNeedsDisplay();
}

void TextField::setTextColor(gfx::Color color) {
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    m_borderStyle = style;
    setNeedsDisplay();
}

void TextField::setCornerRadius(double radius) {
    // NaN, infinities and negative values all become 0.
    m_cornerRadius = std::isfinite(radius) ? std::max(0.0, radius) : 0;
    setNeedsDisplay();
}

void TextField::setPlaceholderColor(gfx::Color color) {
    m_placeholderColor = color;
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView) {
        // The field is shared by now whenever a view is given after creation.
        if (!weak_from_this().expired())
            addSubview(m_leftView);
        layoutSubviews();
    }
    setNeedsDisplay();
}

void TextField::setShowsClearButton(bool shows) {
    m_showsClearButton = shows;
    setNeedsDisplay();
}

void TextField::setReturnKeyType(ReturnKeyType type) {
    m_returnKeyType = type;
    // The keyboard is told at once, since the return key type is one of the traits it shows.
    Keyboard::shared().textFieldTraitsChanged(*this);
}

void TextField::layoutSubviews() {
    if (!m_leftView)
        return;
    if (m_leftView->superview().get() != this && !weak_from_this().expired())
        addSubview(m_leftView);
    const gfx::Rect b = bounds();
    const gfx::Size size = m_leftView->bounds().size();
    // The left view is centred vertically and rounded: with a field 31 high and a view 15 high, y
    // = 8.
    m_leftView->setFrame(
        {b.x + kHorizontalPadding, std::round(b.y + (b.height - size.height) / 2), size.width, size.height});
}

void TextField::didMoveToWindow() {
    layoutSubviews();
    // A field taken out of its window stops blinking.
    if (!window())
        stopCaret();
}

gfx::Rect TextField::clearButtonRect() const {
    const gfx::Rect b = bounds();
    // For a field 200 wide, x = 200 − 8 + 2 − 19 = 175, which leaves the 19-point button 6 points
    // from the right edge.
    return {b.maxX() - kHorizontalPadding + 2 - kClearButtonSize, b.midY() - kClearButtonSize / 2,
            kClearButtonSize, kClearButtonSize};
}

gfx::Rect TextField::textRect() const {
    const gfx::Rect b = bounds();
    // A borderless field puts its text flush with its edges.
    const double padding = m_borderStyle == TextBorderStyle::None ? 0 : kHorizontalPadding;
    double left = b.minX() + padding;
    if (m_leftView)
        left = std::max(left, m_leftView->frame().maxX() + kLeftViewGap);
    double right = b.maxX() - padding;
    // The clear button takes room only while it is drawn: during editing, with some text.
    if (m_showsClearButton && !m_text.empty() && m_editing)
        right = clearButtonRect().minX() - 4;
    const double lineHeight = m_font.lineHeight();
    return {left, std::round(b.midY() - lineHeight / 2), std::max(0.0, right - left), lineHeight};
}

double TextField::textScrollOffset() const {
    if (!m_editing || m_text.empty())
        return 0;
    const double needed = m_font.measure(m_text).width + kCaretWidth;
    const double room = textRect().width;
    // A negative value shifts the text left. For text 150 wide with 120 of room, the offset is 120
    // − (150 + 2) = −32, so the caret stays inside.
    return needed > room ? room - needed : 0;
}

bool TextField::becomeFirstResponder() {
    // Returns true at once when already editing, without telling the keyboard or the callback a
    // second time.
    if (m_editing && isFirstResponder())
        return true;
    if (!View::becomeFirstResponder())
        return false;
    // The keyboard is given a shared pointer, which also keeps the field alive through the
    // callback.
    auto protector = std::static_pointer_cast<TextField>(shared_from_this());
    m_editing = true;
    startCaret();
    setNeedsDisplay();
    Keyboard::shared().textFieldDidBeginEditing(protector);
    // The callback is copied first, so reassigning m_didBeginEditing inside it does not destroy
    // the function while it is running.
    if (auto callback = m_didBeginEditing)
        callback();
    return true;
}

bool TextField::resignFirstResponder() {
    // A second resign is a no-op returning true.
    if (!isFirstResponder() && !m_editing)
        return true;
    auto protector = shared_from_this();
    // Editing ends whatever the base class returns.
    View::resignFirstResponder();
    m_editing = false;
    stopCaret();
    setNeedsDisplay();
    Keyboard::shared().textFieldDidEndEditing(*this);
    if (auto callback = m_didEndEditing)
        callback();
    return true;
}

void TextField::startCaret() {
    stopCaret();
    m_caretOn = true;
    std::weak_ptr<View> weak = weak_from_this();
    // Captures a weak pointer so the repeating timer does not keep the field alive. The timer
    // invalidates itself once the field is gone or no longer first responder.
    m_caretTimer = core::RunLoop::main().scheduleTimer(kCaretBlinkInterval, true, [weak](core::Timer& timer) {
        auto field = std::static_pointer_cast<TextField>(weak.lock());
        if (!field || !field->isFirstResponder()) {
            timer.invalidate();
            return;
        }
        field->m_caretOn = !field->m_caretOn;
        field->setNeedsDisplay();
    });
}

void TextField::stopCaret() {
    if (m_caretTimer) {
        m_caretTimer->invalidate();
        m_caretTimer.reset();
    }
    m_caretOn = false;
}

void TextField::textChanged() {
    setNeedsDisplay();
    // Typing shows the caret steadily, then the blinking starts over.
    if (m_editing)
        startCaret();
    if (auto callback = m_textDidChange)
        callback(m_text);
}

void TextField::insertText(const std::string& text) {
    auto protector = shared_from_this();
    bool changed = false;
    for (char c : text) {
        // Newlines are never inserted. Text typed before the return is first reported through
        // textChanged, and only then does the shouldReturn callback run.
        if (c == '\n' || c == '\r') {
            if (changed) {
                changed = false;
                textChanged();
            }
            if (auto callback = m_shouldReturn)
                callback();
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Only control bytes are dropped; bytes of 0x80 and above pass, so multi-byte UTF-8
        // characters are kept.
        if (byte < 0x20 || byte == 0x7f)
            continue; // no control characters in a line of text
        // The rule is checked against the text so far, so typing "ab" into an empty field with
        // Words gives "Ab".
        if (std::islower(byte) && capitalises(m_autocapitalization, m_text))
            c = static_cast<char>(std::toupper(byte));
        m_text.push_back(c);
        changed = true;
    }
    if (changed)
        textChanged();
}

void TextField::deleteBackward() {
    if (m_text.empty())
        return;
    // One character: its UTF-8 continuation bytes and the byte that starts it.
    std::size_t end = m_text.size();
    // For text ending in "é" (bytes C3 A9), end first steps back over A9, then C3 at end − 1 is
    // erased with it, removing the whole character.
    while (end > 0 && (static_cast<unsigned char>(m_text[end - 1]) & 0xC0) == 0x80)
        --end;
    m_text.erase(end > 0 ? end - 1 : 0);
    textChanged();
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
    // Both values are taken before the touch is handed to Control.
    const bool inside = touchCountsAsInside(*touches.front());
    const gfx::Point point = touches.front()->locationInView(this);
    auto protector = shared_from_this();
    Control::touchesEnded(touches, event);
    if (!inside || !isEnabled())
        return;
    if (m_editing && m_showsClearButton && !m_text.empty() &&
        clearButtonRect().inset(-6, -6).contains(point)) {
        // Clearing goes through textChanged, so the textDidChange callback sees the empty text.
        m_text.clear();
        textChanged();
        return;
    }
    becomeFirstResponder();
}

void TextField::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    switch (m_borderStyle) {
    case TextBorderStyle::None:
        break;
    case TextBorderStyle::Line:
        context.setFillColor(gfx::Color::white());
        context.fillRect(b);
        context.setStrokeColor(gfx::Color::black());
        context.setLineWidth(1);
        // Insetting half a point places the 1-point line on whole pixels.
        context.strokeRect(b.inset(0.5, 0.5));
        break;
    case TextBorderStyle::Bezel:
    case TextBorderStyle::RoundedRect: {
        const gfx::Rect face = b.inset(0.5, 0.5);
        // Bezel fields ignore the corner radius and keep square corners.
        const double radius = m_borderStyle == TextBorderStyle::Bezel ? 0 : m_cornerRadius;
        context.beginPath();
        context.addRoundedRect(face, radius);
        context.setFillColor(gfx::Color::white());
        context.fillPath();
        // A soft inner shadow along the top edge, then the outline.
        context.saveState();
        context.beginPath();
        context.addRoundedRect(face, radius);
        context.clip();
        context.beginPath();
        // The outline is moved 1 point down and clipped to the face, so its dark band shows inside
        // along the top edge.
        context.addRoundedRect(face.offset(0, 1), radius);
        context.setStrokeColor(gfx::Color::gray(0, 0.12));
        context.setLineWidth(2);
        context.strokePath();
        context.restoreState();
        context.beginPath();
        context.addRoundedRect(face, radius);
        context.setStrokeColor(gfx::Color::gray(0.36, 0.9));
        context.setLineWidth(1);
        context.strokePath();
        break;
    }
    }

    const gfx::Rect area = textRect();
    context.saveState();
    // The clip is widened by the caret width, so a caret drawn right after the last character is
    // not cut off.
    context.clipToRect({area.x, b.y, area.width + kCaretWidth, b.height});
    double caretX = area.x;
    if (m_text.empty()) {
        if (!m_placeholder.empty()) {
            context.setFillColor(m_placeholderColor);
            m_font.drawInRect(context, m_placeholder, area, gfx::LineBreak::TruncateTail,
                              gfx::TextAlignment::Left, 1);
        }
    } else {
        const double x = area.x + textScrollOffset();
        context.setFillColor(m_textColor);
        const gfx::Size size = m_font.drawAtPoint(context, m_text, {x, area.y});
        // The caret follows the drawn text; with empty text it stays at the start of the area.
        caretX = x + size.width;
    }
    if (isCaretVisible()) {
        context.setFillColor(kCaretColor);
        // The caret sticks out 1 point above and below the line.
        context.fillRect({std::round(caretX), area.y - 1, kCaretWidth, area.height + 2});
    }
    context.restoreState();

    if (m_editing && m_showsClearButton && !m_text.empty()) {
        const gfx::Rect clear = clearButtonRect();
        context.beginPath();
        // A full circle of 19 points behind the white cross.
        context.addArc(clear.center(), clear.width / 2, 0, 2 * std::numbers::pi, true);
        context.setFillColor(gfx::Color::gray(0.7));
        context.fillPath();
        const double arm = 3.5;
        context.beginPath();
        context.moveTo(clear.midX() - arm, clear.midY() - arm);
        context.addLineTo(clear.midX() + arm, clear.midY() + arm);
        context.moveTo(clear.midX() + arm, clear.midY() - arm);
        context.addLineTo(clear.midX() - arm, clear.midY() + arm);
        context.setStrokeColor(gfx::Color::white());
        context.setLineWidth(2);
        context.setLineCap(gfx::LineCap::Round);
        context.strokePath();
    }
}

} // namespace ui
