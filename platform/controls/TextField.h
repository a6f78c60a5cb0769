#pragma once

#include "platform/controls/Control.h"
#include "platform/graphics/Font.h"

#include <functional>
#include <memory>
#include <string>

namespace core {
class Timer;
}

namespace ui {

// The phone's text input traits, with its numbering.
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class ReturnKeyType { Default = 0, Search = 6 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

// One line of editable text. A tap makes it first responder, which brings up the keyboard and a
// blinking caret at the end of the text; typed text is added there (capitalised as its
// autocapitalisation type says), "\b" deletes the last character and "\n" is the return key,
// which is never inserted. Text longer than the field scrolls so the caret stays in view. The
// callbacks run after the change; owners bind them with weak references.
class TextField : public Control {
public:
    static constexpr double kCaretBlinkInterval = 0.5;

    static std::shared_ptr<TextField> create(const gfx::Rect& frame = {});
    explicit TextField(const gfx::Rect& frame = {});
    ~TextField() override;
    std::string className() const override { return "TextField"; }

    const std::string& text() const noexcept { return m_text; }
    // Replaces the text without telling textDidChange.
    void setText(std::string text);
    const std::string& placeholder() const noexcept { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    const gfx::Font& font() const noexcept { return m_font; }
    void setFont(gfx::Font font);
    gfx::Color textColor() const noexcept { return m_textColor; }
    void setTextColor(gfx::Color color);
    TextBorderStyle borderStyle() const noexcept { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);
    // The corners of the rounded-rect border (a search field's are half its height).
    double cornerRadius() const noexcept { return m_cornerRadius; }
    void setCornerRadius(double radius);
    gfx::Color placeholderColor() const noexcept { return m_placeholderColor; }
    void setPlaceholderColor(gfx::Color color);
    // A view at the left of the text (the search field's magnifier), vertically centred.
    std::shared_ptr<View> leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    // A round grey button at the right, shown while there is text, that empties the field.
    bool showsClearButton() const noexcept { return m_showsClearButton; }
    void setShowsClearButton(bool shows);

    TextAutocorrectionType autocorrectionType() const noexcept { return m_autocorrection; }
    void setAutocorrectionType(TextAutocorrectionType type) { m_autocorrection = type; }
    TextAutocapitalizationType autocapitalizationType() const noexcept { return m_autocapitalization; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { m_autocapitalization = type; }
    ReturnKeyType returnKeyType() const noexcept { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type);

    // Called with the new text after each edit by typing, deleting or the clear button.
    void setTextDidChange(std::function<void(const std::string&)> callback) {
        m_textDidChange = std::move(callback);
    }
    // The return key; the field does nothing else with it.
    void setShouldReturn(std::function<void()> callback) { m_shouldReturn = std::move(callback); }
    void setDidBeginEditing(std::function<void()> callback) { m_didBeginEditing = std::move(callback); }
    void setDidEndEditing(std::function<void()> callback) { m_didEndEditing = std::move(callback); }

    // Whether the caret is drawn now (it blinks on the run loop's clock while first responder).
    bool isCaretVisible() const noexcept { return m_caretOn && isFirstResponder(); }
    // The rectangle of the text's drawing area and the text's horizontal offset in it (negative
    // when long text has scrolled to keep the caret in view).
    gfx::Rect textRect() const;
    double textScrollOffset() const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void didMoveToWindow() override;
    void layoutSubviews() override;

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<std::string> accessibilityText() const override {
        return m_text.empty() ? m_placeholder : m_text;
    }

private:
    gfx::Rect clearButtonRect() const;
    void startCaret();
    void stopCaret();
    void textChanged();

    std::string m_text;
    std::string m_placeholder;
    gfx::Font m_font;
    gfx::Color m_textColor = gfx::Color::black();
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    double m_cornerRadius = 7;
    gfx::Color m_placeholderColor = gfx::Color::gray(0.7);
    // First responder: the keyboard is told when this ends, even by the field's destruction.
    bool m_editing = false;
    std::shared_ptr<View> m_leftView;
    bool m_showsClearButton = false;
    TextAutocorrectionType m_autocorrection = TextAutocorrectionType::Default;
    TextAutocapitalizationType m_autocapitalization = TextAutocapitalizationType::Sentences;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    std::function<void(const std::string&)> m_textDidChange;
    std::function<void()> m_shouldReturn;
    std::function<void()> m_didBeginEditing;
    std::function<void()> m_didEndEditing;
    std::shared_ptr<core::Timer> m_caretTimer;
    bool m_caretOn = false;
};

} // namespace ui
