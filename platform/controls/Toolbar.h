#pragma once

#include "platform/controls/BarStyle.h"
#include "platform/geometry/Color.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class BarButtonItem;
class BarButtonView;

// The bar of buttons at the bottom of a screen. Items keep their width, flexible spaces share
// what is left equally; plain items are white glyphs, the Done item a blue bordered button.
class Toolbar : public View {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<Toolbar> create(const gfx::Rect& frame);
    explicit Toolbar(const gfx::Rect& frame);
    std::string className() const override { return "Toolbar"; }

    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    const std::vector<std::shared_ptr<BarButtonItem>>& items() const noexcept { return m_items; }

    BarStyle barStyle() const noexcept { return m_barStyle; }
    void setBarStyle(BarStyle style);
    std::optional<gfx::Color> tintColor() const noexcept { return m_tintColor; }
    void setTintColor(std::optional<gfx::Color> color);

    // The views made for the items that are not spaces, in item order.
    const std::vector<std::shared_ptr<BarButtonView>>& itemViews() const noexcept { return m_itemViews; }

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::vector<std::shared_ptr<BarButtonView>> m_itemViews;
    BarStyle m_barStyle = BarStyle::Default;
    std::optional<gfx::Color> m_tintColor;
};

} // namespace ui
