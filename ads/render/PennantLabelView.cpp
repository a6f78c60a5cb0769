/*
 * Records each touch start and end on the label through its recorder, then lets the label's own
 * handling pass the touch on.
 */
#include "ads/render/PennantLabelView.h"

PennantLabelView::PennantLabelView(const gfx::Rect& frame) : ui::Label(frame) {
    setUserInteractionEnabled(true);
}

void PennantLabelView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    m_touches.record(touches, false, *this);
    ui::Label::touchesBegan(touches, event);
}

void PennantLabelView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    m_touches.record(touches, true, *this);
    ui::Label::touchesEnded(touches, event);
}
