/*
 * Runs one banner's ad cycle. `create` subscribes the controller to the landing cover,
 * `startFirstAdRequest` makes the ad to show, and `requestFreshAd` makes a second ad that waits in
 * `m_loadingAd`. Each ad reports back through the `PennantAdDelegate` methods. `adDidLoad` adds
 * the first ad's view, or flips a fresh ad's view in and makes that ad the displayed one. The view
 * on screen is found again by its `kShownAdTag` tag. Clicks go from the view to the ad and return
 * as `clickDidSucceed` or `clickDidFail`, which end the click animation and hand on to the
 * environment's dispatcher or search screens.
 */
#include "ads/core/PennantController.h"

#include "ads/core/PennantAd.h"
#include "ads/core/PennantAdView.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantLandingCover.h"
#include "ads/core/PennantMarkupAd.h"
#include "ads/core/PennantSearchScreens.h"
#include "ads/public/PennantView.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<PennantController>
PennantController::create(std::shared_ptr<PennantEnvironment> environment) {
    std::shared_ptr<PennantController> controller(new PennantController(std::move(environment)));
    std::weak_ptr<PennantController> weak = controller;
    // The observer holds only a weak pointer, so the cover never keeps the controller alive. It
    // acts only when the cover lifts; the destructor unregisters it by the stored token.
    controller->m_coverObserver = PennantLandingCover::shared().addObserver([weak](bool covered) {
        if (auto held = weak.lock(); held && !covered)
            held->coverDidLift();
    });
    return controller;
}

PennantController::~PennantController() {
    PennantLandingCover::shared().removeObserver(m_coverObserver);
    // Both ads lose their delegates first, so a request still under way cannot report to a
    // controller being destroyed.
    dropAd(m_currentlyDisplayedAd);
    dropAd(m_loadingAd);
    m_lastRequestForFreshAd.reset();
}

void PennantController::dropAd(std::shared_ptr<PennantAd>& ad) {
    if (!ad)
        return;
    // The ad may still be loading: it must tell nobody anything any more.
    ad->setDelegate({});
    ad->setAdDelegate({});
    ad.reset();
}

void PennantController::startFirstAdRequest() { m_currentlyDisplayedAd = createAdWithInitiatedAdRequest(); }

void PennantController::requestFreshAd() {
    core::Date now = core::Date::now();
    // The stamp minus now is negative. With the last request at 100 s, a call at 120 s gives -20,
    // which is above -30 and returns; a call at 131 s gives -31 and goes on.
    if (m_lastRequestForFreshAd && m_lastRequestForFreshAd->timeIntervalSince(now) > -kFreshAdInterval)
        return;
    // This check comes after the interval check and before the stamp moves. A held-back request
    // therefore keeps a stamp at least 30 s old, and `coverDidLift` passes the interval check at
    // once.
    if (m_environment && m_environment->configuration().pauseRefreshWhileCovered() &&
        PennantLandingCover::shared().isCovered()) {
        // Nobody sees a new banner under a landing screen: ask when it has gone.
        m_freshAdHeldBack = true;
        return;
    }
    m_freshAdHeldBack = false;
    m_lastRequestForFreshAd = now;
    // The stamp has already moved, so a shown image banner uses up this slot without starting any
    // request.
    if (m_currentlyDisplayedAd && m_currentlyDisplayedAd->medium() == PennantAd::ImageBanner)
        return;
    // A fresh ad still loading from an earlier request is given up for the new one.
    dropAd(m_loadingAd);
    m_loadingAd = createAdWithInitiatedAdRequest();
}

void PennantController::coverDidLift() {
    if (!m_freshAdHeldBack)
        return;
    // Keeps the controller alive for the whole request, whatever the request's callbacks release.
    auto protector = shared_from_this();
    requestFreshAd();
}

gfx::Size PennantController::adSize() {
    auto banner = view();
    // 320 by 48 is what an ad is told when the banner is gone.
    return banner ? banner->bounds().size() : gfx::Size(320, 48);
}

std::shared_ptr<PennantAd> PennantController::createAdWithInitiatedAdRequest() {
    auto ad = PennantAd::create(m_environment, 0);
    // Both delegates are set before `request()`, so the ad's load result always reaches the host
    // and this controller.
    ad->setDelegate(m_delegate);
    ad->setAdDelegate(weak_from_this());
    ad->request();
    return ad;
}

std::shared_ptr<PennantAdView> PennantController::createSingleAdViewWithAd(const std::shared_ptr<PennantAd>& ad) {
    auto banner = view();
    if (!banner)
        return nullptr;
    if (const auto& markupAd = ad->flexAd()) {
        // The decoder's container keeps the size the ad was built for.
        auto container = markupAd->containerAdView();
        if (!container)
            return nullptr;
        container->setAd(ad);
        container->setController(weak_from_this());
        return container;
    }
    // Image banners are drawn by the text banner view.
    int kind = ad->medium() == PennantAd::SearchAd ? PennantAd::SearchAd : PennantAd::TextAd;
    auto adView = m_environment->makeAdView(kind, banner->bounds());
    if (!adView && kind == PennantAd::SearchAd)
        adView = m_environment->makeAdView(PennantAd::TextAd, banner->bounds());
    if (!adView)
        return nullptr;
    adView->setAd(ad);
    adView->setController(weak_from_this());
    return adView;
}

std::shared_ptr<PennantAdView> PennantController::shownAdView() const {
    auto banner = view();
    if (!banner)
        return nullptr;
    for (const auto& subview : banner->subviews()) {
        if (subview->tag() == kShownAdTag)
            return std::dynamic_pointer_cast<PennantAdView>(subview);
    }
    return nullptr;
}

