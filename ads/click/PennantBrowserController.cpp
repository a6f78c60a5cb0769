/*
 * In-ad web browser screen. presentBrowserFromView makes a fresh web view, starts loading and
 * takes over the screen, and loadViewWithBounds builds the two bars around the page. The web
 * view's start, finish and fail callbacks rebuild both bars from the page's current state, so the
 * back, forward and stop-or-reload buttons and the spinner follow it. Every navigation request
 * goes through the navigation policy, and store links go to a URL cleaner whose result is opened
 * by the system. Closures given to buttons, scripts and timers hold the controller or the web view
 * weakly, so they never keep a dismissed screen alive.
 */
#include "ads/click/PennantBrowserController.h"

#include "ads/click/PennantBrowserErrorMessage.h"
#include "ads/click/PennantBrowserNavigationPolicy.h"
#include "ads/core/PennantBrowserIcons.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/public/PennantDelegate.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/controls/AlertView.h"
#include "platform/controls/BarButtonItem.h"
#include "platform/controls/NavigationBar.h"
#include "platform/controls/NavigationItem.h"
#include "platform/controls/Toolbar.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

// Height of each bar; the page gets what is between them. Bounds of 320 x 480 give the web view
// {0, 44, 320, 392}.
constexpr double kBarHeight = 44;
// Side of the square spinner, centred in the top bar: a 320 x 44 bar puts it at (150, 12).
constexpr double kSpinnerSize = 20;

} // namespace

std::shared_ptr<PennantBrowserController>
PennantBrowserController::create(std::shared_ptr<PennantEnvironment> environment) {
    // Uses new because the constructor is protected and make_shared cannot reach it.
    return std::shared_ptr<PennantBrowserController>(new PennantBrowserController(std::move(environment)));
}

PennantBrowserController::PennantBrowserController(std::shared_ptr<PennantEnvironment> environment)
    : m_environment(std::move(environment)) {}

PennantBrowserController::~PennantBrowserController() {
    // Stops a pending store link resolution before its delegate goes away.
    if (m_cleaner)
        m_cleaner->cancel();
    releaseWebView();
}

const std::array<std::string_view, 4>& PennantBrowserController::browserIcons() {
    return PennantBrowserIcons::names;
}

std::shared_ptr<PennantBrowserController> PennantBrowserController::browserSelf() {
    // The static cast holds because instances are made only through create.
    return std::static_pointer_cast<PennantBrowserController>(shared_from_this());
}

std::function<void()> PennantBrowserController::action(void (PennantBrowserController::*method)()) {
    // Buttons keep only a weak reference, so they do not keep the controller alive; after it is
    // gone, a tap does nothing.
    std::weak_ptr<PennantBrowserController> weak = browserSelf();
    return [weak, method] {
        if (auto controller = weak.lock())
            ((*controller).*method)();
    };
}

void PennantBrowserController::releaseWebView() {
    if (!m_webView)
        return;
    // The delegate is cleared first, so a web view still held elsewhere, such as by the grace
    // timer after Done, stops calling this controller.
    m_webView->setDelegate({});
    m_webView.reset();
}

void PennantBrowserController::presentBrowserFromView(std::shared_ptr<ui::View> banner,
                                                      const core::Url& url) {
    core::Log::write("Showing " + url.absoluteString() + " in the in-ad browser.");
    // A second presentation drops the previous page before making a new one.
    releaseWebView();
    m_webView = web::WebView::create({});
    m_webView->setDelegate(std::weak_ptr<web::WebViewDelegate>(browserSelf()));
    m_webView->setScalesPageToFit(true);
    m_webView->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_webView->loadRequest(web::URLRequest{url});
    commandeerScreenFromAdView(std::move(banner), BackgroundExpand);
}

