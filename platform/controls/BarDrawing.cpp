/*
 * Implements the drawing shared by bars and their button views. A base colour comes from the style
 * and tint, and a four-stop gloss gradient built from it fills both bar backgrounds and bordered
 * button faces. Hand-drawn paths make the Action, Refresh and Stop glyphs. Image masks, the glow
 * and embossed text complete the set, some of them drawn through Cairo directly. Helpers that call
 * Cairo multiply their colour's alpha by the context's alpha themselves, so dimming set on the
 * context, as a disabled button sets it, still reaches them.
 */
#include "platform/controls/BarDrawing.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui::bars {

namespace {

constexpr double kPi = std::numbers::pi;

gfx::Color mix(gfx::Color c, gfx::Color with, double amount) {
    return {c.r + (with.r - c.r) * amount, c.g + (with.g - c.g) * amount, c.b + (with.b - c.b) * amount,
            c.a + (with.a - c.a) * amount};
}

// Scales only the colour channels, clamped to 0..1, and leaves alpha alone; factors below 1
// darken.
gfx::Color scaled(gfx::Color c, double factor) {
    return {std::clamp(c.r * factor, 0.0, 1.0), std::clamp(c.g * factor, 0.0, 1.0),
            std::clamp(c.b * factor, 0.0, 1.0), c.a};
}

bool isBlack(BarStyle style, std::optional<gfx::Color> tint) {
    // The black look is used only for a black style with no tint. Any tint takes the tinted path,
    // even on a black style.
    return !tint && style != BarStyle::Default;
}

// The face of a bar or of a button on it: four stops with the gloss step at the middle.
gfx::Gradient glossGradient(gfx::Color base, bool black) {
    // Black gradients ignore the base's colour channels and keep only its alpha, so a translucent
    // black bar stays translucent. The two stops at 0.5 make the hard gloss step.
    if (black) {
        return {{gfx::Color::gray(0.36, base.a), gfx::Color::gray(0.16, base.a),
                 gfx::Color::gray(0.07, base.a), gfx::Color::gray(0.0, base.a)},
                {0, 0.5, 0.5, 1}};
    }
    // White takes the base's alpha, so blending changes only the colour. With the Default red of
    // 0.427, the top stop is 0.427 + 0.573×0.45 ≈ 0.685.
    const gfx::Color white = gfx::Color::white().withAlpha(base.a);
    return {{mix(base, white, 0.45), mix(base, white, 0.22), mix(base, white, 0.1), base}, {0, 0.5, 0.5, 1}};
}

void setCairoColor(gfx::Context& context, gfx::Color color) {
    // Cairo is driven directly here, so the context's alpha has to be folded in by hand.
    cairo_set_source_rgba(context.cairo(), color.r, color.g, color.b, color.a * context.alpha());
}

} // namespace

gfx::Color baseColor(BarStyle style, std::optional<gfx::Color> tint) {
    // A tint wins over every style.
    if (tint)
        return *tint;
    switch (style) {
    case BarStyle::Black:
        return gfx::Color::black();
    case BarStyle::BlackTranslucent:
        return gfx::Color::black().withAlpha(0.6);
    case BarStyle::Default:
        break;
    }
    return gfx::Color::rgba(0.427, 0.518, 0.635);
}

void drawBackground(gfx::Context& context, const gfx::Rect& rect, BarStyle style,
                    std::optional<gfx::Color> tint, Edge hairline) {
    const gfx::Color base = baseColor(style, tint);
    const bool black = isBlack(style, tint);
    context.saveState();
    // The clip keeps the gradient fill inside the bar's rect.
    context.clipToRect(rect);
    context.drawLinearGradient(glossGradient(base, black), {rect.midX(), rect.minY()},
                               {rect.midX(), rect.maxY()}, gfx::GradientOptions{true, true});
    // A light line along the top of a navigation bar; the dark hairline where the bar meets the
    // screen's content.
    const gfx::Color dark = black ? gfx::Color::gray(0, base.a) : scaled(base, 0.55);
    // With the hairline at the bottom (a navigation bar), a light line goes on the top row and the
    // dark line on the bottom row. Otherwise (a toolbar) only the dark line is drawn, on the top
    // row.
    if (hairline == Edge::Bottom) {
        context.setFillColor(black ? gfx::Color::gray(0.45, base.a) : mix(base, gfx::Color::white(), 0.6));
        context.fillRect({rect.x, rect.y, rect.width, 1});
        context.setFillColor(dark);
        context.fillRect({rect.x, rect.maxY() - 1, rect.width, 1});
    } else {
        context.setFillColor(dark);
        context.fillRect({rect.x, rect.y, rect.width, 1});
    }
    context.restoreState();
}

