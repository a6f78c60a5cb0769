/*
 * Runs the paged area of a markup ad. create() builds the view, puts the inner paging scroll view
 * inside it and makes the view that scroll view's delegate. setNumberOfPages then sizes the
 * content, lays one touch-forwarding layer under all the pages and adds a page indicator at the
 * bottom, and addContentSubview places each page's views in that layer. viewDidAppear jumps to the
 * initial page and lights the indicator, then fades it. The scroll callbacks work out the current
 * page and record each change with its time, and those records make up the interaction history.
 * setNumberOfPages must run before addContentSubview, or the content views are dropped.
 */
#include "ads/render/PennantPagingScrollView.h"

#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantTouchForwardingView.h"
#include "platform/controls/PageControl.h"
#include "platform/foundation/NumberText.h"
#include "platform/ui/ViewAnimation.h"

#include <cmath>

std::shared_ptr<PennantPagingScrollView> PennantPagingScrollView::create(const gfx::Rect& frame,
                                                                         unsigned initialPage) {
    auto view = std::make_shared<PennantPagingScrollView>(frame, initialPage);
    // A superview is known to its subviews only once something owns it.
    view->addSubview(view->m_scrollView);
    // This is done here, after make_shared, because the view can hand itself out as delegate only
    // through a shared pointer, seen through its ScrollViewDelegate base.
    view->m_scrollView->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(view));
    return view;
}

PennantPagingScrollView::PennantPagingScrollView(const gfx::Rect& frame, unsigned initialPage)
    : ui::View(frame), m_scrollView(ui::ScrollView::create(bounds())), m_initialPage(initialPage) {
    // Paging makes the scroll view rest only at whole multiples of its width, which the page
    // arithmetic in scrollViewDidScroll relies on.
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setScrollsToTop(false);
    // A touch that turns into a swipe is taken back from the page, so it never clicks.
    m_scrollView->setDelaysContentTouches(true);
    m_scrollView->setCanCancelContentTouches(true);
    setUiTag("scroll");
}

void PennantPagingScrollView::setNumberOfPages(unsigned pages, const std::weak_ptr<ui::View>& touchDelegate) {
    // Each page is one scroll-view bounds wide. For example, 3 pages in a 320 by 50 view give 960
    // by 50 of content.
    const gfx::Size page = m_scrollView->bounds().size();
    const double width = pages * page.width;
    m_scrollView->setContentSize({width, page.height});

    // A second call removes the old layer together with every content view added to it, so the
    // pages must be filled again afterwards.
    if (m_touchForwardingView)
        m_touchForwardingView->removeFromSuperview();
    m_touchForwardingView =
        std::make_shared<PennantTouchForwardingView>(gfx::Rect(0, 0, width, page.height), touchDelegate);
    // Index 0 puts the layer beneath any other subviews of the scroll view.
    m_scrollView->insertSubviewAtIndex(m_touchForwardingView, 0);

    if (m_pageControl)
        m_pageControl->removeFromSuperview();
    // The dots are centred horizontally and sit on the bottom edge. For example, in a 320 by 50
    // view with dots 60 wide, the frame is (130, 38, 60, 12).
    const double dotsWidth = ui::PageControl::sizeForNumberOfPages(static_cast<int>(pages)).width;
    const gfx::Rect b = bounds();
    m_pageControl = ui::PageControl::create(
        {(b.width - dotsWidth) / 2, b.height - kPageControlHeight, dotsWidth, kPageControlHeight});
    m_pageControl->setHidesForSinglePage(true);
    m_pageControl->setNumberOfPages(static_cast<int>(pages));
    // The initial page is shown as current before any scroll event arrives.
    m_pageControl->setCurrentPage(static_cast<int>(m_initialPage));
    m_pageControl->setAlpha(kPageControlRestingAlpha);
    m_pageControl->setTransform(gfx::AffineTransform::makeScale(kPageControlScale, kPageControlScale));
    // The indicator takes no touches, so taps over it still reach the page beneath.
    m_pageControl->setUserInteractionEnabled(false);
    addSubview(m_pageControl);
}

