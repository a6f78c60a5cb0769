#include "platform/controls/Label.h"

#include "platform/graphics/Context.h"

namespace ui {

std::shared_ptr<Label> Label::create(const gfx::Rect& frame) {
    return std::make_shared<Label>(frame);
}

Label::Label(const gfx::Rect& frame) : View(frame), m_font(gfx::Font::systemFont(gfx::Font::kLabelFontSize)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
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

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    return m_font.measure(m_text, size, m_lineBreak, m_numberOfLines);
}

void Label::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    if (m_text.empty())
        return;
    gfx::Rect b = bounds();
    // Text sits in the vertical middle of the label, as on the phone.
    gfx::Size size = m_font.measure(m_text, b.size(), m_lineBreak, m_numberOfLines);
    gfx::Rect textRect(b.x, b.y + (b.height - size.height) / 2, b.width, size.height);
    context.setFillColor(m_textColor);
    m_font.drawInRect(context, m_text, textRect, m_lineBreak, m_alignment, m_numberOfLines);
}

} // namespace ui
