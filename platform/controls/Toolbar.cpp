/*
 * Lays out a bottom button bar. setItems builds one BarButtonView for each item that is not a
 * space, in item order. layoutSubviews places those views left to right and gives each flexible
 * space an equal share of the leftover width. Style and tint changes are pushed to every item view
 * and repaint the background. layoutSubviews walks m_items and m_itemViews in step, so the two
 * lists must stay in matching order.
 */
#include "platform/controls/Toolbar.h"

#include "platform/controls/BarButtonItem.h"
#include "platform/controls/BarButtonView.h"
#include "platform/controls/BarDrawing.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// From the bar's ends to the first and last item, and between two items with no space between.
constexpr double kEdgeInset = 4;
constexpr double kItemGap = 10;
constexpr double kBorderedHeight = 30;

// A system item looks bordered only when it is Done and plain otherwise. An item without a system
// item follows its style: bordered for any style but Plain.
BarButtonView::Look lookFor(const BarButtonItem& item) {
    if (item.systemItem())
        return item.systemItem() == BarButtonItem::SystemItem::Done ? BarButtonView::Look::Bordered
                                                                    : BarButtonView::Look::Plain;
    return item.style() == BarButtonItem::Style::Plain ? BarButtonView::Look::Plain
                                                       : BarButtonView::Look::Bordered;
}

} // namespace

std::shared_ptr<Toolbar> Toolbar::create(const gfx::Rect& frame) {
    return std::make_shared<Toolbar>(frame);
}

Toolbar::Toolbar(const gfx::Rect& frame) : View(frame) {
    setOpaque(false);
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    // Old views leave the bar before the new items are taken. Null items are then dropped, so the
    // later loops can dereference every entry.
    for (const auto& view : m_itemViews)
        view->removeFromSuperview();
    m_itemViews.clear();
    m_items = std::move(items);
    std::erase(m_items, nullptr);
    for (const auto& item : m_items) {
        if (item->isSpace())
            continue;
        auto view = std::make_shared<BarButtonView>(item, lookFor(*item));
        view->setBarLook(m_barStyle, m_tintColor);
        // Between layouts a wider or narrower bar spreads its items out or in.
        view->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
        item->addView(view);
        addSubview(view);
        m_itemViews.push_back(view);
    }
    layoutSubviews();
}

void Toolbar::setBarStyle(BarStyle style) {
    m_barStyle = style;
    for (const auto& view : m_itemViews)
        view->setBarLook(m_barStyle, m_tintColor);
    setNeedsDisplay();
}

void Toolbar::setTintColor(std::optional<gfx::Color> color) {
    m_tintColor = color;
    for (const auto& view : m_itemViews)
        view->setBarLook(m_barStyle, m_tintColor);
    setNeedsDisplay();
}

// Works in two passes. The first sums the item widths plus a gap for each item that directly
// follows another item; the second places the views. Example: width 320, items of 40 and 60 side
// by side, a space, then 50. Fixed is 40+10+60+50 = 160, the space gets 320-8-160 = 152, and the
// frames start at 4, 54 and 266, with the last ending at 316.
void Toolbar::layoutSubviews() {
    const gfx::Rect b = bounds();
    // What the items and the gaps between neighbours take; the flexible spaces share the rest.
    double fixed = 0;
    int spaces = 0;
    std::size_t viewIndex = 0;
    bool previousWasItem = false;
    for (const auto& item : m_items) {
        if (item->isSpace()) {
            ++spaces;
            previousWasItem = false;
            continue;
        }
        fixed += m_itemViews[viewIndex++]->preferredWidth() + (previousWasItem ? kItemGap : 0);
        previousWasItem = true;
    }
    // Clamped at zero: when the items are wider than the bar, spaces shrink to nothing and the
    // items run past the right edge.
    const double flexible = spaces > 0 ? std::max(0.0, (b.width - 2 * kEdgeInset - fixed) / spaces) : 0;

    double x = b.x + kEdgeInset;
    viewIndex = 0;
    previousWasItem = false;
    for (const auto& item : m_items) {
        if (item->isSpace()) {
            x += flexible;
            previousWasItem = false;
            continue;
        }
        const auto& view = m_itemViews[viewIndex++];
        if (previousWasItem)
            x += kItemGap;
        const double width = view->preferredWidth();
        // Bordered items are 30 high and centred vertically; plain ones take the bar's full
        // height. Only the position is rounded to whole points, not the width.
        const double height = view->look() == BarButtonView::Look::Bordered ? kBorderedHeight : b.height;
        view->setFrame({std::round(x), b.y + std::round((b.height - height) / 2), width, height});
        x += width;
        previousWasItem = true;
    }
}

void Toolbar::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    bars::drawBackground(context, bounds(), m_barStyle, m_tintColor, bars::Edge::Top);
}

} // namespace ui