void PennantBrowserController::loadViewWithBounds(const gfx::Rect& bounds) {
    const double w = bounds.width, h = bounds.height;
    if (m_webView)
        m_webView->setFrame({0, kBarHeight, w, h - 2 * kBarHeight});

    // The old bars are removed before new ones are made, so repeated layouts do not stack bars.
    if (m_bottomToolbar)
        m_bottomToolbar->removeFromSuperview();
    m_bottomToolbar = ui::Toolbar::create({0, h - kBarHeight, w, kBarHeight});
    m_bottomToolbar->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleTopMargin |
                                         ui::View::FlexibleBottomMargin);
    if (m_topToolbar)
        m_topToolbar->removeFromSuperview();
    m_topToolbar = ui::NavigationBar::create({0, 0, w, kBarHeight});
    m_topToolbar->setAutoresizingMask(ui::View::FlexibleWidth);
    // The old spinner lived in the old top bar; refreshBars makes a new one if the page is still
    // loading.
    m_spinner.reset();

    if (auto delegate = m_pennantDelegate.lock()) {
        if (auto style = delegate->embeddedWebViewBarStyle()) {
            // Only values from 0 through BlackTranslucent are applied; any other number keeps the
            // default style.
            if (*style >= 0 && *style <= static_cast<int>(ui::BarStyle::BlackTranslucent)) {
                m_bottomToolbar->setBarStyle(static_cast<ui::BarStyle>(*style));
                m_topToolbar->setBarStyle(static_cast<ui::BarStyle>(*style));
            }
        }
        if (auto tint = delegate->embeddedWebViewTintColor()) {
            m_bottomToolbar->setTintColor(tint);
            m_topToolbar->setTintColor(tint);
        }
    }

    // Starts with an empty title; refreshTopToolbar fills it once the page has loaded.
    m_topNavItem = ui::NavigationItem::create("");
    m_topToolbar->setItems({m_topNavItem});
    refreshBars();

    auto content = view();
    content->addSubview(m_bottomToolbar);
    content->addSubview(m_topToolbar);
    // Layout can run before a page exists, and then only the bars are added.
    if (m_webView)
        content->addSubview(m_webView);
}

void PennantBrowserController::refreshBars() {
    refreshBottomToolbar();
    refreshTopToolbar();
}

void PennantBrowserController::refreshTopToolbar() {
    // Does nothing until loadViewWithBounds has made the bar and its item.
    if (!m_topToolbar || !m_topNavItem)
        return;
    m_topNavItem->setLeftBarButtonItem(ui::BarButtonItem::createSystem(
        ui::BarButtonItem::SystemItem::Done, action(&PennantBrowserController::dismissModal)));

    // A newer refresh makes any title still being asked for stale.
    const unsigned request = ++m_titleRequest;
    // While loading, the title stays blank and one spinner spins, however many refreshes arrive.
    if (m_webView && m_webView->isLoading()) {
        if (!m_spinner) {
            m_spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorView::Style::White);
            m_spinner->startAnimating();
            const gfx::Rect bar = m_topToolbar->frame();
            m_spinner->setFrame({(bar.width - kSpinnerSize) / 2, (bar.height - kSpinnerSize) / 2,
                                 kSpinnerSize, kSpinnerSize});
            m_topToolbar->addSubview(m_spinner);
        }
        m_topNavItem->setTitle("");
        return;
    }
    if (m_spinner) {
        m_spinner->removeFromSuperview();
        m_spinner.reset();
    }
    // With no page there is no title to ask for, so the bar is left with only Done.
    if (!m_webView)
        return;
    std::weak_ptr<PennantBrowserController> weak = browserSelf();
    // The title arrives later. If refresh 3 asks and a new load bumps the counter to 4 before the
    // answer comes, the answer to 3 is dropped.
    m_webView->evaluateScript("document.title", [weak, request](const std::string& title) {
        auto controller = weak.lock();
        if (!controller || request != controller->m_titleRequest || !controller->m_topNavItem)
            return;
        controller->m_topNavItem->setTitle(title);
    });
}

