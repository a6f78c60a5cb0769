#pragma once

#include "ads/render/PennantFlexAdViewProtocol.h"
#include "ads/render/PennantFlexTouchRecorder.h"
#include "platform/geometry/Geometry.h"

#include <memory>
#include <optional>

// A markup element that takes touches: it records where and when each touch started and ended
// (its history goes out with a click) and passes the touch on up the responder chain, so the
// container still sees it. Base is the platform view the element is drawn by.
template <typename Base> class PennantTouchRecordingView : public Base, public PennantFlexAdViewProtocol {
public:
    explicit PennantTouchRecordingView(const gfx::Rect& frame) : Base(frame) {
        // Labels take no touches by default; every recording element does.
        this->setUserInteractionEnabled(true);
    }

    std::optional<core::Value> userInteractionHistory() const override { return m_touches.history(); }
    void viewDidAppear() override { startAnimation(*this); }
    bool takesContainerView() const override { return true; }
    void setContainerView(const std::weak_ptr<PennantFlexAdContainerView>& container) override {
        m_touches.setContainerView(container);
    }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override {
        m_touches.record(touches, false, *this);
        Base::touchesBegan(touches, event);
    }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override {
        m_touches.record(touches, true, *this);
        Base::touchesEnded(touches, event);
    }

private:
    PennantFlexTouchRecorder m_touches;
};
