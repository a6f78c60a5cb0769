#pragma once

#include "platform/controls/BarStyle.h"
#include "platform/geometry/Color.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class BarButtonView;
class NavigationItem;

// The bar at the top of a screen, as the phone draws it: a glossy gradient with a hairline at
// the bottom, the top item's title centred in bold white with a shadow, and its left button as
// a bordered bar button.
class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<NavigationBar> create(const gfx::Rect& frame);
    explicit NavigationBar(const gfx::Rect& frame);
    std::string className() const override { return "NavigationBar"; }

    void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
    const std::vector<std::shared_ptr<NavigationItem>>& items() const noexcept { return m_items; }
    // The last item; null without items.
    std::shared_ptr<NavigationItem> topItem() const;

    BarStyle barStyle() const noexcept { return m_barStyle; }
    void setBarStyle(BarStyle style);
    std::optional<gfx::Color> tintColor() const noexcept { return m_tintColor; }
    void setTintColor(std::optional<gfx::Color> color);

    // The view of the top item's left button; null when there is none.
    std::shared_ptr<View> leftButtonView() const;
    // Called by a shown item when its title or button changed.
    void itemChanged(const NavigationItem& item);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void layoutSubviews() override;
    std::optional<std::string> accessibilityText() const override;

private:
    // Makes the left button's view for the top item again.
    void rebuild();

    std::vector<std::shared_ptr<NavigationItem>> m_items;
    BarStyle m_barStyle = BarStyle::Default;
    std::optional<gfx::Color> m_tintColor;
    std::shared_ptr<BarButtonView> m_leftView;
};

} // namespace ui
