#pragma once

#include "ads/render/PennantFlexAdViewProtocol.h"
#include "ads/render/PennantSingleAdView.h"
#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <vector>

// The banner view of a markup ad and the root of its view tree. On top of the single-ad view it
// decides which touches count (a touchable area, and a period after the first drawing in which
// touches are ignored), starts every element's animation at the first drawing, and hands a click
// over together with the touch and scroll histories of the tagged elements.
class PennantFlexAdContainerView : public PennantSingleAdView, public PennantFlexAdViewProtocol {
public:
    explicit PennantFlexAdContainerView(const gfx::Rect& frame);
    std::string className() const override { return "PennantFlexAdContainerView"; }

    // The ad is not owned here: it owns its decoder, which owns this view, and the controller
    // keeps the ad for as long as it is shown.
    std::shared_ptr<PennantAd> ad() const override { return m_ad.lock(); }
    void setAd(std::shared_ptr<PennantAd> ad) override { m_ad = ad; }

    float initialTouchIgnoreDuration() const { return m_initialTouchIgnoreDuration; }
    void setInitialTouchIgnoreDuration(float seconds) { m_initialTouchIgnoreDuration = seconds; }
    const gfx::Rect& touchableArea() const { return m_touchableArea; }
    void setTouchableArea(const gfx::Rect& area) { m_touchableArea = area; }
    const std::optional<core::Date>& dateOfFirstRender() const { return m_dateOfFirstRender; }
    void setDateOfFirstRender(std::optional<core::Date> date) { m_dateOfFirstRender = date; }
    bool useCATransaction() const { return m_useCATransaction; }
    void setUseCATransaction(bool use) { m_useCATransaction = use; }

    // The first drawing starts the tree's animations; every drawing asks the ad for its
    // accounting pixel (the ad loads it once).
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

    // Seconds since the first drawing, 0 before it.
    double timeIntervalSinceFirstRender() const;
    // Inside the touchable area (left and top edges in, right and bottom out) and past the
    // ignore period.
    bool touchIsInSelf(const ui::Touch& touch) const;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    // Gathers {"interactions": {tag: history}} from the tree and hands the click to the controller.
    void click();

    // PennantFlexAdViewProtocol.
    std::optional<core::Value> userInteractionHistory() const override;
    void viewDidAppear() override;

    // Pre-order walks: the view itself, then each subview with everything inside it, in order.
    static void recursivelySendViewDidAppearToView(ui::View& view);
    static void recursivelyGatherUserInteractionHistoryFromView(ui::View& view,
                                                                std::vector<core::Dictionary::Entry>& report);

private:
    std::weak_ptr<PennantAd> m_ad;
    float m_initialTouchIgnoreDuration = 0;
    gfx::Rect m_touchableArea;
    std::optional<core::Date> m_dateOfFirstRender;
    bool m_useCATransaction = true;
    std::optional<std::vector<std::string>> m_storedTouches;
};
