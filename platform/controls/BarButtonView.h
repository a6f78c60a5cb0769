#pragma once

#include "platform/controls/BarStyle.h"
#include "platform/controls/Control.h"
#include "platform/geometry/Color.h"

#include <memory>
#include <optional>

namespace ui {

class BarButtonItem;

// The view a bar makes for one of its items: a glyph that glows while pressed, or a bordered
// button with the item's text. A tap triggers the item.
class BarButtonView : public Control {
public:
    // Glyphs on the bar itself, or a bordered button.
    enum class Look { Plain, Bordered };

    BarButtonView(std::shared_ptr<BarButtonItem> item, Look look);
    std::string className() const override { return "BarButtonView"; }

    const std::shared_ptr<BarButtonItem>& item() const noexcept { return m_item; }
    Look look() const noexcept { return m_look; }
    // The width the view takes in its bar (its height is the bar's).
    double preferredWidth() const;
    // The bar's colours, for the bordered face.
    void setBarLook(BarStyle style, std::optional<gfx::Color> tint);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    std::optional<std::string> accessibilityText() const override;

private:
    std::shared_ptr<BarButtonItem> m_item;
    Look m_look;
    BarStyle m_barStyle = BarStyle::Default;
    std::optional<gfx::Color> m_tint;
};

} // namespace ui
