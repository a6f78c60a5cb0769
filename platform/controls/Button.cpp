/*
 * Draws a push button from three per-state faces, one each for Normal, Highlighted and Disabled. A
 * face can hold a title, a title colour, an image and a pair of gradient colours. Each getter
 * falls back to the Normal face when the asked-for state leaves that slot empty. Each setter
 * stores into the state's face and asks for a redraw. At draw time the state comes from Control's
 * enabled and highlighted flags. drawRect then paints the clipped gradient face and any border,
 * and centres the scaled image stacked above the wrapped title.
 */
#include "platform/controls/Button.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"

#include <algorithm>

namespace ui {

std::shared_ptr<Button> Button::create(const gfx::Rect& frame) {
    return std::make_shared<Button>(frame);
}

Button::Button(const gfx::Rect& frame) : Control(frame), m_font(gfx::Font::boldSystemFont(15)) {
    setOpaque(false);
    // setTitleColor only ever stores a value, so Normal has a title colour from here on, and any
    // state without its own inherits this blue.
    face(State::Normal).titleColor = gfx::Color::rgba(0.2, 0.31, 0.52);
}

void Button::setTitle(std::string title, State state) {
    face(state).title = std::move(title);
    setNeedsDisplay();
}

std::string Button::titleForState(State state) const {
    // When Normal has no title either, the result is the empty string, which drawRect treats as no
    // title at all.
    if (face(state).title)
        return *face(state).title;
    return face(State::Normal).title.value_or("");
}

std::string Button::currentTitle() const {
    return titleForState(currentState());
}

void Button::setTitleColor(gfx::Color color, State state) {
    face(state).titleColor = color;
    setNeedsDisplay();
}

gfx::Color Button::titleColorForState(State state) const {
    if (face(state).titleColor)
        return *face(state).titleColor;
    return face(State::Normal).titleColor.value_or(gfx::Color::black());
}

void Button::setImage(std::shared_ptr<const gfx::Image> image, State state) {
    face(state).image = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<const gfx::Image> Button::imageForState(State state) const {
    if (face(state).image)
        return face(state).image;
    return face(State::Normal).image;
}

void Button::setFaceColors(gfx::Color top, gfx::Color bottom, State state) {
    face(state).colors = std::make_pair(top, bottom);
    setNeedsDisplay();
}

void Button::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    setNeedsDisplay();
}

void Button::setBorder(gfx::Color color, double width) {
    m_border = std::make_pair(color, width);
    setNeedsDisplay();
}

void Button::setFont(gfx::Font font) {
    m_font = std::move(font);
    setNeedsDisplay();
}

Button::State Button::currentState() const {
    // Disabled takes priority: a disabled control that is still flagged highlighted draws as
    // Disabled.
    if (!isEnabled())
        return State::Disabled;
    return isHighlighted() ? State::Highlighted : State::Normal;
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
}

namespace {
gfx::Color darker(gfx::Color c, double amount) {
    // Scales each colour channel toward zero and keeps alpha; with amount 0.3, a red of 0.5
    // becomes 0.35.
    return {c.r * (1 - amount), c.g * (1 - amount), c.b * (1 - amount), c.a};
}
} // namespace

void Button::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const State state = currentState();
    const gfx::Rect b = bounds();

    // The face: its own colours for the state, else the normal ones darkened when pressed.
    std::optional<std::pair<gfx::Color, gfx::Color>> colors = face(state).colors;
    // Derived colours are used only when the state has none of its own. Colours set explicitly for
    // Highlighted or Disabled are used as they are, with no darkening or fading.
    if (!colors && face(State::Normal).colors) {
        colors = face(State::Normal).colors;
        if (state == State::Highlighted)
            colors = std::make_pair(darker(colors->first, 0.3), darker(colors->second, 0.3));
        else if (state == State::Disabled)
            colors = std::make_pair(colors->first.withAlpha(0.5), colors->second.withAlpha(0.5));
    }
    if (colors) {
        // This one rounded path, half a point inside the bounds, both clips the gradient and is
        // stroked as the border.
        gfx::Rect faceRect = b.inset(0.5, 0.5);
        // The clip is saved and restored so that it confines only the gradient.
        context.saveState();
        context.beginPath();
        context.addRoundedRect(faceRect, m_cornerRadius);
        context.clip();
        context.drawLinearGradient(gfx::Gradient::twoStop(colors->first, colors->second),
                                   {b.midX(), faceRect.minY()}, {b.midX(), faceRect.maxY()},
                                   gfx::GradientOptions{true, true});
        context.restoreState();
        // The border is nested under the face colours, so a button without any face colours draws
        // no border.
        if (m_border) {
            context.beginPath();
            context.addRoundedRect(faceRect, m_cornerRadius);
            context.setStrokeColor(state == State::Highlighted ? darker(m_border->first, 0.3)
                                                               : m_border->first);
            context.setLineWidth(m_border->second);
            context.strokePath();
        }
    }

    // Image above the title, both centred.
    auto image = imageForState(state);
    std::string title = titleForState(state);
    gfx::Size titleSize = title.empty()
                              ? gfx::Size()
                              : m_font.measure(title, {b.width - 8, b.height}, gfx::LineBreak::WordWrap, 2);
    double contentHeight = titleSize.height;
    gfx::Size imageSize;
    if (image) {
        imageSize = image->size();
        // The image only ever shrinks. A 100x50 image in a 60x44 button gets fit = min(1, 0.52,
        // 0.72) = 0.52 and draws at 52x26.
        double fit = std::min({1.0, (b.width - 8) / imageSize.width, (b.height - 8) / imageSize.height});
        imageSize = {imageSize.width * fit, imageSize.height * fit};
        // The 4-point gap between image and title is added only when the title has height.
        contentHeight += imageSize.height + (titleSize.height > 0 ? 4 : 0);
    }
    // This is the top of the stacked content, centred vertically; content taller than the bounds
    // starts above b.y.
    double y = b.y + (b.height - contentHeight) / 2;
    if (image) {
        context.drawImage(*image,
                          gfx::Rect(b.midX() - imageSize.width / 2, y, imageSize.width, imageSize.height));
        y += imageSize.height + (titleSize.height > 0 ? 4 : 0);
    }
    if (!title.empty()) {
        context.setFillColor(titleColorForState(state));
        m_font.drawInRect(context, title, gfx::Rect(b.x + 4, y, b.width - 8, titleSize.height),
                          gfx::LineBreak::WordWrap, gfx::TextAlignment::Center, 2);
    }
}

} // namespace ui
