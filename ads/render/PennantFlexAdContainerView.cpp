/*
 * Hosts the built tree, starts every animation on the first draw, filters touches by a touchable
 * area and a start-up delay, and turns an accepted tap into a click. The first drawRect stamps
 * m_dateOfFirstRender; until then touchIsInSelf rejects every touch and
 * timeIntervalSinceFirstRender is 0. A click walks the tree and gathers the interaction history of
 * each tagged view for the controller.
 */
#include "ads/render/PennantFlexAdContainerView.h"

#include "ads/core/PennantAd.h"
#include "ads/render/PennantFlexTouchRecorder.h"
#include "platform/animation/Transaction.h"
#include "platform/ui/Touch.h"

PennantFlexAdContainerView::PennantFlexAdContainerView(const gfx::Rect& frame) : PennantSingleAdView(frame) {
    setOpaque(true);
    setUiTag("container");
}

// Draws nothing itself. Only the first draw stamps the time and sends viewDidAppear down the tree;
// every draw asks the ad, if there is one, to load its accounting pixel.
void PennantFlexAdContainerView::drawRect(gfx::Context& /*context*/, const gfx::Rect& /*rect*/) {
    auto protector = shared_from_this();
    if (!m_dateOfFirstRender) {
        m_dateOfFirstRender = core::Date::now();
        // One transaction makes every animation of the ad begin at the same moment.
        if (m_useCATransaction)
            anim::Transaction::begin();
        recursivelySendViewDidAppearToView(*this);
        if (m_useCATransaction)
            anim::Transaction::commit();
    }
    if (auto theAd = ad())
        theAd->loadAccountingPixel();
}

// Starts the container's own animation.
void PennantFlexAdContainerView::viewDidAppear() {
    startAnimation(*this);
}

double PennantFlexAdContainerView::timeIntervalSinceFirstRender() const {
    if (!m_dateOfFirstRender)
        return 0;
    return core::Date::now().timeIntervalSince(*m_dateOfFirstRender);
}

// The area is half-open: with x 0 and width 320, a touch at 319.5 is inside and one at 320 is not.
// The delay is strict: with a 0.5 s duration, a touch at exactly 0.5 s is rejected.
bool PennantFlexAdContainerView::touchIsInSelf(const ui::Touch& touch) const {
    if (!m_dateOfFirstRender)
        return false;
    const gfx::Point p = touch.locationInView(this);
    const gfx::Rect& area = m_touchableArea;
    const bool inside =
        p.x >= area.x && p.y >= area.y && p.x < area.x + area.width && p.y < area.y + area.height;
    return inside && timeIntervalSinceFirstRender() > m_initialTouchIgnoreDuration;
}

// Only the first touch counts. It marks the view as touched and records a starting touch.
void PennantFlexAdContainerView::touchesBegan(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty() || !touchIsInSelf(*touches.front()))
        return;
    setTouched(true);
    if (!m_storedTouches)
        m_storedTouches.emplace();
    recordTouch(*touches.front(), false, this, timeIntervalSinceFirstRender(), *m_storedTouches);
}

// Only the highlight follows the finger; nothing is recorded.
void PennantFlexAdContainerView::touchesMoved(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    setTouched(touchIsInSelf(*touches.front()));
}

// The highlight is cleared even when no click follows. The protector holds the view because click
// may release it.
void PennantFlexAdContainerView::touchesEnded(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    auto protector = shared_from_this();
    setTouched(false);
    if (touches.empty() || !touchIsInSelf(*touches.front()))
        return;
    if (!m_storedTouches)
        m_storedTouches.emplace();
    recordTouch(*touches.front(), true, this, timeIntervalSinceFirstRender(), *m_storedTouches);
    click();
}

void PennantFlexAdContainerView::touchesCancelled(const ui::TouchSet& /*touches*/,
                                                  const ui::Event& /*event*/) {
    setTouched(false);
}

std::optional<core::Value> PennantFlexAdContainerView::userInteractionHistory() const {
    if (!m_storedTouches)
        return std::nullopt;
    return PennantFlexTouchRecorder::touchesHistory(*m_storedTouches);
}

void PennantFlexAdContainerView::click() {
    auto protector = shared_from_this();
    std::vector<core::Dictionary::Entry> report;
    recursivelyGatherUserInteractionHistoryFromView(*this, report);
    // A repeated tag: the later view in the walk wins.
    core::Dictionary data{{"interactions", core::Value(core::Dictionary::fromPairs(std::move(report)))}};
    if (auto theController = controller())
        theController->clickWithData(*this, data);
}

void PennantFlexAdContainerView::recursivelySendViewDidAppearToView(ui::View& view) {
    if (auto* flexView = dynamic_cast<PennantFlexAdViewProtocol*>(&view))
        flexView->viewDidAppear();
    // A copy: a view may rearrange its own subviews when it appears.
    const auto subviews = view.subviews();
    for (const auto& subview : subviews)
        recursivelySendViewDidAppearToView(*subview);
}

void PennantFlexAdContainerView::recursivelyGatherUserInteractionHistoryFromView(
    ui::View& view, std::vector<core::Dictionary::Entry>& report) {
    // Views without a tag, or without a history, are left out of the report.
    if (const auto* flexView = dynamic_cast<const PennantFlexAdViewProtocol*>(&view)) {
        if (const auto& tag = flexView->uiTag()) {
            if (auto history = flexView->userInteractionHistory())
                report.emplace_back(core::String::fromUtf8Lossy(*tag), std::move(*history));
        }
    }
    const auto subviews = view.subviews();
    for (const auto& subview : subviews)
        recursivelyGatherUserInteractionHistoryFromView(*subview, report);
}
