#pragma once

#include "ads/render/PennantFlexAdViewProtocol.h"
#include "ads/render/PennantFlexTouchRecorder.h"
#include "platform/controls/Label.h"

// A text label of a markup ad. Unlike a plain label it takes touches: it records them and passes
// them on to its superview.
class PennantLabelView : public ui::Label, public PennantFlexAdViewProtocol {
public:
    explicit PennantLabelView(const gfx::Rect& frame);
    std::string className() const override { return "PennantLabelView"; }

    std::optional<core::Value> userInteractionHistory() const override { return m_touches.history(); }
    void viewDidAppear() override { startAnimation(*this); }
    bool takesContainerView() const override { return true; }
    void setContainerView(const std::weak_ptr<PennantFlexAdContainerView>& container) override {
        m_touches.setContainerView(container);
    }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    PennantFlexTouchRecorder m_touches;
};