std::shared_ptr<ui::BarButtonItem>
PennantBrowserController::barButtonItemWithImageName(std::string_view imageName,
                                                     std::string_view disabledImageName, bool isEnabled,
                                                     std::function<void()> action) {
    // The disabled image is picked here, and the item is also disabled, so the look and the
    // behaviour match.
    auto image = m_environment->imageCache().fetchImageNamed(isEnabled ? imageName : disabledImageName);
    auto item =
        ui::BarButtonItem::createImage(std::move(image), ui::BarButtonItem::Style::Plain, std::move(action));
    item->setEnabled(isEnabled);
    return item;
}

void PennantBrowserController::refreshBottomToolbar() {
    if (!m_bottomToolbar)
        return;
    // Each button acts on the web view present at refresh time and does nothing once that view is
    // gone.
    std::weak_ptr<web::WebView> page = m_webView;
    auto onPage = [page](void (web::WebView::*method)()) -> std::function<void()> {
        return [page, method] {
            if (auto webView = page.lock())
                ((*webView).*method)();
        };
    };
    const bool loading = m_webView && m_webView->isLoading();
    const auto& icons = browserIcons();
    // Icons 0 and 1 are back and back disabled; 2 and 3 are forward and forward disabled.
    auto back = barButtonItemWithImageName(icons[0], icons[1], m_webView && m_webView->canGoBack(),
                                           onPage(&web::WebView::goBack));
    auto forward = barButtonItemWithImageName(icons[2], icons[3], m_webView && m_webView->canGoForward(),
                                              onPage(&web::WebView::goForward));
    // Shows stop while loading and reload otherwise; each start, finish or fail rebuilds it.
    auto stopOrReload = loading ? ui::BarButtonItem::createSystem(ui::BarButtonItem::SystemItem::Stop,
                                                                  onPage(&web::WebView::stopLoading))
                                : ui::BarButtonItem::createSystem(ui::BarButtonItem::SystemItem::Refresh,
                                                                  onPage(&web::WebView::reload));
    auto systemAction = ui::BarButtonItem::createSystem(ui::BarButtonItem::SystemItem::Action,
                                                        action(&PennantBrowserController::systemAction));
    // One flexible space is repeated three times to spread the four buttons across the bar.
    auto space = ui::BarButtonItem::createSystem(ui::BarButtonItem::SystemItem::FlexibleSpace);
    m_bottomToolbar->setItems({back, space, forward, space, stopOrReload, space, systemAction});
}

bool PennantBrowserController::shouldStartLoadWithRequest(web::WebView& /*webView*/,
                                                          const web::URLRequest& request,
                                                          web::NavigationType /*navigationType*/) {
    const auto& configuration = m_environment->configuration();
    const auto decision = PennantBrowserNavigationPolicy::decide(request.url, configuration);
    switch (decision) {
    case PennantBrowserNavigationPolicy::Decision::HandToSystem:
        // The system opens the link; whether the page also loads it depends on allowsLoad below.
        ui::Application::shared().openURL(request.url.absoluteString());
        break;
    case PennantBrowserNavigationPolicy::Decision::ResolveStoreLink: {
        // Only the newest store link is resolved; an earlier one still pending is cancelled.
        if (m_cleaner)
            m_cleaner->cancel();
        m_cleaner = PennantITunesURLCleaner::create(
            request.url, std::weak_ptr<PennantITunesURLCleanerDelegate>(browserSelf()), configuration);
        // A link already on a store host was opened at once; nothing will be reported.
        if (!m_cleaner->isLoading())
            m_cleaner.reset();
        break;
    }
    case PennantBrowserNavigationPolicy::Decision::Refuse:
        core::Log::write("The in-ad browser refuses a local file: " + request.url.absoluteString());
        break;
    case PennantBrowserNavigationPolicy::Decision::Load:
        break;
    }
    // The decision, not the branch taken above, decides whether the web view itself loads the
    // request.
    return PennantBrowserNavigationPolicy::allowsLoad(decision);
}

