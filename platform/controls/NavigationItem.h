#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

class BarButtonItem;
class NavigationBar;

// What a navigation bar shows for one screen: a title and a button on the left. Changing
// either updates the bar showing the item.
class NavigationItem {
public:
    static std::shared_ptr<NavigationItem> create(std::string title = {});
    explicit NavigationItem(std::string title) : m_title(std::move(title)) {}

    const std::string& title() const noexcept { return m_title; }
    void setTitle(std::string title);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return m_leftBarButtonItem; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);

    // The bar showing the item (set by the bar).
    std::shared_ptr<NavigationBar> navigationBar() const { return m_bar.lock(); }
    void setNavigationBar(const std::shared_ptr<NavigationBar>& bar) { m_bar = bar; }

private:
    void changed();

    std::string m_title;
    std::shared_ptr<BarButtonItem> m_leftBarButtonItem;
    std::weak_ptr<NavigationBar> m_bar;
};

} // namespace ui
