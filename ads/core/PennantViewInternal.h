#pragma once

#include "ads/public/PennantView.h"

class PennantController;
class PennantEnvironment;

// The class of every banner actually made: it owns the controller that drives it.
class PennantViewInternal : public PennantView {
public:
    // A new 320 by 48 banner whose first ad, made in the environment, is already being requested.
    static std::shared_ptr<PennantViewInternal> create(std::weak_ptr<PennantDelegate> delegate,
                                                       std::shared_ptr<PennantEnvironment> environment);

    explicit PennantViewInternal(const gfx::Rect& frame) : PennantView(frame) {}
    ~PennantViewInternal() override;

    const std::shared_ptr<PennantController>& controller() const { return m_controller; }
    void setController(std::shared_ptr<PennantController> controller) { m_controller = std::move(controller); }

    void requestFreshAd() override;

private:
    std::shared_ptr<PennantController> m_controller;
};
