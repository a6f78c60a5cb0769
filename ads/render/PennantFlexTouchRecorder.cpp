/*
 * Keeps one element's touch records in an optional list that stays empty until the first touch
 * arrives, stamps each record with the container's seconds since first render, and wraps the list
 * as {"touches": [...]}.
 */
#include "ads/render/PennantFlexTouchRecorder.h"

#include "ads/render/PennantFlexAdContainerView.h"

void PennantFlexTouchRecorder::record(const ui::TouchSet& touches, bool isTouchEnd, const ui::View& view) {
    if (touches.empty())
        return;
    const auto container = containerView();
    // The container is held weakly, so once it is gone every record is stamped 0.
    const double time = container ? container->timeIntervalSinceFirstRender() : 0;
    if (!m_storedTouches)
        m_storedTouches.emplace();
    PennantSingleAdView::recordTouch(*touches.front(), isTouchEnd, &view, time, *m_storedTouches);
}

std::optional<core::Value> PennantFlexTouchRecorder::history() const {
    // The list is created only in record(), so history() stays empty until a touch has been
    // recorded.
    if (!m_storedTouches)
        return std::nullopt;
    return touchesHistory(*m_storedTouches);
}

core::Value PennantFlexTouchRecorder::touchesHistory(const std::vector<std::string>& entries) {
    core::Value::Array touches;
    touches.reserve(entries.size());
    for (const auto& entry : entries)
        touches.push_back(core::Value::fromUtf8(entry));
    return core::Value(core::Dictionary{{"touches", core::Value(std::move(touches))}});
}
