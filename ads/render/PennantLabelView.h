#pragma once

#include "ads/render/PennantTouchRecordingView.h"
#include "platform/controls/Label.h"

// A text label of a markup ad. Unlike a plain label it takes touches: it records them and passes
// them on to its superview.
class PennantLabelView : public PennantTouchRecordingView<ui::Label> {
public:
    using PennantTouchRecordingView::PennantTouchRecordingView;
    std::string className() const override { return "PennantLabelView"; }
};