void drawBorderedFace(gfx::Context& context, const gfx::Rect& rect, BarStyle style,
                      std::optional<gfx::Color> tint, bool done, bool highlighted) {
    constexpr double kRadius = 5;
    // Done buttons use a fixed blue whatever the style or tint; others take the bar's base
    // darkened to 85%. Alpha is forced to 1, so buttons stay opaque even on a translucent bar.
    gfx::Color base = done ? gfx::Color::rgba(0.13, 0.33, 0.80) : scaled(baseColor(style, tint), 0.85);
    base.a = 1;
    // A Done button never takes the black gradient.
    const bool black = !done && isBlack(style, tint);
    // Pressed faces darken to 70%. The black gradient does not use the base's channels, so for it
    // the stops themselves are darkened below.
    if (highlighted)
        base = scaled(base, 0.7);
    // Inset half a point so that 1-point strokes along the edge cover whole points instead of
    // straddling two.
    const gfx::Rect face = rect.inset(0.5, 0.5);

    // A faint light line under the button, as if pressed into the bar.
    context.saveState();
    context.beginPath();
    // Shifted one point down. The face filled over it next hides all of it but the part below the
    // face.
    context.addRoundedRect({face.x, face.y + 1, face.width, face.height}, kRadius);
    context.setStrokeColor(gfx::Color::gray(1, 0.25));
    context.setLineWidth(1);
    context.strokePath();

    context.beginPath();
    context.addRoundedRect(face, kRadius);
    context.clip();
    gfx::Gradient gradient = glossGradient(base, black);
    if (black && highlighted) {
        for (auto& color : gradient.colors)
            color = scaled(color, 0.6);
    }
    context.drawLinearGradient(gradient, {face.midX(), face.minY()}, {face.midX(), face.maxY()},
                               gfx::GradientOptions{true, true});
    context.restoreState();

    // Stroked after the restore, outside the clip, so the outline's full width shows.
    context.beginPath();
    context.addRoundedRect(face, kRadius);
    context.setStrokeColor(black ? gfx::Color::gray(0, 0.9) : scaled(base, 0.45));
    context.setLineWidth(1);
    context.strokePath();
}

// Done and FlexibleSpace have no glyph, so they measure zero.
gfx::Size systemGlyphSize(BarButtonItem::SystemItem item) {
    switch (item) {
    case BarButtonItem::SystemItem::Action:
        return {22, 20};
    case BarButtonItem::SystemItem::Refresh:
        return {18, 22};
    case BarButtonItem::SystemItem::Stop:
        return {16, 16};
    case BarButtonItem::SystemItem::Done:
    case BarButtonItem::SystemItem::FlexibleSpace:
        break;
    }
    return {};
}

