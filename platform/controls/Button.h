#pragma once

#include "platform/controls/Control.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <optional>

namespace ui {

// A push button: a title and/or an image on a rounded face that darkens while pressed.
class Button : public Control {
public:
    enum class State { Normal, Highlighted, Disabled };

    static std::shared_ptr<Button> create(const gfx::Rect& frame = {});
    explicit Button(const gfx::Rect& frame = {});
    std::string className() const override { return "Button"; }

    // Texts and colours per state; a state without its own falls back to Normal.
    void setTitle(std::string title, State state = State::Normal);
    std::string titleForState(State state) const;
    std::string currentTitle() const;
    void setTitleColor(gfx::Color color, State state = State::Normal);
    gfx::Color titleColorForState(State state) const;
    void setImage(std::shared_ptr<const gfx::Image> image, State state = State::Normal);
    std::shared_ptr<const gfx::Image> imageForState(State state) const;
    // The face: a vertical gradient from top to bottom colour, darker while pressed.
    void setFaceColors(gfx::Color top, gfx::Color bottom, State state = State::Normal);
    void setCornerRadius(double radius);
    void setBorder(gfx::Color color, double width);
    const gfx::Font& font() const noexcept { return m_font; }
    void setFont(gfx::Font font);

    State currentState() const;
    void setHighlighted(bool highlighted) override;

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<std::string> accessibilityText() const override { return currentTitle(); }

private:
    struct Face {
        std::optional<std::string> title;
        std::optional<gfx::Color> titleColor;
        std::shared_ptr<const gfx::Image> image;
        std::optional<std::pair<gfx::Color, gfx::Color>> colors;
    };
    const Face& face(State state) const { return m_faces[static_cast<int>(state)]; }
    Face& face(State state) { return m_faces[static_cast<int>(state)]; }

    Face m_faces[3];
    gfx::Font m_font;
    double m_cornerRadius = 10;
    std::optional<std::pair<gfx::Color, double>> m_border;
};

} // namespace ui
