/*
 * Implements the bar item: two factory functions build a system item or an image item, the item
 * keeps weak references to the views that bars make for it so that its enabled state reaches each
 * live one, and a tap on such a view comes back through trigger, which runs the action only while
 * the item is enabled.
 */
#include "platform/controls/BarButtonItem.h"

#include "platform/controls/Control.h"

#include <algorithm>

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::createSystem(SystemItem item, Action action) {
    // Only the Done system item takes the Done style; every other system item is Plain.
    const Style style = item == SystemItem::Done ? Style::Done : Style::Plain;
    return std::make_shared<BarButtonItem>(item, nullptr, style, std::move(action));
}

std::shared_ptr<BarButtonItem> BarButtonItem::createImage(std::shared_ptr<gfx::Image> image, Style style,
                                                          Action action) {
    return std::make_shared<BarButtonItem>(std::nullopt, std::move(image), style, std::move(action));
}

BarButtonItem::BarButtonItem(std::optional<SystemItem> systemItem, std::shared_ptr<gfx::Image> image,
                             Style style, Action action)
    : m_systemItem(systemItem), m_image(std::move(image)), m_style(style), m_action(std::move(action)) {}

std::string BarButtonItem::title() const {
    // Only Done has text. Other system items are glyphs or spaces, and image items have no system
    // item, so they all give the empty string.
    return m_systemItem == SystemItem::Done ? "Done" : "";
}

void BarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    // The flag is stored first, so a view made later can read it. Views that have gone, or that
    // are not Controls, are skipped.
    for (const auto& weak : m_views) {
        if (auto control = std::dynamic_pointer_cast<Control>(weak.lock()))
            control->setEnabled(enabled);
    }
}

std::shared_ptr<View> BarButtonItem::view() const {
    // Walks from the back so the newest live view wins. Null when every view has expired or none
    // was ever added.
    for (auto it = m_views.rbegin(); it != m_views.rend(); ++it) {
        if (auto view = it->lock())
            return view;
    }
    return nullptr;
}

void BarButtonItem::addView(const std::shared_ptr<View>& view) {
    // Expired entries are pruned on each add, so the list does not keep growing with views that
    // bars have thrown away.
    std::erase_if(m_views, [](const std::weak_ptr<View>& weak) { return weak.expired(); });
    m_views.push_back(view);
}

void BarButtonItem::trigger() {
    if (!m_enabled || !m_action)
        return;
    // The action may let go of the item (a Done button closing its screen).
    auto protector = shared_from_this();
    // Runs a copy, so the callable being executed is not the member itself.
    auto action = m_action;
    action();
}

} // namespace ui
