#pragma once

#include "ads/public/PennantView.h"

class PennantController;

// The class of every banner actually made: it owns the controller that drives it.
class PennantViewInternal : public PennantView {
public:
    explicit PennantViewInternal(const gfx::Rect& frame) : PennantView(frame) {}
    ~PennantViewInternal() override;

    const std::shared_ptr<PennantController>& controller() const { return m_controller; }
    void setController(std::shared_ptr<PennantController> controller) { m_controller = std::move(controller); }

    void requestFreshAd() override;

private:
    std::shared_ptr<PennantController> m_controller;
};
