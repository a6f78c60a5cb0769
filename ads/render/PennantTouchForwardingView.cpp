/*
 * Passes each of the four touch phases to the delegate view, looked up afresh through a weak
 * pointer. If that view is gone, the event is dropped; it is never handed to this view's own base
 * handlers.
 */
#include "ads/render/PennantTouchForwardingView.h"

PennantTouchForwardingView::PennantTouchForwardingView(const gfx::Rect& frame,
                                                       std::weak_ptr<ui::View> delegate)
    : ui::View(frame), m_delegate(std::move(delegate)) {
    // A clear background lets the page content and whatever lies behind show through the layer.
    setBackgroundColor(gfx::Color::clear());
}

void PennantTouchForwardingView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto target = delegate())
        target->touchesBegan(touches, event);
}

void PennantTouchForwardingView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto target = delegate())
        target->touchesMoved(touches, event);
}

void PennantTouchForwardingView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto target = delegate())
        target->touchesEnded(touches, event);
}

void PennantTouchForwardingView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    if (auto target = delegate())
        target->touchesCancelled(touches, event);
}
