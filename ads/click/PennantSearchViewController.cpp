/*
 * Runs the search landing screen: a search bar, a suggestion table below it that starts hidden,
 * and an optional help web page in the same area. Each edit starts a suggestion download tagged
 * with the typed text, and only an answer whose tag still equals the bar's text fills the table. A
 * search sends the ad a click carrying the demographic pairs and the query, then replaces the
 * table with a spinner. Keyboard notifications resize the table, and the ad and banner are
 * released when the screen disappears.
 */
#include "ads/click/PennantSearchViewController.h"

#include "ads/click/PennantSearchBar.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/TableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"
#include "platform/web/WebView.h"
#include "json/CJSONDeserializer.h"

#include <algorithm>

// Built with new because the constructor is protected, which keeps make_shared from reaching it.
std::shared_ptr<PennantSearchViewController> PennantSearchViewController::create() {
    return std::shared_ptr<PennantSearchViewController>(new PennantSearchViewController());
}

// Cancels every suggestion download still held and removes the keyboard observers.
PennantSearchViewController::~PennantSearchViewController() {
    for (const auto& download : m_activeSuggestionDownloads)
        download->cancel();
    stopObservingKeyboard();
}

std::shared_ptr<PennantSearchViewController> PennantSearchViewController::self() {
    return std::static_pointer_cast<PennantSearchViewController>(shared_from_this());
}

// Asks for the banner-move transition; the base plays it only when the key window has exactly one
// subview and the banner is in a window.
void PennantSearchViewController::presentFromView(const std::shared_ptr<ui::View>& adView,
                                                  const std::shared_ptr<PennantAd>& ad) {
    m_originalAd = ad;
    m_originalAdView = adView;
    commandeerScreenFromAdView(adView, AdMoveToTop);
}

// Runs inside commandeerScreenFromAdView. It reads m_searchBarHeight, m_tileImage, m_tintColor,
// m_placeholderText and m_webpageURL, so these must be set before presenting.
void PennantSearchViewController::loadViewWithBounds(const gfx::Rect& bounds) {
    auto content = view();
    content->setBackgroundColor(gfx::Color::darkGray());
    const double w = bounds.width, h = bounds.height;

    m_searchBar = PennantSearchBar::create({0, 0, w, m_searchBarHeight}, m_tileImage, m_tintColor);
    m_searchBar->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(self()));
    m_searchBar->setPlaceholder(m_placeholderText.value_or(""));
    m_searchBar->setAutoresizingMask(ui::View::FlexibleWidth);
    content->addSubview(m_searchBar);

    // The table and the web view share the area under the bar, and its height never goes below 0:
    // bounds 320 by 480 with a 44-point bar give {0, 44, 320, 436}.
    const gfx::Rect below{0, m_searchBarHeight, w, std::max(0.0, h - m_searchBarHeight)};
    m_suggestionTable = ui::TableView::create(below);
    m_suggestionTable->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_suggestionTable->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_suggestionTable->setScrollEnabled(true);
    m_suggestionTable->setHidden(true);
    m_suggestionTable->setAutoresizingMask(ui::View::FlexibleWidth);
    content->addSubview(m_suggestionTable);

    m_activeSuggestionDownloads.clear();

    if (m_webpageURL) {
        // An address that does not parse gets no web view; the log records it, and the screen
        // works without a help page.
        if (auto url = core::Url::parse(*m_webpageURL)) {
            m_webView = web::WebView::create(below);
            m_webView->setAutoresizingMask(ui::View::FlexibleWidth);
            m_webView->loadRequest(web::URLRequest{*url});
            content->addSubview(m_webView);
        } else {
            core::Log::write("The search ad's help page address is not a URL: " + *m_webpageURL);
        }
    }
    // The screen appears next.
    observeKeyboard();
}

void PennantSearchViewController::landingPageDidAppear() {
    if (m_searchBar)
        m_searchBar->becomeFirstResponder();
}

void PennantSearchViewController::landingPageDidDisappear() {
    stopObservingKeyboard();
    // A screen is shown once. Its owner (the click handlers in the ad's environment) keeps it until
    // the next search, and the ad keeps that environment: letting the ad go here ends the loop.
    for (const auto& download : m_activeSuggestionDownloads)
        download->cancel();
    m_activeSuggestionDownloads.clear();
    m_originalAd.reset();
    m_originalAdView.reset();
}

void PennantSearchViewController::viewWillAppear(bool animated) {
    PennantModalViewController::viewWillAppear(animated);
    observeKeyboard();
}

void PennantSearchViewController::viewWillDisappear(bool animated) {
    stopObservingKeyboard();
    PennantModalViewController::viewWillDisappear(animated);
}

void PennantSearchViewController::observeKeyboard() {
    // Already observing: loadViewWithBounds and viewWillAppear both call this, and the observers
    // are registered once.
    if (!m_keyboardObservers.empty())
        return;
    auto& center = core::NotificationCenter::defaultCenter();
    std::weak_ptr<PennantSearchViewController> weak = self();
    m_keyboardObservers.push_back(
        center.addObserver(weak, ui::kKeyboardDidShowNotification, [weak](const core::Notification& note) {
            if (auto strong = weak.lock())
                strong->keyboardDidShow(note);
        }));
    m_keyboardObservers.push_back(
        center.addObserver(weak, ui::kKeyboardWillHideNotification, [weak](const core::Notification& note) {
            if (auto strong = weak.lock())
                strong->keyboardWillHide(note);
        }));
}

