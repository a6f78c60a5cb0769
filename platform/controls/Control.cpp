/*
 * Turns a touch sequence on a view into control events sent to registered actions. touchesBegan
 * starts tracking and highlights the control. touchesMoved re-tests the first touch against the
 * bounds grown by a slop margin. touchesEnded and touchesCancelled stop tracking and clear the
 * highlight. Each step sends its event mask to every action whose mask shares a bit with it. State
 * setters redraw only on a real change.
 */
#include "platform/controls/Control.h"

#include "platform/ui/Touch.h"

namespace ui {

namespace {
// The slop applies on every side: a 100x44 control accepts touches anywhere in a 180x124 area
// around it.
constexpr double kTouchSlop = 40;
}

void Control::addAction(unsigned events, Action action) {
    m_actions.emplace_back(events, std::move(action));
}

void Control::sendActionsForControlEvents(unsigned events) {
    // An action may release this control or change the action list.
    auto protector = shared_from_this();
    // Actions run from a copy of the list, so one added during dispatch waits until the next call,
    // and one removed during dispatch still runs this time.
    auto actions = m_actions;
    for (auto& [mask, action] : actions) {
        // Each action runs at most once per call, even when its mask matches several of the sent
        // bits.
        if ((mask & events) && action)
            action(*this);
    }
}

void Control::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void Control::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

bool Control::touchCountsAsInside(const Touch& touch) const {
    gfx::Rect b = bounds();
    gfx::Rect area(b.x - kTouchSlop, b.y - kTouchSlop, b.width + 2 * kTouchSlop, b.height + 2 * kTouchSlop);
    return area.contains(touch.locationInView(this));
}

void Control::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
    // Only a new gesture is refused when disabled; moved and ended check m_tracking alone, so
    // disabling mid-gesture lets that gesture finish.
    if (!m_enabled || touches.empty())
        return;
    auto protector = shared_from_this();
    m_tracking = true;
    m_wasInside = true;
    setHighlighted(true);
    unsigned events = TouchDown;
    // Only the first touch in the set is looked at; a tap count above one adds TouchDownRepeat to
    // TouchDown.
    if (touches.front()->tapCount() > 1)
        events |= TouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
    if (!m_tracking || touches.empty())
        return;
    auto protector = shared_from_this();
    bool inside = touchCountsAsInside(*touches.front());
    setHighlighted(inside);
    unsigned events = inside ? TouchDragInside : TouchDragOutside;
    // DragInside or DragOutside is sent on every move, while Enter and Exit are added only when
    // the side differs from the previous move.
    if (inside != m_wasInside)
        events |= inside ? TouchDragEnter : TouchDragExit;
    m_wasInside = inside;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
    if (!m_tracking || touches.empty())
        return;
    auto protector = shared_from_this();
    m_tracking = false;
    bool inside = touchCountsAsInside(*touches.front());
    // The highlight is cleared before the actions run, so they see the control unhighlighted.
    setHighlighted(false);
    sendActionsForControlEvents(inside ? TouchUpInside : TouchUpOutside);
}

void Control::touchesCancelled(const TouchSet& /*touches*/, const Event& /*event*/) {
    // The touches are not examined at all; only a gesture in progress is cancelled.
    if (!m_tracking)
        return;
    auto protector = shared_from_this();
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel);
}

} // namespace ui
