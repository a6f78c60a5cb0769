/*
 * Routes each click answer to one landing path and owns what those paths need beyond the call.
 * install wires one instance into the environment through a dispatcher lambda that holds it.
 * dispatch reads the answer's redirect and acquisition links, then picks a branch by the ad's
 * action, checking for store links before the other actions. Store link cleaners report back
 * through cleanerDidGenerateURL, which opens their result and drops them, and the destructor
 * cancels any still pending.
 */
#include "ads/click/PennantClickHandlers.h"

#include "ads/click/PennantBrowserController.h"
#include "ads/click/PennantCanvasController.h"
#include "ads/click/PennantClickToCallAlert.h"
#include "ads/click/PennantClickToContactsAlert.h"
#include "ads/click/PennantSearchViewController.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/public/PennantView.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

#include <algorithm>

void PennantClickHandlers::install(PennantEnvironment& environment) {
    auto handlers = create();
    environment.setClickDispatcher(
        [handlers](PennantAd& ad, const std::optional<core::Dictionary>& response, PennantView& banner) {
            handlers->dispatch(ad, response, &banner);
        });
    environment.setSearchScreens(handlers);
}

std::shared_ptr<PennantClickHandlers> PennantClickHandlers::create() {
    return std::shared_ptr<PennantClickHandlers>(new PennantClickHandlers());
}

PennantClickHandlers::~PennantClickHandlers() {
    for (const auto& cleaner : m_cleaners)
        cleaner->cancel();
}

void PennantClickHandlers::dispatch(PennantAd& ad, const std::optional<core::Dictionary>& response,
                                    ui::View* banner) {
    // Keeps this object alive for the whole call, whatever the opened screens or the failed click
    // release.
    auto protector = shared_from_this();
    std::optional<core::Url> url;
    std::optional<std::string> acquisitionURL;
    if (response) {
        if (const core::Value* redirect = response->find("redirect_url")) {
            if (!redirect->isString()) {
                core::Log::write("The click answer's \"redirect_url\" is not text; the click fails");
                ad.clickDidFail();
                return;
            }
            // A text link that does not parse leaves the URL empty; the store, browser, canvas and
            // fallback branches then log and open nothing.
            url = core::Url::parse(redirect->utf8());
        }
        // An acquisition link that is missing or not text is dropped without failing the click.
        if (const core::Value* acquisition = response->find("acquisition_url");
            acquisition && acquisition->isString())
            acquisitionURL = acquisition->utf8();
    }

    const std::string action = ad.action().value_or("");
    const auto& configuration = ad.environment().configuration();
    // The store check comes first, so a "url" or "canvas" action whose link is a store link still
    // goes through the cleaner.
    if (action == "app" || action == "itunes" ||
        (url && PennantITunesURLCleaner::isITunesURL(*url, configuration))) {
        if (url)
            openStoreLink(*url, ad);
        else
            core::Log::write("The store click's answer has no link to open");
    } else if (action == "url") {
        displayEmbeddedBrowserWithURL(url, ad, banner);
    } else if (action == "canvas") {
        displayCanvasWithURL(url, ad, banner);
    } else if (action == "call") {
        // The prompts keep themselves alive while they are up.
        if (auto prompt = PennantClickToCallAlert::create(url, acquisitionURL, ad.environmentPointer()))
            prompt->showOrCall();
    } else if (action == "contact") {
        std::optional<core::Dictionary> contact;
        // The contact card is passed only when the answer holds it as a dictionary; otherwise the
        // prompt gets none.
        if (const core::Value* card = response ? response->find("contact") : nullptr;
            card && card->isDictionary())
            contact = card->dictionary();
        if (auto prompt = PennantClickToContactsAlert::create(std::move(contact), acquisitionURL,
                                                              ad.environmentPointer()))
            prompt->show();
    } else {
        openURL(url, "landing page");
    }
}

void PennantClickHandlers::openStoreLink(const core::Url& url, const PennantAd& ad) {
    // The cleaner reports to a weak pointer, so a pending cleaner does not keep these handlers
    // alive.
    auto cleaner = PennantITunesURLCleaner::create(url, weak_from_this(), ad.environment().configuration());
    // A link already on a store host is opened at once and never reported: nothing to hold.
    if (cleaner->isLoading())
        m_cleaners.push_back(std::move(cleaner));
}

void PennantClickHandlers::displayEmbeddedBrowserWithURL(const std::optional<core::Url>& url,
                                                         const PennantAd& ad, ui::View* banner) {
    if (!url) {
        core::Log::write("The click answer names no web page to open");
        return;
    }
    // One browser at a time: an earlier one still up takes itself down as it goes.
    m_browser.reset();
    m_browser = PennantBrowserController::create(ad.environmentPointer());
    // Without a banner the browser gets a null view to open from.
    m_browser->presentBrowserFromView(banner ? banner->shared_from_this() : nullptr, *url);
}

void PennantClickHandlers::displayCanvasWithURL(const std::optional<core::Url>& url, const PennantAd& ad,
                                                ui::View* banner) {
    if (!url) {
        core::Log::write("The click answer names no canvas page to open");
        return;
    }
    // One canvas at a time: an earlier one still up takes itself down as it goes.
    m_canvas.reset();
    m_canvas = PennantCanvasController::create(ad.environment().configuration().staticHost());
    m_canvas->presentCanvasFromView(banner ? banner->shared_from_this() : nullptr, url,
                                    ad.userString().value_or(""));
}

void PennantClickHandlers::cleanerDidGenerateURL(PennantITunesURLCleaner& cleaner, const core::Url& url) {
    // Keeps this object alive while the cleaner list changes below.
    auto protector = shared_from_this();
    ui::Application::shared().openURL(url.absoluteString());
    // Matched by identity, so only the cleaner that reported is released and pendingCleanerCount
    // drops by one.
    std::erase_if(m_cleaners, [&](const auto& held) { return held.get() == &cleaner; });
}

void PennantClickHandlers::openURL(const std::optional<core::Url>& url, const char* why) {
    if (!url) {
        core::Log::write(std::string("The click answer names no ") + why + " to open");
        return;
    }
    ui::Application::shared().openURL(url->absoluteString());
}

void PennantClickHandlers::displaySearch(const std::shared_ptr<PennantAd>& ad, const Settings& settings,
                                         const std::shared_ptr<PennantView>& banner) {
    auto protector = shared_from_this();
    m_searchScreen = PennantSearchViewController::create();
    // The settings are copied onto a fresh screen each time; the previous screen is only released
    // here, not relinquished.
    m_searchScreen->setSearchBarHeight(settings.searchBarHeight);
    m_searchScreen->setTileImage(settings.tileImage);
    m_searchScreen->setTintColor(settings.tintColor);
    m_searchScreen->setPlaceholderText(settings.placeholderText);
    m_searchScreen->setWebpageURL(settings.webpageURL);
    // A local: presenting may hand the screen to whatever replaces it.
    auto screen = m_searchScreen;
    screen->presentFromView(banner, ad);
}

void PennantClickHandlers::relinquishSearchScreen() {
    // The local copy keeps the screen alive even if relinquishing clears m_searchScreen; with no
    // screen this does nothing.
    if (auto screen = m_searchScreen)
        screen->relinquishScreen();
}
