#pragma once

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

namespace ui {

// One or more lines of text, wrapped at word boundaries like the phone's label. A single-line
// label may shrink its font to fit its width: one point at a time from the font's size down to
// the minimum font size (at least one point); what still does not fit is then cut as the line
// break mode says (at the tail by default).
class Label : public View {
public:
    static std::shared_ptr<Label> create(const gfx::Rect& frame = {});
    explicit Label(const gfx::Rect& frame = {});
    std::string className() const override { return "Label"; }

    const std::string& text() const noexcept { return m_text; }
    void setText(std::string text);
    const gfx::Font& font() const noexcept { return m_font; }
    void setFont(gfx::Font font);
    gfx::Color textColor() const noexcept { return m_textColor; }
    void setTextColor(gfx::Color color);
    gfx::TextAlignment textAlignment() const noexcept { return m_alignment; }
    void setTextAlignment(gfx::TextAlignment alignment);
    // 0 means as many lines as fit.
    int numberOfLines() const noexcept { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    gfx::LineBreak lineBreakMode() const noexcept { return m_lineBreak; }
    void setLineBreakMode(gfx::LineBreak mode);
    // Shrinking applies only when numberOfLines is 1.
    bool adjustsFontSizeToFitWidth() const noexcept { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const noexcept { return m_minimumFontSize; }
    void setMinimumFontSize(double size);
    // The font the text is drawn in at the current width: the font, or a smaller size of it.
    gfx::Font fontForDrawing() const;

    // The size the text needs within the given size.
    gfx::Size sizeThatFits(gfx::Size size) const;

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<std::string> accessibilityText() const override { return m_text; }

private:
    std::string m_text;
    gfx::Font m_font;
    gfx::Color m_textColor = gfx::Color::black();
    gfx::TextAlignment m_alignment = gfx::TextAlignment::Left;
    int m_numberOfLines = 1;
    gfx::LineBreak m_lineBreak = gfx::LineBreak::TruncateTail;
    bool m_adjustsFontSizeToFitWidth = false;
    double m_minimumFontSize = 0;
};

} // namespace ui
