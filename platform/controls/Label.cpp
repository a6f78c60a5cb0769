/*
 * Holds a label's text and drawing settings, and each setter asks for a redraw so the next draw
 * uses the new value. To draw, fontForDrawing picks the font, which a single-line label may shrink
 * to fit. The text is then measured in that font within the bounds, and the measured block is
 * centred vertically and drawn with the stored line break, alignment and line count.
 */
#include "platform/controls/Label.h"

#include "platform/graphics/Context.h"

#include <algorithm>
#include <cmath>

namespace ui {

std::shared_ptr<Label> Label::create(const gfx::Rect& frame) {
    return std::make_shared<Label>(frame);
}

Label::Label(const gfx::Rect& frame) : View(frame), m_font(gfx::Font::systemFont(gfx::Font::kLabelFontSize)) {
    // Labels ignore touches and are not opaque unless a caller changes this.
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
    // An unchanged text skips the redraw; the other setters always redraw, even when the value is
    // the same.
    if (text == m_text)
        return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(gfx::Font font) {
    m_font = std::move(font);
    setNeedsDisplay();
}

void Label::setTextColor(gfx::Color color) {
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(gfx::TextAlignment alignment) {
    m_alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    m_numberOfLines = lines;
    setNeedsDisplay();
}

void Label::setLineBreakMode(gfx::LineBreak mode) {
    m_lineBreak = mode;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(double size) {
    // NaN and infinities become 0 and negatives are raised to 0: -3 gives 0, and 9.5 stays 9.5.
    m_minimumFontSize = std::isfinite(size) ? std::max(0.0, size) : 0;
    setNeedsDisplay();
}

gfx::Font Label::fontForDrawing() const {
    if (!m_adjustsFontSizeToFitWidth || m_numberOfLines != 1 || m_text.empty())
        return m_font;
    const double width = bounds().width;
    auto fits = [&](double size) { return m_font.withSize(size).measure(m_text).width <= width; };
    // The largest whole size from the minimum up to the font's own that fits (a search, since a
    // huge font would take a long walk down one point at a time).
    double low = std::min(std::max(1.0, std::ceil(m_minimumFontSize)), m_font.pointSize());
    double high = m_font.pointSize();
    // Invariant of the search: low fits or is the floor, and high does not fit. With size 17 and
    // minimum 9.5, low is 10. If 17 fails and 10 fits, 13 fits (low 13), 15 fails (high 15), 14
    // fits (low 14), and the loop stops at 14.
    if (fits(high))
        return m_font;
    // When even the smallest size overflows, that size is used and the line break mode cuts the
    // rest.
    if (!fits(low))
        return m_font.withSize(low);
    while (high - low > 1) {
        const double middle = std::floor((low + high) / 2);
        (fits(middle) ? low : high) = middle;
    }
    return m_font.withSize(low);
}

// Measures in the unshrunk font, so a shrinking label reports what its full-size text needs.
gfx::Size Label::sizeThatFits(gfx::Size size) const {
    return m_font.measure(m_text, size, m_lineBreak, m_numberOfLines);
}

void Label::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    if (m_text.empty())
        return;
    gfx::Rect b = bounds();
    const gfx::Font font = fontForDrawing();
    // Text sits in the vertical middle of the label, as on the phone.
    gfx::Size size = font.measure(m_text, b.size(), m_lineBreak, m_numberOfLines);
    // If the text is taller than the bounds, y moves above the top: a 20-point label with 30
    // points of text starts 5 points up.
    gfx::Rect textRect(b.x, b.y + (b.height - size.height) / 2, b.width, size.height);
    context.setFillColor(m_textColor);
    font.drawInRect(context, m_text, textRect, m_lineBreak, m_alignment, m_numberOfLines);
}

} // namespace ui