void PennantBrowserController::cleanerDidGenerateURL(PennantITunesURLCleaner& cleaner, const core::Url& url) {
    // Keeps the controller alive for the rest of the call, in case opening the URL releases its
    // other owners.
    auto protector = browserSelf();
    ui::Application::shared().openURL(url.absoluteString());
    // The cleaner is cleared only if it is the current one; a stale cleaner's report still opens
    // its URL but leaves m_cleaner alone.
    if (m_cleaner.get() == &cleaner)
        m_cleaner.reset();
}

void PennantBrowserController::webViewDidStartLoad(web::WebView& /*webView*/) {
    refreshBars();
}

void PennantBrowserController::webViewDidFinishLoad(web::WebView& webView) {
    // Logs only when the web view reports a request.
    if (auto request = webView.request())
        core::Log::write("The in-ad browser shows " + request->url.absoluteString() + ".");
    refreshBars();
}

void PennantBrowserController::webViewDidFailLoadWithError(web::WebView& /*webView*/,
                                                           const web::WebError& error) {
    refreshBars();
    // Only some error codes have a message; other failures refresh the bars without showing an
    // alert.
    const auto message = PennantBrowserErrorMessage::forCode(error.code);
    if (!message)
        return;
    auto& localizer = m_environment->localizer();
    ui::AlertView::create(localizer.localizedStringForKey(PennantBrowserErrorMessage::kTitle),
                          localizer.localizedStringForKey(*message), {},
                          localizer.localizedStringForKey(PennantBrowserErrorMessage::kButton))
        ->show();
}

void PennantBrowserController::systemAction() {
    auto& localizer = m_environment->localizer();
    // The two buttons are listed as Launch Safari and then Email link, matching indices 0 and 1 in
    // actionSheetClickedButtonAtIndex.
    auto sheet = ui::ActionSheet::create(
        std::nullopt, std::weak_ptr<ui::ActionSheetDelegate>(browserSelf()),
        localizer.localizedStringForKey("Cancel"), std::nullopt,
        {localizer.localizedStringForKey("Launch Safari"), localizer.localizedStringForKey("Email link")});
    sheet->showFromToolbar(m_bottomToolbar);
}

void PennantBrowserController::actionSheetClickedButtonAtIndex(ui::ActionSheet& /*sheet*/, int index) {
    if (index == 0)
        launchSafari();
    else if (index == 1)
        mail();
}

void PennantBrowserController::launchSafari() {
    // Does nothing when there is no web view or it has no request.
    if (auto request = m_webView ? m_webView->request() : std::nullopt)
        ui::Application::shared().openURL(request->url.absoluteString());
}

std::string PennantBrowserController::mailtoURL(std::string_view title, std::string_view pageURL) {
    // Each part is escaped as one query value, so "&", "=" or "#" in a title cannot cut it short.
    return "mailto:?subject=" + core::PercentEscaping::escapeComponent(title) +
           "&body=" + core::PercentEscaping::escapeComponent(pageURL);
}

void PennantBrowserController::mail() {
    // Without a page request there is no link to mail.
    auto request = m_webView ? m_webView->request() : std::nullopt;
    if (!request)
        return;
    // The address is captured now and the title is read later, so the mail uses the page shown at
    // the tap. The callback does not capture the controller, so the mail still opens after Done.
    m_webView->evaluateScript("document.title",
                              [pageURL = request->url.absoluteString()](const std::string& title) {
                                  ui::Application::shared().openURL(mailtoURL(title, pageURL));
                              });
}

void PennantBrowserController::dismissModal() {
    // The web view then outlives Done by kWebViewGraceSeconds, even if the controller is released
    // first.
    if (m_webView) {
        // The run loop holds the timer, and the timer the web view.
        core::RunLoop::main().scheduleTimer(kWebViewGraceSeconds, false,
                                            [keep = m_webView](core::Timer&) mutable { keep.reset(); });
    }
    // The screen is given up even when no page was ever made.
    relinquishScreen();
}
