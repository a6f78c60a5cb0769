#pragma once

#include "Classes/PelmoAdAnswers.h"
#include "platform/foundation/Timer.h"
#include "platform/interface/InterfaceObject.h"
#include "platform/ui/ViewController.h"

class PennantView;

// A banner placed by an interface file: the controller's own view marks where the banner goes.
// It stays hidden until the first ad arrives, then the banner fills it and gets a fresh ad every
// 60 seconds.
class AdViewController : public ui::ViewController, public ui::InterfaceObject, public PelmoAdAnswers {
public:
    static constexpr double kRefreshInterval = 60.0;

    ~AdViewController() override;

    void awakeFromNib() override;
    bool setOutlet(const std::string& name, const ui::Outlet& value) override;

    void didReceiveAd(PennantView& view) override;
    void didFailToReceiveAd(PennantView& view) override;

    void refreshAd(core::Timer& timer);
    const std::shared_ptr<PennantView>& pennantAd() const { return m_pennantAd; }
    const std::shared_ptr<core::Timer>& autoslider() const { return m_autoslider; }

private:
    std::shared_ptr<PennantView> m_pennantAd;
    std::shared_ptr<core::Timer> m_autoslider;
};
