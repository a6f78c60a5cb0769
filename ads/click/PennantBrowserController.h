#pragma once

#include "ads/click/PennantITunesURLCleaner.h"
#include "ads/click/PennantModalViewController.h"
#include "platform/controls/ActionSheet.h"
#include "platform/web/WebView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class PennantDelegate;
class PennantEnvironment;

namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
class NavigationBar;
class NavigationItem;
class Toolbar;
} // namespace ui

// The landing screen for a click that leads to a web page: the page between a top bar (Done, the
// page's title, a spinner while loading) and a bottom toolbar (back, forward, stop or reload, and
// an action button offering the system browser and mail). Links the page should not open itself
// go to the system: other schemes, the map service and the video site's watch pages; store links
// load while the store link is resolved and then opened. Failed loads are reported in an alert
// whose message depends on the error. The screen stays until Done. Main thread only.
class PennantBrowserController : public PennantModalViewController,
                                 public web::WebViewDelegate,
                                 public ui::ActionSheetDelegate,
                                 public PennantITunesURLCleanerDelegate {
public:
    // Hosts, toolbar images and texts come from `environment`.
    static std::shared_ptr<PennantBrowserController> create(std::shared_ptr<PennantEnvironment> environment);
    ~PennantBrowserController() override;

    // The toolbar images the browser reads from the image cache: back, back disabled, forward,
    // forward disabled.
    static const std::array<std::string_view, 4>& browserIcons();

    // Starts loading `url` in a new web view and presents the screen from `banner` with the
    // backdrop transition.
    void presentBrowserFromView(std::shared_ptr<ui::View> banner, const core::Url& url);
    // Where the bars' style and tint come from; set before presenting.
    void setPennantDelegate(std::weak_ptr<PennantDelegate> delegate) {
        m_pennantDelegate = std::move(delegate);
    }

    // The buttons' actions.
    void dismissModal();
    void systemAction();
    void launchSafari();
    void mail();

    // A plain image button showing `imageName` when enabled and `disabledImageName` when not.
    std::shared_ptr<ui::BarButtonItem> barButtonItemWithImageName(std::string_view imageName,
                                                                  std::string_view disabledImageName,
                                                                  bool isEnabled,
                                                                  std::function<void()> action);
    void refreshTopToolbar();
    void refreshBottomToolbar();

    // How long the web view outlives Done, so a page's last script or request is not cut off.
    static constexpr double kWebViewGraceSeconds = 10.0;

    // Web view.
    bool shouldStartLoadWithRequest(web::WebView& webView, const web::URLRequest& request,
                                    web::NavigationType navigationType) override;
    void webViewDidStartLoad(web::WebView& webView) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void webViewDidFailLoadWithError(web::WebView& webView, const web::WebError& error) override;
    // Action sheet: 0 opens the system browser, 1 mails the link, anything else does nothing.
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void cleanerDidGenerateURL(PennantITunesURLCleaner& cleaner, const core::Url& url) override;

    void loadViewWithBounds(const gfx::Rect& bounds) override;

    const std::shared_ptr<web::WebView>& webView() const noexcept { return m_webView; }
    const std::shared_ptr<ui::Toolbar>& bottomToolbar() const noexcept { return m_bottomToolbar; }
    const std::shared_ptr<ui::NavigationBar>& topToolbar() const noexcept { return m_topToolbar; }
    const std::shared_ptr<ui::NavigationItem>& topNavItem() const noexcept { return m_topNavItem; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const noexcept { return m_spinner; }
    const std::shared_ptr<PennantITunesURLCleaner>& cleaner() const noexcept { return m_cleaner; }

    // The mail link for a page: its title as subject and its address as body, each escaped.
    static std::string mailtoURL(std::string_view title, std::string_view pageURL);

protected:
    explicit PennantBrowserController(std::shared_ptr<PennantEnvironment> environment);

private:
    std::shared_ptr<PennantBrowserController> browserSelf();
    // `method` of this controller, bound weakly.
    std::function<void()> action(void (PennantBrowserController::*method)());
    void refreshBars();
    void releaseWebView();

    std::shared_ptr<web::WebView> m_webView;
    std::shared_ptr<ui::Toolbar> m_bottomToolbar;
    std::shared_ptr<ui::NavigationBar> m_topToolbar;
    std::shared_ptr<ui::NavigationItem> m_topNavItem;
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    std::shared_ptr<PennantITunesURLCleaner> m_cleaner;
    std::weak_ptr<PennantDelegate> m_pennantDelegate;
    std::shared_ptr<PennantEnvironment> m_environment;
    // Each top bar refresh asks the page for its title; only the latest answer is shown.
    unsigned m_titleRequest = 0;
};
