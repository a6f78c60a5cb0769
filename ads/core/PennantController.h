#pragma once

#include "ads/core/PennantAdDelegate.h"
#include "ads/core/PennantAdView.h"
#include "ads/public/PennantDelegate.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

class PennantAd;
class PennantEnvironment;
class PennantView;

// Drives one banner: the first ad when the banner is made, a fresh ad when the host asks (at
// most one every 30 seconds, none while an image banner shows), the view for each loaded ad
// swapped in with a flip, and the host told about the first ad's success or failure.
//
// With the configuration's pauseRefreshWhileCovered(), a fresh ad that comes due while a landing
// screen covers the application is held back (its stamp not moved) and asked for as soon as the
// cover lifts; nothing else changes.
class PennantController : public PennantAdDelegate,
                          public PennantAdViewDelegate,
                          public std::enable_shared_from_this<PennantController> {
public:
    static constexpr double kFreshAdInterval = 30.0;
    static constexpr double kFlipDuration = 0.7;
    static constexpr int kShownAdTag = 1;

    // Every ad it creates gets the environment.
    static std::shared_ptr<PennantController> create(std::shared_ptr<PennantEnvironment> environment);
    ~PennantController() override;

    std::shared_ptr<PennantView> view() const { return m_view.lock(); }
    void setView(const std::shared_ptr<PennantView>& view) { m_view = view; }
    std::shared_ptr<PennantDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PennantDelegate> delegate) { m_delegate = std::move(delegate); }

    void startFirstAdRequest();
    void requestFreshAd();

    // PennantAdDelegate.
    gfx::Size adSize() override;
    void adDidLoad(PennantAd& ad) override;
    void adDidFailToLoad(PennantAd& ad) override;
    void clickDidSucceed(PennantAd& ad, const std::optional<core::Dictionary>& response) override;
    void clickDidFail(PennantAd& ad) override;
    void displaySearchWithAd(PennantAd& ad, const std::optional<std::string>& placeholderText,
                             const std::optional<std::string>& webpageURL) override;

    std::shared_ptr<PennantAd> createAdWithInitiatedAdRequest();
    std::shared_ptr<PennantAdView> createSingleAdViewWithAd(const std::shared_ptr<PennantAd>& ad);
    void restoreAdAfterClickAnimationIfPossibleForAd(const PennantAd& ad);
    void newAdAnimationDidStop(const std::string& animationID, bool finished, const std::shared_ptr<void>& context);

    // A tap on a single-ad view: the ad reports the click, the view shows its feedback.
    void click(PennantAdView& view) override;
    void clickWithData(PennantAdView& view, const core::Dictionary& data) override;

    const std::shared_ptr<PennantAd>& currentlyDisplayedAd() const { return m_currentlyDisplayedAd; }
    const std::shared_ptr<PennantAd>& loadingAd() const { return m_loadingAd; }
    const std::optional<core::Date>& lastRequestForFreshAd() const { return m_lastRequestForFreshAd; }
    // A fresh ad came due while covered and waits for the cover to lift.
    bool freshAdHeldBack() const noexcept { return m_freshAdHeldBack; }

private:
    explicit PennantController(std::shared_ptr<PennantEnvironment> environment)
        : m_environment(std::move(environment)) {}
    // The single-ad view on screen (tag 1), if any.
    std::shared_ptr<PennantAdView> shownAdView() const;
    void dropAd(std::shared_ptr<PennantAd>& ad);
    void coverDidLift();

    std::shared_ptr<PennantEnvironment> m_environment;
    std::weak_ptr<PennantView> m_view;
    std::weak_ptr<PennantDelegate> m_delegate;
    std::shared_ptr<PennantAd> m_currentlyDisplayedAd;
    std::shared_ptr<PennantAd> m_loadingAd;
    std::optional<core::Date> m_lastRequestForFreshAd;
    int m_coverObserver = 0;
    bool m_freshAdHeldBack = false;
};
