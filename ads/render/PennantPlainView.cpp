/*
 * Turns on touch handling for a plain markup view and records each touch start and end through its
 * recorder before passing the event to the ui::View base.
 */
#include "ads/render/PennantPlainView.h"

PennantPlainView::PennantPlainView(const gfx::Rect& frame) : ui::View(frame) {
    setUserInteractionEnabled(true);
}

void PennantPlainView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // The flag marks a touch start (false) or end (true).
    m_touches.record(touches, false, *this);
    ui::View::touchesBegan(touches, event);
}

void PennantPlainView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    m_touches.record(touches, true, *this);
    ui::View::touchesEnded(touches, event);
}
