#pragma once

#include "ads/click/PennantITunesURLCleaner.h"
#include "ads/core/PennantSearchScreens.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <vector>

class PennantAd;
class PennantBrowserController;
class PennantCanvasController;
class PennantEnvironment;
class PennantSearchViewController;
namespace ui {
class View;
}

// Opens what a click answer leads to, by the ad's action: a store link (the "app" and "itunes"
// actions, or any answer whose link is a store link) through the store link cleaner, then "url"
// pages in the in-ad browser, "canvas" pages in the canvas, the call and contact prompts, and
// anything else handed to the system. It also opens the search screen for a tapped search banner.
// One lives in each banner's environment; it holds the store link cleaners it started until they
// report, and the last landing screen of each kind until the next of that kind replaces it. Main
// thread only.
class PennantClickHandlers : public PennantITunesURLCleanerDelegate,
                             public PennantSearchScreens,
                             public std::enable_shared_from_this<PennantClickHandlers> {
public:
    // Makes one and sets it as the environment's click dispatcher and search screens.
    static void install(PennantEnvironment& environment);
    static std::shared_ptr<PennantClickHandlers> create();
    ~PennantClickHandlers() override;

    // The click answer of `ad` (nothing when it could not be decoded). A "redirect_url" that is
    // not text fails the click instead. Landing screens open from `banner` (without a transition
    // when there is none).
    void dispatch(PennantAd& ad, const std::optional<core::Dictionary>& response, ui::View* banner = nullptr);

    void cleanerDidGenerateURL(PennantITunesURLCleaner& cleaner, const core::Url& url) override;
    // Cleaners still following their links.
    std::size_t pendingCleanerCount() const noexcept { return m_cleaners.size(); }

    // The last in-ad browser made, if any.
    const std::shared_ptr<PennantBrowserController>& browser() const noexcept { return m_browser; }
    // The last canvas made, if any.
    const std::shared_ptr<PennantCanvasController>& canvas() const noexcept { return m_canvas; }

    void displaySearch(const std::shared_ptr<PennantAd>& ad, const Settings& settings,
                       const std::shared_ptr<PennantView>& banner) override;
    void relinquishSearchScreen() override;
    const std::shared_ptr<PennantSearchViewController>& searchScreen() const noexcept {
        return m_searchScreen;
    }

private:
    PennantClickHandlers() = default;
    void openStoreLink(const core::Url& url, const PennantAd& ad);
    void displayEmbeddedBrowserWithURL(const std::optional<core::Url>& url, const PennantAd& ad,
                                       ui::View* banner);
    void displayCanvasWithURL(const std::optional<core::Url>& url, const PennantAd& ad, ui::View* banner);
    // Leaves the application for `url`, when there is one.
    static void openURL(const std::optional<core::Url>& url, const char* why);

    std::vector<std::shared_ptr<PennantITunesURLCleaner>> m_cleaners;
    // The landing screens, one of each kind.
    std::shared_ptr<PennantBrowserController> m_browser;
    std::shared_ptr<PennantCanvasController> m_canvas;
    std::shared_ptr<PennantSearchViewController> m_searchScreen;
};