void PennantController::adDidLoad(PennantAd& ad) {
    // The host's callback may release the last owner of the controller; this keeps it alive until
    // the method ends.
    auto protector = shared_from_this();
    auto banner = view();
    if (m_currentlyDisplayedAd.get() == &ad) {
        if (auto host = delegate(); host && banner)
            host->didReceiveAd(*banner);
        // Read again because the host's `didReceiveAd` may have let the banner go.
        banner = view();
        if (!banner)
            return;
        if (auto adView = createSingleAdViewWithAd(m_currentlyDisplayedAd)) {
            adView->view()->setTag(kShownAdTag);
            banner->addSubview(adView->view());
        }
    } else if (m_loadingAd.get() == &ad) {
        std::shared_ptr<ui::View> oldView;
        if (auto old = shownAdView())
            oldView = old->view();
        auto newView = createSingleAdViewWithAd(m_loadingAd);
        if (banner && newView) {
            // The new view takes the tag and the old one gives it up, so `shownAdView` finds the
            // new view from now on.
            newView->view()->setTag(kShownAdTag);
            if (oldView)
                oldView->setTag(0);
            std::weak_ptr<PennantController> weakSelf = weak_from_this();
            // The old view is the animation's context. If the controller is gone when the flip
            // ends, the completion removes that view itself.
            ui::ViewAnimation::beginAnimations("newPennantAd", oldView);
            ui::ViewAnimation::setAnimationDuration(kFlipDuration);
            ui::ViewAnimation::setAnimationTransition(ui::ViewAnimation::Transition::FlipFromRight, banner, true);
            ui::ViewAnimation::setAnimationDidStop(
                [weakSelf](const std::string& name, bool finished, const std::shared_ptr<void>& context) {
                    if (auto self = weakSelf.lock())
                        self->newAdAnimationDidStop(name, finished, context);
                    else if (auto old = std::static_pointer_cast<ui::View>(context))
                        old->removeFromSuperview();
                });
            banner->addSubview(newView->view());
            if (oldView)
                oldView->removeFromSuperview();
            ui::ViewAnimation::commitAnimations();
        }
        // The swap happens even when no new view could be made. The previous ad is dropped and the
        // fresh one becomes the displayed ad; the host hears nothing for fresh ads.
        dropAd(m_currentlyDisplayedAd);
        m_currentlyDisplayedAd = std::move(m_loadingAd);
    }
}

void PennantController::adDidFailToLoad(PennantAd& ad) {
    auto protector = shared_from_this();
    if (m_currentlyDisplayedAd.get() == &ad) {
        // Only the first ad's failure reaches the host. Afterwards nothing is displayed until a
        // fresh ad loads; a failed fresh ad is just dropped and the old one stays.
        if (auto host = delegate(); host)
            if (auto banner = view())
                host->didFailToReceiveAd(*banner);
        dropAd(m_currentlyDisplayedAd);
    } else if (m_loadingAd.get() == &ad) {
        dropAd(m_loadingAd);
    }
}

void PennantController::newAdAnimationDidStop(const std::string& /*animationID*/, bool /*finished*/,
                                              const std::shared_ptr<void>& context) {
    // The context is the old view; it was taken out of the banner when the flip began.
    if (auto old = std::static_pointer_cast<ui::View>(context))
        old->removeFromSuperview();
}

void PennantController::restoreAdAfterClickAnimationIfPossibleForAd(const PennantAd& ad) {
    auto shown = shownAdView();
    // Nothing happens when a fresh ad has replaced the clicked ad's view in the meantime.
    if (shown && shown->ad().get() == &ad)
        shown->restoreAdAfterClickAnimation();
}

void PennantController::click(PennantAdView& view) {
    auto protector = shared_from_this();
    if (auto ad = view.ad())
        ad->clickWithData(std::nullopt);
    view.animateForClick();
}

void PennantController::clickWithData(PennantAdView& view, const core::Dictionary& data) {
    auto protector = shared_from_this();
    if (auto ad = view.ad())
        ad->clickWithData(data);
    view.animateForClick();
}

void PennantController::clickDidSucceed(PennantAd& ad, const std::optional<core::Dictionary>& response) {
    auto protector = shared_from_this();
    restoreAdAfterClickAnimationIfPossibleForAd(ad);
    // The landing screen that follows is the click-through module's to open.
    const auto banner = view();
    // With no dispatcher or no banner, the click only ends its animation.
    if (const auto& dispatch = m_environment->clickDispatcher(); dispatch && banner)
        dispatch(ad, response, *banner);
}

void PennantController::clickDidFail(PennantAd& ad) {
    auto protector = shared_from_this();
    restoreAdAfterClickAnimationIfPossibleForAd(ad);
    if (const auto& screens = m_environment->searchScreens())
        screens->relinquishSearchScreen();
}

void PennantController::displaySearchWithAd(PennantAd& ad, const std::optional<std::string>& placeholderText,
                                            const std::optional<std::string>& webpageURL) {
    auto protector = shared_from_this();
    const auto& screens = m_environment->searchScreens();
    const auto banner = view();
    if (!screens || !banner) {
        core::Log::write("Search ad tapped with no search screen to open");
        return;
    }
    PennantSearchScreens::Settings settings;
    settings.searchBarHeight = banner->bounds().height;
    settings.tileImage = ad.userImage();
    // The host's colour, when it names one, is already the ad's.
    settings.tintColor = ad.backgroundColor();
    settings.placeholderText = placeholderText;
    settings.webpageURL = webpageURL;
    // `shared_from_this` requires the ad to be owned by a `shared_ptr`, as every ad made by
    // `createAdWithInitiatedAdRequest` is.
    screens->displaySearch(ad.shared_from_this(), settings, banner);
}
