#pragma once

#include "platform/controls/BarButtonItem.h"
#include "platform/controls/BarStyle.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"
#include "platform/graphics/Font.h"

#include <optional>
#include <string>

namespace gfx {
class Context;
class Image;
} // namespace gfx

namespace ui::bars {

// Where a bar's dark hairline runs: under a navigation bar, over a toolbar.
enum class Edge { Top, Bottom };

// The colour a bar is built from: its tint, else the style's own.
gfx::Color baseColor(BarStyle style, std::optional<gfx::Color> tint);

// A bar's glossy face: lighter in its upper half with a step at the middle, darkening down to
// the base colour, and the hairline at the given edge.
void drawBackground(gfx::Context& context, const gfx::Rect& rect, BarStyle style,
                    std::optional<gfx::Color> tint, Edge hairline);

// The rounded face of a bordered bar button; `done` gives the blue face of a Done button.
void drawBorderedFace(gfx::Context& context, const gfx::Rect& rect, BarStyle style,
                      std::optional<gfx::Color> tint, bool done, bool highlighted);

// One of the system glyphs (Action, Refresh, Stop) filled in `color`, centred on `center`.
void fillSystemGlyph(gfx::Context& context, BarButtonItem::SystemItem item, gfx::Point center,
                     gfx::Color color);
// The glyph's size in points.
gfx::Size systemGlyphSize(BarButtonItem::SystemItem item);

// The image's alpha used as a mask, filled in `color`, scaled into rect.
void fillImageMask(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect, gfx::Color color);

// The soft white glow behind a pressed glyph.
void drawGlow(gfx::Context& context, gfx::Point center, double radius);

// Text in the bar's manner: white with a dark shadow a point above.
void drawEmbossedText(gfx::Context& context, const std::string& text, const gfx::Font& font,
                      const gfx::Rect& rect, gfx::Color color, gfx::Color shadow);

} // namespace ui::bars
