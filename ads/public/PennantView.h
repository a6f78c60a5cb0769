#pragma once

#include "ads/public/PennantDelegate.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// The public face of the ad client: ask it for a banner, place the banner where you like, and
// ask for a fresh ad when you want it to change.
//
//   auto banner = PennantView::requestAdWithDelegate(myDelegate);   // keep it
//   window->addSubview(banner);   // typically once didReceiveAd has been told
//   banner->requestFreshAd();     // at most one accepted every 30 seconds
//
// The delegate is not kept alive by the banner: it must outlive it or be cleared.
class PennantView : public ui::View {
public:
    // A new 320 by 48 banner whose first ad is already being requested.
    static std::shared_ptr<PennantView> requestAdWithDelegate(std::weak_ptr<PennantDelegate> delegate);
    static std::string version() { return "20090609"; }

    // Asks for a replacement ad, under the client's own limits.
    virtual void requestFreshAd() {}

    std::string className() const override { return "PennantView"; }

protected:
    explicit PennantView(const gfx::Rect& frame) : ui::View(frame) {}
};