void PennantSearchViewController::stopObservingKeyboard() {
    for (auto id : m_keyboardObservers)
        core::NotificationCenter::defaultCenter().removeObserver(id);
    m_keyboardObservers.clear();
}

// Shrinks the table to end at the keyboard's top: content 480 high, a 44-point bar and a 216-point
// keyboard leave a table 220 high.
void PennantSearchViewController::keyboardDidShow(const core::Notification& notification) {
    if (!m_suggestionTable || !m_searchBar)
        return;
    const gfx::Rect keyboard = ui::keyboardBounds(notification);
    const gfx::Rect content = view()->bounds();
    const double barHeight = m_searchBar->bounds().height;
    m_suggestionTable->setFrame(
        {0, barHeight, content.width, std::max(0.0, content.height - barHeight - keyboard.height)});
}

// Gives the table the full height below the bar again.
void PennantSearchViewController::keyboardWillHide(const core::Notification& /*notification*/) {
    if (!m_suggestionTable || !m_searchBar)
        return;
    const gfx::Rect content = view()->bounds();
    const double barHeight = m_searchBar->bounds().height;
    m_suggestionTable->setFrame({0, barHeight, content.width, std::max(0.0, content.height - barHeight)});
}

// Returns nothing when the ad has no suggestion address or the text is not UTF-8. Demographic
// pairs that are not UTF-8 are dropped one by one. The result is the base, then "&query=" and the
// escaped text, then one "&key=value" per remaining pair.
std::optional<std::string> PennantSearchViewController::suggestionURL(const PennantAd& ad,
                                                                      const std::string& text) {
    const auto& base = ad.suggestionUrl();
    if (!base)
        return std::nullopt;
    // Each text is escaped whole, so a "&" or "=" in it cannot start another pair.
    auto escaped = [](const std::string& value) -> std::optional<std::string> {
        if (!core::isValidUtf8(value))
            return std::nullopt;
        return core::PercentEscaping::escapeComponent(value);
    };
    auto query = escaped(text);
    if (!query)
        return std::nullopt;
    std::string url;
    url.reserve(512);
    url += *base;
    url += "&query=";
    url += *query;
    for (const auto& [key, value] : ad.userDemographicInfo()) {
        auto escapedKey = escaped(key), escapedValue = escaped(value);
        if (!escapedKey || !escapedValue) {
            core::Log::write("A demographic value that is not UTF-8 is left out of the suggestion address");
            continue;
        }
        url += "&" + *escapedKey + "=" + *escapedValue;
    }
    return url;
}

void PennantSearchViewController::searchBarTextDidChange(ui::SearchBar& /*searchBar*/,
                                                         const std::string& text) {
    auto protector = self();
    // An empty bar brings the help page to the front; typing sends it behind so the suggestion
    // table shows.
    if (m_webView) {
        if (text.empty())
            view()->bringSubviewToFront(m_webView);
        else
            view()->sendSubviewToBack(m_webView);
    }
    std::optional<std::string> url;
    if (m_originalAd && !text.empty())
        url = suggestionURL(*m_originalAd, text);
    if (url) {
        startSuggestionDownload(*url, text);
        return;
    }
    // No ad, empty text or no address: the table hides and is reloaded with no rows.
    m_suggestionTable->setHidden(true);
    m_suggestionList.reset();
    m_suggestionTable->reloadData();
}

void PennantSearchViewController::startSuggestionDownload(const std::string& url, const std::string& text) {
    auto download =
        PennantURLDownload::create(self(), &PennantSearchViewController::suggestionDownloadDidSucceed,
                                   &PennantSearchViewController::suggestionDownloadDidFail);
    // The typed text tags the download, so suggestionDownloadDidSucceed can tell whether its
    // answer still matches the bar.
    download->setIdentifier(text);
    m_activeSuggestionDownloads.push_back(download);
    // Only the newest answers can still match the text: the oldest beyond the cap are dropped.
    while (m_activeSuggestionDownloads.size() > kMaxSuggestionDownloads) {
        m_activeSuggestionDownloads.front()->cancel();
        m_activeSuggestionDownloads.erase(m_activeSuggestionDownloads.begin());
    }
    download->loadContentsOfURLAtString(url);
}

// Cancels the download and removes it by identity. A download already dropped by the cap leaves
// the list unchanged.
void PennantSearchViewController::finishSuggestionDownload(PennantURLDownload& download) {
    download.cancel();
    std::erase_if(m_activeSuggestionDownloads, [&](const auto& held) { return held.get() == &download; });
}