void PennantPagingScrollView::addContentSubview(const std::shared_ptr<ui::View>& view, unsigned page) {
    // Without a forwarding layer the view is not added anywhere.
    if (!m_touchForwardingView)
        return;
    gfx::Rect frame = view->frame();
    // The frame's x moves by whole pages. For example, page 2 at width 320 turns x 10 into 650.
    frame.x += page * m_scrollView->bounds().width;
    view->setFrame(frame);
    m_touchForwardingView->addSubview(view);
}

void PennantPagingScrollView::viewDidAppear() {
    // The jump to the initial page is not animated. For example, initial page 1 at width 320 gives
    // offset 320.
    m_scrollView->setContentOffset({m_initialPage * bounds().width, 0}, false);
    if (m_pageControl) {
        // The indicator starts fully lit and fades to its resting alpha over one second.
        m_pageControl->setAlpha(1);
        fadePageControl(1);
    }
    startAnimation(*this);
}

void PennantPagingScrollView::fadePageControl(double duration) {
    if (!m_pageControl)
        return;
    ui::ViewAnimation::beginAnimations("fadePageControl");
    ui::ViewAnimation::setAnimationDuration(duration);
    ui::ViewAnimation::setAnimationCurve(ui::ViewAnimation::Curve::EaseIn);
    // Starting from the current state lets a new fade take over from one already running without
    // the alpha jumping.
    ui::ViewAnimation::setAnimationBeginsFromCurrentState(true);
    m_pageControl->setAlpha(kPageControlRestingAlpha);
    ui::ViewAnimation::commitAnimations();
}

void PennantPagingScrollView::recordScrollToNewPage(int page) {
    auto container = m_containerView.lock();
    // Without a container the time is 0. The entry is the page number, a comma and the time as
    // fixed-point text.
    const double time = container ? container->timeIntervalSinceFirstRender() : 0;
    m_storedScrolls.push_back(std::to_string(page) + "," + core::NumberText::fixed(time));
}

// This always returns a value, never nullopt: an empty array before the first page change.
std::optional<core::Value> PennantPagingScrollView::userInteractionHistory() const {
    core::Value::Array scrolls;
    scrolls.reserve(m_storedScrolls.size());
    for (const auto& entry : m_storedScrolls)
        scrolls.push_back(core::Value::fromUtf8(entry));
    return core::Value(std::move(scrolls));
}

void PennantPagingScrollView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (!m_pageControl)
        return;
    // The page whose middle is nearest, reckoned in single precision: a page counts from the
    // moment half of it is in view.
    const float width = static_cast<float>(scrollView.bounds().width);
    // Example at width 320: offset 480 gives (480 - 160) / 320 = 1.0, so page 2; offset 470 gives
    // about 0.97, so page 1; offset 0 gives -0.5, so page 0.
    const float quotient = (static_cast<float>(scrollView.contentOffset().x) - width / 2) / width;
    // The check rejects zero or NaN width, where the quotient is infinite or NaN, and huge
    // quotients that would overflow the int conversion.
    if (!(width > 0) || !std::isfinite(quotient) || std::abs(quotient) > 1e6f)
        return;
    const int page = static_cast<int>(std::floor(quotient)) + 1;
    // The indicator's current page is the only memory of the last page, so it is updated right
    // after recording to catch the next change.
    if (page != m_pageControl->currentPage()) {
        recordScrollToNewPage(page);
        m_pageControl->setCurrentPage(page);
    }
    // While dragging or during a programmatic scroll the indicator is kept fully lit. During
    // deceleration the fade started at the end of the drag runs on.
    if (!scrollView.isDecelerating())
        m_pageControl->setAlpha(1);
}

void PennantPagingScrollView::scrollViewDidEndDragging(ui::ScrollView& /*scrollView*/,
                                                       bool /*willDecelerate*/) {
    // When the finger lifts, the fade back to resting alpha begins.
    fadePageControl(1);
}

void PennantPagingScrollView::scrollViewDidEndScrollingAnimation(ui::ScrollView& /*scrollView*/) {
    // After an animated scroll ends, the indicator fades the same way.
    fadePageControl(1);
}
