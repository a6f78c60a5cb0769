#pragma once

#include "ads/render/PennantFlexAdViewProtocol.h"
#include "platform/controls/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class PageControl;
}
class PennantTouchForwardingView;

// The paged area of a markup ad: pages side by side that the finger swipes one at a time, with a
// small page indicator that lights up while the pages move and fades afterwards. It records every
// change of page with its time, and hands the touches on its pages to the container, so a tap on a
// page still highlights and clicks the ad while a swipe does not.
class PennantPagingScrollView : public ui::View,
                                public PennantFlexAdViewProtocol,
                                public ui::ScrollViewDelegate {
public:
    static constexpr double kPageControlHeight = 12;
    static constexpr double kPageControlScale = 0.7;
    static constexpr double kPageControlRestingAlpha = 0.35;

    // Made only through create(), which puts the scroll view in place.
    static std::shared_ptr<PennantPagingScrollView> create(const gfx::Rect& frame, unsigned initialPage);
    PennantPagingScrollView(const gfx::Rect& frame, unsigned initialPage);
    std::string className() const override { return "PennantPagingScrollView"; }

    // Sizes the content for `pages` pages and makes a new forwarding layer (passing touches to
    // `touchDelegate`) and page indicator.
    void setNumberOfPages(unsigned pages, const std::weak_ptr<ui::View>& touchDelegate);
    // Places the view on the page, its frame taken as relative to the page.
    void addContentSubview(const std::shared_ptr<ui::View>& view, unsigned page);

    void fadePageControl(double duration);
    void recordScrollToNewPage(int page);

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<PennantTouchForwardingView>& touchForwardingView() const {
        return m_touchForwardingView;
    }
    const std::vector<std::string>& storedScrolls() const { return m_storedScrolls; }
    unsigned initialPage() const { return m_initialPage; }

    // PennantFlexAdViewProtocol: the page changes, an empty list before the first.
    std::optional<core::Value> userInteractionHistory() const override;
    // Shows the initial page, lights the indicator and lets it fade, starts the animation.
    void viewDidAppear() override;
    bool takesContainerView() const override { return true; }
    void setContainerView(const std::weak_ptr<PennantFlexAdContainerView>& container) override {
        m_containerView = container;
    }

    // ui::ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::PageControl> m_pageControl;
    unsigned m_initialPage;
    std::shared_ptr<PennantTouchForwardingView> m_touchForwardingView;
    std::vector<std::string> m_storedScrolls;
    std::weak_ptr<PennantFlexAdContainerView> m_containerView;
};
