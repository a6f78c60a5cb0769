/*
 * Sizes and draws the view a bar makes for a BarButtonItem. preferredWidth measures the item's
 * image, system glyph or title and adds padding. drawRect paints either a bordered face with an
 * embossed image or title, or a bare glyph with a glow while pressed, all through the bars drawing
 * helpers. A TouchUpInside action forwards taps to the item's trigger. The bar's style and tint
 * arrive through setBarLook and are used only by the bordered face.
 */
#include "platform/controls/BarButtonView.h"

#include "platform/controls/BarButtonItem.h"
#include "platform/controls/BarDrawing.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Room either side of a glyph for the finger, and either side of a bordered button's content.
constexpr double kPlainPadding = 8;
constexpr double kBorderedPadding = 10;
constexpr double kMinimumBorderedWidth = 32;
// Radius of the white glow behind a plain glyph while it is pressed.
constexpr double kGlowRadius = 19;
// The whole drawing is dimmed to this alpha while the view is disabled.
constexpr double kDisabledAlpha = 0.35;
// Drawn one point above the white content, so a thin dark edge shows along its top.
constexpr gfx::Color kShadow = gfx::Color::gray(0, 0.5);

const gfx::Font& titleFont() {
    static const gfx::Font font = gfx::Font::boldSystemFont(12);
    return font;
}

// The image's size in points, shrunk to fit a bar when too big.
gfx::Size fittedImageSize(const gfx::Image& image, double maxHeight) {
    // Keeps the aspect ratio: a 40×60 image with maxHeight 30 becomes 20×30. Images no taller than
    // maxHeight, or of zero height, keep their size.
    gfx::Size size = image.size();
    if (size.height > maxHeight && size.height > 0)
        size = {size.width * maxHeight / size.height, maxHeight};
    return size;
}

} // namespace

BarButtonView::BarButtonView(std::shared_ptr<BarButtonItem> item, Look look)
    : Control(gfx::Rect()), m_item(std::move(item)), m_look(look) {
    setOpaque(false);
    // Starts in step with the item; later changes arrive through BarButtonItem::setEnabled.
    setEnabled(m_item->isEnabled());
    addAction(TouchUpInside, [](Control& sender) {
        // Held here: the action may take the bar and this view away.
        auto item = static_cast<BarButtonView&>(sender).m_item;
        item->trigger();
    });
}

double BarButtonView::preferredWidth() const {
    double content = 0;
    // Images are fitted to 30 points tall here, whatever the bar's height. A system item on a
    // bordered button falls through to its title, which is empty for everything but Done.
    if (auto image = m_item->image())
        content = fittedImageSize(*image, 30).width;
    else if (m_item->systemItem() && m_look == Look::Plain)
        content = bars::systemGlyphSize(*m_item->systemItem()).width;
    else
        content = std::ceil(titleFont().measure(m_item->title()).width);
    // A plain Stop glyph, 16 wide, gives 16 + 2×8 = 32. A bordered Done whose title measures 30.4
    // gives ceil(30.4) = 31, then 31 + 20 = 51, and never less than 32.
    if (m_look == Look::Plain)
        return std::ceil(content + 2 * kPlainPadding);
    return std::max(kMinimumBorderedWidth, std::ceil(content + 2 * kBorderedPadding));
}

void BarButtonView::setBarLook(BarStyle style, std::optional<gfx::Color> tint) {
    m_barStyle = style;
    m_tint = tint;
    setNeedsDisplay();
}

std::optional<std::string> BarButtonView::accessibilityText() const {
    // Glyph items have no text of their own, so they are named here. Image items and flexible
    // spaces give no text.
    if (auto system = m_item->systemItem()) {
        switch (*system) {
        case BarButtonItem::SystemItem::Done:
            return "Done";
        case BarButtonItem::SystemItem::Action:
            return "Action";
        case BarButtonItem::SystemItem::Refresh:
            return "Refresh";
        case BarButtonItem::SystemItem::Stop:
            return "Stop";
        case BarButtonItem::SystemItem::FlexibleSpace:
            break;
        }
    }
    return std::nullopt;
}

void BarButtonView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    // A rounded centre keeps glyph and image edges on whole points.
    const gfx::Point centre{std::round(b.midX()), std::round(b.midY())};
    // A disabled view never draws as pressed, even while it is still highlighted.
    const bool pressed = isHighlighted() && isEnabled();
    // Saved so the disabled alpha stays inside this view's drawing; each branch restores before it
    // returns.
    context.saveState();
    if (!isEnabled())
        context.setAlpha(kDisabledAlpha);

    if (m_look == Look::Bordered) {
        const bool done = m_item->style() == BarButtonItem::Style::Done;
        bars::drawBorderedFace(context, b, m_barStyle, m_tint, done, pressed);
        if (auto image = m_item->image()) {
            // Fitted 6 points shorter than the button so the image stays inside the face.
            const gfx::Size size = fittedImageSize(*image, b.height - 6);
            const gfx::Rect place{std::round(centre.x - size.width / 2),
                                  std::round(centre.y - size.height / 2), size.width, size.height};
            // The shadow goes first, one point higher, and the white fill covers all of it but
            // that top point.
            bars::fillImageMask(context, *image, {place.x, place.y - 1, place.width, place.height}, kShadow);
            bars::fillImageMask(context, *image, place, gfx::Color::white());
        } else {
            // Inset 4 points each side. Without an image the title is used, and it is empty for
            // all items but Done, so nothing is drawn for them.
            bars::drawEmbossedText(context, m_item->title(), titleFont(), b.inset(4, 0), gfx::Color::white(),
                                   kShadow);
        }
        context.restoreState();
        return;
    }

    // The glow goes first so the glyph sits on top of it.
    if (pressed)
        bars::drawGlow(context, centre, kGlowRadius);
    if (auto image = m_item->image()) {
        const gfx::Size size = fittedImageSize(*image, b.height);
        const gfx::Rect place{std::round(centre.x - size.width / 2), std::round(centre.y - size.height / 2),
                              size.width, size.height};
        bars::fillImageMask(context, *image, {place.x, place.y - 1, place.width, place.height}, kShadow);
        bars::fillImageMask(context, *image, place, gfx::Color::white());
    } else if (auto system = m_item->systemItem()) {
        bars::fillSystemGlyph(context, *system, {centre.x, centre.y - 1}, kShadow);
        bars::fillSystemGlyph(context, *system, centre, gfx::Color::white());
    }
    context.restoreState();
}

} // namespace ui
