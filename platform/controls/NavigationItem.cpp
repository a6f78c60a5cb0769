/*
 * Stores one screen's title and left button, and reports each change to the bar showing it, if
 * that bar still exists.
 */
#include "platform/controls/NavigationItem.h"

#include "platform/controls/BarButtonItem.h"
#include "platform/controls/NavigationBar.h"

namespace ui {

std::shared_ptr<NavigationItem> NavigationItem::create(std::string title) {
    return std::make_shared<NavigationItem>(std::move(title));
}

void NavigationItem::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    m_leftBarButtonItem = std::move(item);
    changed();
}

void NavigationItem::changed() {
    // Through a weak link, so a destroyed bar is not called.
    if (auto bar = m_bar.lock())
        bar->itemChanged(*this);
}

} // namespace ui
