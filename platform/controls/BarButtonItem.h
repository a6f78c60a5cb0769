#pragma once

#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;

// A button for a navigation bar or a toolbar: one of the system's items (drawn by the bar) or
// an image. It is not a view itself: the bar it is put in makes a view for it. One item may
// stand in several places of a bar (a flexible space usually does).
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    enum class SystemItem { Done = 0, FlexibleSpace = 5, Action = 9, Refresh = 13, Stop = 14 };
    enum class Style { Plain = 0, Bordered = 1, Done = 2 };
    // What a tap does. Owners bind it with weak references.
    using Action = std::function<void()>;

    static std::shared_ptr<BarButtonItem> createSystem(SystemItem item, Action action = {});
    static std::shared_ptr<BarButtonItem> createImage(std::shared_ptr<gfx::Image> image, Style style,
                                                      Action action = {});

    bool isEnabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled);
    std::optional<SystemItem> systemItem() const noexcept { return m_systemItem; }
    std::shared_ptr<gfx::Image> image() const { return m_image; }
    Style style() const noexcept { return m_style; }
    // The text a system item shows on its button ("Done"); empty for glyphs and images.
    std::string title() const;
    // Whether the item only makes room (a flexible space): it has no view.
    bool isSpace() const noexcept { return m_systemItem == SystemItem::FlexibleSpace; }

    // The view the bar made for it, when it is in a bar on screen (the action sheet is shown
    // from it); the last one made when it stands in several places.
    std::shared_ptr<View> view() const;
    // Called by the bar that makes a view for it; the item keeps the views' enabled state in
    // step with its own.
    void addView(const std::shared_ptr<View>& view);

    // What a tap does: calls the action when enabled.
    void trigger();

    // Use the create functions.
    BarButtonItem(std::optional<SystemItem> systemItem, std::shared_ptr<gfx::Image> image, Style style,
                  Action action);

private:
    std::optional<SystemItem> m_systemItem;
    std::shared_ptr<gfx::Image> m_image;
    Style m_style;
    Action m_action;
    bool m_enabled = true;
    std::vector<std::weak_ptr<View>> m_views;
};

} // namespace ui
