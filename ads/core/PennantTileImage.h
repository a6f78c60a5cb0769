#pragma once

#include "platform/geometry/Geometry.h"

namespace gfx {
class Context;
class Image;
} // namespace gfx

// The ad's icon as a tile: the picture with rounded corners and a thin bevel, dark above and to
// the left, light below and to the right. The text banner draws its icon this way, the search
// banner and the search screen's bar draw the tile at their left end.
class PennantTileImage {
public:
    static constexpr double kCornerRadius = 6.5;
    static constexpr double kBevelLineWidth = 0.5;
    static constexpr double kTileLeft = 6.0;

    // The picture plus its bevel: one point more each way.
    static gfx::Size sizeWithBevelsAndRoundedCornersForImage(const gfx::Image& image);
    // The picture at its own size with its top-left corner at `point`, clipped to corners of
    // `radius`, and the bevel around it.
    static void drawImageWithBevelsAndRoundedCorners(gfx::Context& context, const gfx::Image& image,
                                                     gfx::Point point, double radius);
    // Where the tile goes in a container: kTileLeft from its left edge, centred vertically.
    static gfx::Rect rectForTileImage(const gfx::Image& image, const gfx::Rect& parentContainer);
    static void drawTileImage(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect);
};