void fillSystemGlyph(gfx::Context& context, BarButtonItem::SystemItem item, gfx::Point center,
                     gfx::Color color) {
    context.saveState();
    // Moving the origin to the centre lets each glyph path below be written around (0, 0).
    context.translate(center.x, center.y);
    context.setFillColor(color);
    context.setStrokeColor(color);
    switch (item) {
    case BarButtonItem::SystemItem::Stop: {
        // An X of two thick bars with rounded ends.
        context.setLineWidth(3.2);
        context.setLineCap(gfx::LineCap::Round);
        context.beginPath();
        context.moveTo(-7, -7);
        context.addLineTo(7, 7);
        context.moveTo(7, -7);
        context.addLineTo(-7, 7);
        context.strokePath();
        break;
    }
    case BarButtonItem::SystemItem::Refresh: {
        // An open ring turning clockwise, the arrowhead at its end pointing onwards.
        constexpr double kRadius = 7.5;
        // The ring starts 0.45 radians past the angle -π/2 and ends 0.5 radians short of it after
        // a full turn, leaving a 0.95-radian gap. It is centred one point below the glyph's
        // centre.
        const double start = -kPi / 2 + 0.45;
        const double end = -kPi / 2 - 0.5 + 2 * kPi;
        context.setLineWidth(3);
        context.setLineCap(gfx::LineCap::Butt);
        context.beginPath();
        context.addArc({0, 1}, kRadius, start, end, true);
        context.strokePath();
        // The arrowhead is a triangle with an 11-point upright base half a point left of the arc's
        // end and its point 6 points to the right of that base.
        const gfx::Point tip{kRadius * std::cos(end) + 7.0, 1 + kRadius * std::sin(end) + 1.5};
        const gfx::Point at{kRadius * std::cos(end), 1 + kRadius * std::sin(end)};
        context.beginPath();
        context.moveTo(at.x - 0.5, at.y - 5.5);
        context.addLineTo(tip.x - 1.5, at.y + 0.2);
        context.addLineTo(at.x - 0.5, at.y + 5.5);
        context.closePath();
        context.fillPath();
        break;
    }
    case BarButtonItem::SystemItem::Action: {
        // A tray open at the top with an arrow curving up out of it to the right.
        context.setLineWidth(2.2);
        context.setLineJoin(gfx::LineJoin::Round);
        context.beginPath();
        context.moveTo(-4, -2);
        context.addLineTo(-9.5, -2);
        context.addLineTo(-9.5, 9);
        context.addLineTo(7.5, 9);
        context.addLineTo(7.5, 4);
        context.strokePath();
        // The arrow's shaft: a quarter bend from inside the tray up to the right.
        context.setLineWidth(3);
        context.setLineCap(gfx::LineCap::Butt);
        context.beginPath();
        context.moveTo(-4.5, 6);
        // Rounds the corner at (-4.5, -4.5) with a radius of 7, turning the upward shaft to the
        // right.
        context.addArcToPoint(-4.5, -4.5, 4, -4.5, 7);
        context.addLineTo(4, -4.5);
        context.strokePath();
        // Its head.
        context.beginPath();
        // A 12-point-tall upright base at x 3.5, centred on the shaft's line at y -4.5, with its
        // point 7 points to the right.
        context.moveTo(3.5, -10.5);
        context.addLineTo(10.5, -4.5);
        context.addLineTo(3.5, 1.5);
        context.closePath();
        context.fillPath();
        break;
    }
    case BarButtonItem::SystemItem::Done:
    case BarButtonItem::SystemItem::FlexibleSpace:
        break;
    }
    context.restoreState();
}

void fillImageMask(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect, gfx::Color color) {
    // Empty images or rects are skipped, which also keeps the scale factors below finite and
    // non-zero.
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || rect.width <= 0 || rect.height <= 0)
        return;
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_translate(cr, rect.x, rect.y);
    // Maps pixels onto the rect: a 60-pixel-wide image in a 30-point rect gets a factor of 0.5, so
    // the mask exactly covers the rect.
    cairo_scale(cr, rect.width / image.pixelWidth(), rect.height / image.pixelHeight());
    setCairoColor(context, color);
    // Only the surface's alpha is used; the source colour replaces its colours.
    cairo_mask_surface(cr, image.surface(), 0, 0);
    cairo_restore(cr);
}

void drawGlow(gfx::Context& context, gfx::Point center, double radius) {
    cairo_t* cr = context.cairo();
    cairo_pattern_t* glow = cairo_pattern_create_radial(center.x, center.y, 0, center.x, center.y, radius);
    const double alpha = context.alpha();
    // White at 90% in the centre and 55% at 35% of the radius, fading to clear at the edge, each
    // scaled by the context's alpha.
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.9 * alpha);
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1, 1, 1, 0.55 * alpha);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_save(cr);
    cairo_set_source(cr, glow);
    cairo_arc(cr, center.x, center.y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_restore(cr);
    // The pattern is created here, so it is released here once the fill is done.
    cairo_pattern_destroy(glow);
}

void drawEmbossedText(gfx::Context& context, const std::string& text, const gfx::Font& font,
                      const gfx::Rect& rect, gfx::Color color, gfx::Color shadow) {
    // Empty text draws nothing, so a bordered item with no image and no title shows only its face.
    if (text.empty())
        return;
    // Measured as one line truncated at the tail within the rect, then centred vertically: a
    // 14-point line in a 30-point rect starts 8 points down.
    const gfx::Size size = font.measure(text, {rect.width, rect.height}, gfx::LineBreak::TruncateTail, 1);
    const gfx::Rect line{rect.x, rect.y + std::round((rect.height - size.height) / 2), rect.width,
                         size.height};
    context.saveState();
    context.setFillColor(shadow);
    // The shadow pass, one point above the text drawn over it.
    font.drawInRect(context, text, {line.x, line.y - 1, line.width, line.height},
                    gfx::LineBreak::TruncateTail, gfx::TextAlignment::Center, 1);
    context.setFillColor(color);
    font.drawInRect(context, text, line, gfx::LineBreak::TruncateTail, gfx::TextAlignment::Center, 1);
    context.restoreState();
}

} // namespace ui::bars
