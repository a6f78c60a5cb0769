/*
 * Keeps a navigation bar's items and the single button view shown for the top item. setItems and
 * itemChanged decide when that view must be made again. rebuild drops the old view, makes a
 * bordered one for the top item's left button with the bar's style and tint, and places it at the
 * left. drawRect paints the bar background and the top item's title in the room the button leaves.
 */
#include "platform/controls/NavigationBar.h"

#include "platform/controls/BarButtonItem.h"
#include "platform/controls/BarButtonView.h"
#include "platform/controls/BarDrawing.h"
#include "platform/controls/NavigationItem.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kButtonInset = 5;
constexpr double kButtonHeight = 30;
constexpr double kTitleGap = 8;

const gfx::Font& titleFont() {
    // Made on first use and shared by every bar.
    static const gfx::Font font = gfx::Font::boldSystemFont(20);
    return font;
}

} // namespace

std::shared_ptr<NavigationBar> NavigationBar::create(const gfx::Rect& frame) {
    return std::make_shared<NavigationBar>(frame);
}

NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame) {
    setOpaque(false);
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
    // Null entries are dropped, so topItem and the loop below can dereference every item.
    std::erase(items, nullptr);
    m_items = std::move(items);
    // Null when no shared_ptr owns the bar; the items then store an empty link and their changes
    // reach no bar.
    auto self = std::static_pointer_cast<NavigationBar>(weak_from_this().lock());
    for (const auto& item : m_items)
        item->setNavigationBar(self);
    rebuild();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return m_items.empty() ? nullptr : m_items.back();
}

void NavigationBar::setBarStyle(BarStyle style) {
    m_barStyle = style;
    // The existing button view gets the new look as well, because rebuild applies style and tint
    // only when it makes a view.
    if (m_leftView)
        m_leftView->setBarLook(m_barStyle, m_tintColor);
    setNeedsDisplay();
}

void NavigationBar::setTintColor(std::optional<gfx::Color> color) {
    m_tintColor = color;
    if (m_leftView)
        m_leftView->setBarLook(m_barStyle, m_tintColor);
    setNeedsDisplay();
}

std::shared_ptr<View> NavigationBar::leftButtonView() const {
    return m_leftView;
}

void NavigationBar::itemChanged(const NavigationItem& item) {
    // Only the top item is shown. Changes from other items, including removed ones that still
    // point at this bar, are ignored.
    if (topItem().get() != &item)
        return;
    auto wanted = item.leftBarButtonItem();
    // Rebuild when a button appears, disappears or is swapped for another; a title change needs
    // only a redraw.
    if (!m_leftView ? static_cast<bool>(wanted) : m_leftView->item() != wanted)
        rebuild();
    else
        setNeedsDisplay();
}

void NavigationBar::rebuild() {
    if (m_leftView) {
        // The old view is removed before a new one is made, so this code never leaves two left
        // buttons in the bar.
        m_leftView->removeFromSuperview();
        m_leftView.reset();
    }
    auto top = topItem();
    if (top && top->leftBarButtonItem()) {
        m_leftView = std::make_shared<BarButtonView>(top->leftBarButtonItem(), BarButtonView::Look::Bordered);
        m_leftView->setBarLook(m_barStyle, m_tintColor);
        // Keeps the button pinned to the left edge when the bar is resized.
        m_leftView->setAutoresizingMask(FlexibleRightMargin);
        top->leftBarButtonItem()->addView(m_leftView);
        addSubview(m_leftView);
    }
    // Called directly so the new view gets its frame at once.
    layoutSubviews();
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
    if (!m_leftView)
        return;
    const gfx::Rect b = bounds();
    // Centred vertically and rounded to whole points: on a 44-point bar, (44 - 30) / 2 = 7.
    m_leftView->setFrame({b.x + kButtonInset, b.y + std::round((b.height - kButtonHeight) / 2),
                          m_leftView->preferredWidth(), kButtonHeight});
}

std::optional<std::string> NavigationBar::accessibilityText() const {
    auto top = topItem();
    if (!top)
        return std::nullopt;
    return top->title();
}

void NavigationBar::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    bars::drawBackground(context, b, m_barStyle, m_tintColor, bars::Edge::Bottom);
    auto top = topItem();
    if (!top || top->title().empty())
        return;
    // Centred on the bar, kept clear of the button on either side.
    const double side = m_leftView ? m_leftView->frame().maxX() - b.x + kTitleGap : kTitleGap;
    const gfx::Rect room{b.x + side, b.y, std::max(0.0, b.width - 2 * side), b.height};
    bars::drawEmbossedText(context, top->title(), titleFont(), room, gfx::Color::white(),
                           gfx::Color::gray(0, 0.5));
}

} // namespace ui
