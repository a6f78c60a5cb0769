/*
 * Draws a row of page dots and moves one page per tap. Every set clamps the page count and current
 * page, and the count decides whether the control hides itself when hidesForSinglePage is on.
 * Drawing and tap handling find the row's left edge the same way, so a tap is judged against the
 * current dot where it is drawn.
 */
#include "platform/controls/PageControl.h"

#include "platform/graphics/Context.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

std::shared_ptr<PageControl> PageControl::create(const gfx::Rect& frame) {
    return std::make_shared<PageControl>(frame);
}

PageControl::PageControl(const gfx::Rect& frame) : Control(frame) {
    setOpaque(false);
}

gfx::Size PageControl::sizeForNumberOfPages(int pages) {
    if (pages <= 0)
        return {0, kHeight};
    // With 3 pages, 3 × 16 − 9 = 39 points, since there is no gap after the last dot.
    return {pages * (kDotDiameter + kDotSpacing) - kDotSpacing, kHeight};
}

void PageControl::setNumberOfPages(int pages) {
    pages = std::max(0, pages);
    if (pages == m_numberOfPages)
        return;
    m_numberOfPages = pages;
    // With 0 pages the range is 0..0, so the current page becomes 0.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pages - 1));
    updateHiddenForSinglePage();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    page = std::clamp(page, 0, std::max(0, m_numberOfPages - 1));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
    m_hidesForSinglePage = hides;
    updateHiddenForSinglePage();
}

void PageControl::updateHiddenForSinglePage() {
    const bool hide = m_hidesForSinglePage && m_numberOfPages <= 1;
    // A control the caller already hid is not marked, so this code never shows it again.
    if (hide && !isHidden()) {
        setHidden(true);
        // Records that the control hid itself, so showing it again undoes only its own hiding.
        m_hiddenForSinglePage = true;
    } else if (!hide && m_hiddenForSinglePage) {
        m_hiddenForSinglePage = false;
        setHidden(false);
    }
}

void PageControl::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    if (m_numberOfPages <= 0)
        return;
    const gfx::Rect b = bounds();
    const double width = sizeForNumberOfPages(m_numberOfPages).width;
    const double left = b.x + (b.width - width) / 2;
    const double top = b.y + (b.height - kDotDiameter) / 2;
    // Only the dots inside the bounds: a count from a document may be huge.
    const double pitch = kDotDiameter + kDotSpacing;
    // Indexes of the dots that overlap the bounds. For 1000 pages in a 320-wide view at x 0: width
    // 15991, left −7835.5, first floor(489.72) = 489, last ceil(509.72) = 510.
    const int first = int(std::clamp(std::floor((b.x - left) / pitch), 0.0, double(m_numberOfPages - 1)));
    const int last = int(std::clamp(std::ceil((b.maxX() - left) / pitch), 0.0, double(m_numberOfPages - 1)));
    for (int page = first; page <= last; ++page) {
        context.setFillColor(gfx::Color::gray(1, page == m_currentPage ? 1 : kOtherDotAlpha));
        context.beginPath();
        const gfx::Point centre(left + page * (kDotDiameter + kDotSpacing) + kDotDiameter / 2,
                                top + kDotDiameter / 2);
        context.addArc(centre, kDotDiameter / 2, 0, 2 * std::numbers::pi, true);
        context.fillPath();
    }
}

void PageControl::touchesEnded(const TouchSet& touches, const Event& event) {
    // Read before Control::touchesEnded runs, so they describe the touch as it was while being
    // tracked.
    const bool tracking = isTracking();
    const bool inside = !touches.empty() && touchCountsAsInside(*touches.front());
    // Keeps the control alive through the base call and the action below, even if a handler drops
    // its last owner.
    auto protector = shared_from_this();
    Control::touchesEnded(touches, event);
    if (!tracking || !inside || !isEnabled())
        return;
    // Left or right of the current dot's centre.
    const gfx::Rect b = bounds();
    const double width = sizeForNumberOfPages(m_numberOfPages).width;
    const double currentCentre =
        b.x + (b.width - width) / 2 + m_currentPage * (kDotDiameter + kDotSpacing) + kDotDiameter / 2;
    const int before = m_currentPage;
    // A tap left of the centre goes back one page; a tap on the centre or right of it goes
    // forward. At either end the clamp keeps the page the same.
    setCurrentPage(m_currentPage + (touches.front()->locationInView(this).x < currentCentre ? -1 : 1));
    // ValueChanged is sent only when the page really changed.
    if (m_currentPage != before)
        sendActionsForControlEvents(ValueChanged);
}

} // namespace ui
