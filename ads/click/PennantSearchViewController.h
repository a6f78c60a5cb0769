#pragma once

#include "ads/click/PennantModalViewController.h"
#include "platform/controls/SearchBar.h"
#include "platform/controls/TableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/geometry/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace ui {
class ActivityIndicatorView;
}
namespace web {
class WebView;
}
class PennantAd;
class PennantSearchBar;
class PennantURLDownload;

// The search screen a tapped search banner opens: the banner slides to the top and becomes a
// search bar with the ad's tile and colour, the keyboard comes up, suggestions for the text typed
// are fetched from the ad's suggestion address and listed below the bar, and an optional help page
// fills the space while the bar is empty. Submitting a query (the keyboard's search key or a
// suggestion) sends the ad's click with the query among the click data; the click's answer then
// decides what opens next. The cancel button closes the screen.
//
// Only the answer for the bar's current text is used. Suggestion downloads are capped: beyond
// kMaxSuggestionDownloads in flight the oldest is cancelled, so a fast typist on a slow network
// does not pile them up. Main thread only.
class PennantSearchViewController : public PennantModalViewController,
                                    public ui::SearchBarDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr std::size_t kMaxSuggestionDownloads = 4;
    // A longer list from the suggestion service is cut to this many rows.
    static constexpr std::size_t kMaxSuggestions = 50;
    static constexpr double kSuggestionFontSize = 15;
    static constexpr double kSpinnerSize = 25;

    static std::shared_ptr<PennantSearchViewController> create();
    ~PennantSearchViewController() override;

    // Set by the creator before presenting.
    double searchBarHeight() const noexcept { return m_searchBarHeight; }
    void setSearchBarHeight(double height) { m_searchBarHeight = height; }
    const std::optional<gfx::Color>& tintColor() const noexcept { return m_tintColor; }
    void setTintColor(std::optional<gfx::Color> color) { m_tintColor = color; }
    const std::shared_ptr<gfx::Image>& tileImage() const noexcept { return m_tileImage; }
    void setTileImage(std::shared_ptr<gfx::Image> image) { m_tileImage = std::move(image); }
    const std::optional<std::string>& placeholderText() const noexcept { return m_placeholderText; }
    void setPlaceholderText(std::optional<std::string> text) { m_placeholderText = std::move(text); }
    const std::optional<std::string>& webpageURL() const noexcept { return m_webpageURL; }
    void setWebpageURL(std::optional<std::string> url) { m_webpageURL = std::move(url); }

    // Keeps the ad and the banner and presents the screen with the banner moving to the top.
    void presentFromView(const std::shared_ptr<ui::View>& adView, const std::shared_ptr<PennantAd>& ad);
    // Submits a query: the ad's click goes out with it; nothing happens without one.
    void performSearch(const std::optional<std::string>& query);

    // The suggestion address for `text`: the ad's suggestion address, "&query=" and the text, then
    // "&key=value" for each of the ad's demographic values, each escaped as UTF-8. A value that is
    // not UTF-8 leaves its pair out; nothing when there is no address or the text is not UTF-8.
    static std::optional<std::string> suggestionURL(const PennantAd& ad, const std::string& text);

    // Search bar.
    void searchBarTextDidChange(ui::SearchBar& searchBar, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

    // Suggestion table.
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // Suggestion downloads.
    void suggestionDownloadDidSucceed(PennantURLDownload& download);
    void suggestionDownloadDidFail(PennantURLDownload& download);

    // Keyboard.
    void keyboardDidShow(const core::Notification& notification);
    void keyboardWillHide(const core::Notification& notification);

    // View lifecycle.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void loadViewWithBounds(const gfx::Rect& bounds) override;
    void landingPageDidAppear() override;
    void landingPageDidDisappear() override;

    // What the screen holds (for the creator and tests).
    const std::shared_ptr<PennantSearchBar>& searchBar() const noexcept { return m_searchBar; }
    const std::shared_ptr<ui::TableView>& suggestionTable() const noexcept { return m_suggestionTable; }
    const std::optional<std::vector<std::string>>& suggestionList() const noexcept {
        return m_suggestionList;
    }
    const std::vector<std::shared_ptr<PennantURLDownload>>& activeSuggestionDownloads() const noexcept {
        return m_activeSuggestionDownloads;
    }
    const std::shared_ptr<web::WebView>& webView() const noexcept { return m_webView; }
    const std::shared_ptr<PennantAd>& originalAd() const noexcept { return m_originalAd; }
    const std::shared_ptr<ui::View>& originalAdView() const noexcept { return m_originalAdView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const noexcept { return m_spinner; }

protected:
    PennantSearchViewController() = default;

private:
    std::shared_ptr<PennantSearchViewController> self();
    void startSuggestionDownload(const std::string& url, const std::string& text);
    // Cancels the download and forgets it.
    void finishSuggestionDownload(PennantURLDownload& download);
    void observeKeyboard();
    void stopObservingKeyboard();

    std::shared_ptr<PennantSearchBar> m_searchBar;
    double m_searchBarHeight = 0;
    std::optional<gfx::Color> m_tintColor;
    std::shared_ptr<gfx::Image> m_tileImage;
    std::optional<std::string> m_placeholderText;
    std::shared_ptr<ui::TableView> m_suggestionTable;
    std::optional<std::vector<std::string>> m_suggestionList;
    // Oldest first.
    std::vector<std::shared_ptr<PennantURLDownload>> m_activeSuggestionDownloads;
    std::shared_ptr<web::WebView> m_webView;
    std::optional<std::string> m_webpageURL;
    std::shared_ptr<PennantAd> m_originalAd;
    std::shared_ptr<ui::View> m_originalAdView;
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    std::vector<core::NotificationCenter::ObserverId> m_keyboardObservers;
};