void PennantSearchViewController::suggestionDownloadDidSucceed(PennantURLDownload& download) {
    auto protector = self();
    // Answers for older text are ignored, but their downloads are still finished.
    if (m_searchBar && download.identifier() == m_searchBar->text()) {
        m_suggestionList.reset();
        // Expects a dictionary whose "data" entry is an array: {"data": ["a", 1, "b"]} gives the
        // rows "a" and "b".
        std::optional<core::Value> answer = CJSONDeserializer::deserializer()->deserialize(download.data());
        const core::Value* data =
            answer && answer->isDictionary() ? answer->dictionary().find("data") : nullptr;
        if (data && data->isArray() && !data->array().empty()) {
            // Network input: only texts become rows, and not without bound.
            std::vector<std::string> suggestions;
            for (const auto& item : data->array()) {
                if (!item.isString())
                    continue;
                suggestions.push_back(item.utf8());
                if (suggestions.size() == kMaxSuggestions)
                    break;
            }
            // With no text items, the rows stay cleared and the table keeps its hidden state, then
            // reloads empty.
            if (!suggestions.empty()) {
                m_suggestionTable->setHidden(false);
                m_suggestionList = std::move(suggestions);
            }
        }
        m_suggestionTable->reloadData();
    }
    finishSuggestionDownload(download);
}

void PennantSearchViewController::suggestionDownloadDidFail(PennantURLDownload& download) {
    auto protector = self();
    // Re-enables the bar, which performSearch disables.
    if (m_searchBar)
        m_searchBar->setUserInteractionEnabled(true);
    finishSuggestionDownload(download);
}

int PennantSearchViewController::numberOfSectionsInTableView(ui::TableView& /*tableView*/) {
    return 1;
}

int PennantSearchViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return m_suggestionList ? static_cast<int>(m_suggestionList->size()) : 0;
}

std::shared_ptr<ui::TableViewCell>
PennantSearchViewController::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Rows outside the list return no cell.
    if (!m_suggestionList || indexPath.row < 0 || indexPath.row >= static_cast<int>(m_suggestionList->size()))
        return nullptr;
    const std::string& suggestion = (*m_suggestionList)[indexPath.row];
    // The suggestion is its own cell's identifier: a cell found under it already shows it.
    auto cell = tableView.dequeueReusableCellWithIdentifier(suggestion);
    if (!cell) {
        cell = ui::TableViewCell::create(suggestion);
        cell->textLabel()->setText(suggestion);
        cell->textLabel()->setFont(gfx::Font::namedOrSystemFont("Helvetica", kSuggestionFontSize));
    }
    return cell;
}

void PennantSearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) {
    auto protector = self();
    // Searches with the text shown in the cell's label; a row the table gives no cell for starts
    // no search.
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath))
        performSearch(cell->textLabel()->text());
}

void PennantSearchViewController::searchBarSearchButtonClicked(ui::SearchBar& /*searchBar*/) {
    if (m_searchBar)
        performSearch(m_searchBar->text());
}

void PennantSearchViewController::searchBarCancelButtonClicked(ui::SearchBar& /*searchBar*/) {
    // Keeps the screen alive through relinquishScreen, which may drop the owner's last use of it.
    auto protector = self();
    if (m_searchBar)
        m_searchBar->resignFirstResponder();
    relinquishScreen();
}

void PennantSearchViewController::performSearch(const std::optional<std::string>& query) {
    if (!query)
        return;
    auto protector = self();
    if (m_searchBar) {
        m_searchBar->setUserInteractionEnabled(false);
        m_searchBar->setShowsCancelButton(false);
    }
    // The click carries every demographic pair plus "query"; the query entry is added last.
    if (m_originalAd) {
        std::vector<core::Dictionary::Entry> data;
        for (const auto& [key, value] : m_originalAd->userDemographicInfo())
            data.emplace_back(core::String::fromUtf8Lossy(key), core::Value::fromUtf8(value));
        data.emplace_back(core::String::fromUtf8Lossy("query"), core::Value::fromUtf8(*query));
        m_originalAd->clickWithData(core::Dictionary::fromPairs(std::move(data)));
    }
    // Without a table, the view was never loaded, so only the click is sent.
    if (!m_suggestionTable)
        return;
    m_suggestionTable->removeFromSuperview();
    if (m_webView)
        m_webView->removeFromSuperview();
    if (m_searchBar)
        m_searchBar->setText(*query);
    if (!m_spinner) {
        // The table's centre is still its frame's centre after removal, so the spinner sits where
        // the suggestions were. Only one spinner is ever made.
        const gfx::Point centre = m_suggestionTable->center();
        m_spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorView::Style::White);
        m_spinner->setFrame(
            {centre.x - kSpinnerSize / 2, centre.y - kSpinnerSize / 2, kSpinnerSize, kSpinnerSize});
        m_spinner->startAnimating();
        view()->addSubview(m_spinner);
    }
}

// Stops and drops the help page; an empty bar then has no page to bring forward.
void PennantSearchViewController::didReceiveMemoryWarning() {
    // Nothing makes the page again: the screen goes on without its help.
    if (m_webView) {
        m_webView->stopLoading();
        m_webView->removeFromSuperview();
        m_webView.reset();
    }
    PennantModalViewController::didReceiveMemoryWarning();
}
