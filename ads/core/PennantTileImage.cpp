/*
 * Draws an icon as a tile: the image clipped to a rounded rectangle, then a half-point bevel
 * stroked in three pieces. rectForTileImage places the tile, one point larger than the image each
 * way, kTileLeft from the container's left and centred vertically, and drawTileImage draws it at
 * that rect's origin with kCornerRadius.
 */
#include "ads/core/PennantTileImage.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <cmath>

namespace {

double degrees(double d) {
    return d * M_PI / 180.0;
}

const gfx::Color kBevelDark = gfx::Color::gray(0.4, 1);
const gfx::Color kBevelLight = gfx::Color::gray(0.937, 1);

} // namespace

gfx::Size PennantTileImage::sizeWithBevelsAndRoundedCornersForImage(const gfx::Image& image) {
    return {image.size().width + 1, image.size().height + 1};
}

void PennantTileImage::drawImageWithBevelsAndRoundedCorners(gfx::Context& context, const gfx::Image& image,
                                                            gfx::Point point, double r) {
    const double x = point.x, y = point.y;
    const double w = image.size().width, h = image.size().height;

    // 1. The picture, clipped to its rounded rectangle.
    context.saveState();
    context.beginPath();
    context.addRoundedRect({x + 0.5, y + 0.5, w, h}, r + 0.5);
    context.clip();
    context.drawImage(image, gfx::Point(x, y));
    context.restoreState();

    // 2. The bevel, dark above and left, light below and right.
    const double L = x + 0.25, T = y + 0.25, R = x + w + 0.75, B = y + h + 0.75;
    context.setLineWidth(kBevelLineWidth);

    // Dark runs from the left edge's lower end up, round the top-left corner, along the top and
    // halfway round the top-right corner, to 315 degrees.
    context.beginPath();
    context.moveTo(L, B - r);
    context.addLineTo(L, T + r);
    context.addArc({L + r, T + r}, r, degrees(180), degrees(270), true);
    context.addLineTo(R - r, T);
    context.addArc({R - r, T + r}, r, degrees(270), degrees(315), true);
    context.setStrokeColor(kBevelDark);
    context.strokePath();

    context.beginPath();
    context.addArc({R - r, T + r}, r, degrees(315), degrees(360), true);
    context.addLineTo(R, B - r);
    context.addArc({R - r, B - r}, r, degrees(0), degrees(90), true);
    context.addLineTo(L + r, B);
    context.addArc({L + r, B - r}, r, degrees(90), degrees(135), true);
    context.setStrokeColor(kBevelLight);
    context.strokePath();

    // The lower half of the bottom-left corner, 135 to 180 degrees, is dark to meet the left edge,
    // so the colour changes halfway round both mixed corners.
    context.beginPath();
    context.addArc({L + r, B - r}, r, degrees(135), degrees(180), true);
    context.setStrokeColor(kBevelDark);
    context.strokePath();
}

gfx::Rect PennantTileImage::rectForTileImage(const gfx::Image& image, const gfx::Rect& parentContainer) {
    gfx::Size size = image.size();
    // The tile's height is the image's plus one; a 37-high image in a 48-high container gives y =
    // (48 - 38) / 2 = 5.
    return {kTileLeft, (parentContainer.height - (size.height + 1)) / 2, size.width + 1, size.height + 1};
}

void PennantTileImage::drawTileImage(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect) {
    drawImageWithBevelsAndRoundedCorners(context, image, rect.origin(), kCornerRadius);
}
