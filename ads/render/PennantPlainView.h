#pragma once

#include "ads/render/PennantTouchRecordingView.h"
#include "platform/ui/View.h"

// A plain rectangle of a markup ad, shown only by its background colour; it records its touches
// and passes them on to its superview.
class PennantPlainView : public PennantTouchRecordingView<ui::View> {
public:
    using PennantTouchRecordingView::PennantTouchRecordingView;
    std::string className() const override { return "PennantPlainView"; }
};
