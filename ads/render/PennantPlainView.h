#pragma once

#include "ads/render/PennantFlexAdViewProtocol.h"
#include "ads/render/PennantFlexTouchRecorder.h"
#include "platform/ui/View.h"

// A plain rectangle of a markup ad, shown only by its background colour; it records its touches
// and passes them on to its superview.
class PennantPlainView : public ui::View, public PennantFlexAdViewProtocol {
public:
    explicit PennantPlainView(const gfx::Rect& frame);
    std::string className() const override { return "PennantPlainView"; }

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
