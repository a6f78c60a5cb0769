#include "ads/click/PennantBrowserController.h"

#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLandingCover.h"
#include "ads/public/PennantDelegate.h"
#include "platform/controls/ActionSheet.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/controls/AlertView.h"
#include "platform/controls/BarButtonItem.h"
#include "platform/controls/NavigationBar.h"
#include "platform/controls/NavigationItem.h"
#include "platform/controls/Toolbar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

namespace {

using core::RunLoop;
using testing_support::TestServer;
using SystemItem = ui::BarButtonItem::SystemItem;

TestServer::Reply html(std::string body) {
    TestServer::Reply reply;
    reply.body = std::move(body);
    reply.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    return reply;
}

// Pages take real time in the engine's processes.
bool waitFor(const std::function<bool()>& done, double seconds = 20) {
    return RunLoop::main().runUntil(done, seconds);
}

struct BarDelegate : PennantDelegate {
    std::optional<std::string> publisherId() override { return "pub"; }
    std::optional<int> embeddedWebViewBarStyle() override { return 1; }
    std::optional<gfx::Color> embeddedWebViewTintColor() override { return gfx::Color::rgba(0.5, 0, 0); }
};

// The browser over a page of a local server, presented from a banner in the application's window.
// The manual clock stands still (the screen's animations and the load time-outs move only when a
// test advances it), while pages load in real time.
class PennantBrowserControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        RunLoop::main().useManualClock(1'000'000);
        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        auto root = ui::View::create(ui::Screen::mainScreen().applicationFrame());
        appWindow->addSubview(root);
        banner = ui::View::create({0, 412, 320, 48});
        root->addSubview(banner);
        appWindow->makeKeyAndVisible();
        // Each toolbar image has a size of its own, so the one shown can be told.
        auto& cache = container.environment()->imageCache();
        for (std::size_t i = 0; i < PennantBrowserController::browserIcons().size(); ++i) {
            const double side = 10 + static_cast<double>(i);
            cache.storeImage(*gfx::Image::create({side, side}), PennantBrowserController::browserIcons()[i]);
        }
        server.route("/first", html("<html><head><title>First page</title></head><body>"
                                    "<a id=next href=\"/second\">next</a></body></html>"));
        server.route("/second", html("<html><head><title>Second</title></head><body>two</body></html>"));
        server.route("/untitled", html("<html><body>no title</body></html>"));
        server.route("/never", TestServer::Reply::hanging());
    }
    void TearDown() override {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        for (const auto& sheet : ui::ActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        browser.reset();
        RunLoop::main().advance(PennantBrowserController::kWebViewGraceSeconds + 1);
        RunLoop::main().runFor(0.05);
        RunLoop::main().cancelAllTimers();
        RunLoop::main().useRealClock();
        ui::Application::shared().reset();
    }

    // Pages of the test server under the name "localhost" (the address itself is made an
    // affiliate host in one test).
    std::string page(const std::string& path) const {
        std::string url = server.url(path);
        return url.replace(url.find("127.0.0.1"), 9, "localhost");
    }

    // Presents the browser on `url` and brings the screen up.
    void present(const std::string& url, std::shared_ptr<PennantDelegate> delegate = {}) {
        browser = PennantBrowserController::create(container.environment());
        if (delegate)
            browser->setPennantDelegate(delegate);
        browser->presentBrowserFromView(banner, *core::Url::parse(url));
        RunLoop::main().advance(1);
    }

    bool loaded() {
        return waitFor([&] { return !browser->webView()->isLoading() && browser->spinner() == nullptr; });
    }

    // The page's title as the top bar shows it, once the page has answered.
    std::string shownTitle(const std::string& expected) {
        waitFor([&] { return browser->topNavItem()->title() == expected; }, 5);
        return browser->topNavItem()->title();
    }

    std::vector<std::shared_ptr<ui::BarButtonItem>> items() const {
        return browser->bottomToolbar()->items();
    }
    static double imageSide(const ui::BarButtonItem& item) {
        return item.image() ? item.image()->size().width : 0;
    }

    // The alert shown for a failed load: its title, message and button.
    std::vector<std::string> alertShown() {
        waitFor([] { return !ui::AlertView::visibleAlerts().empty(); });
        auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.size() != 1)
            return {"alerts: " + std::to_string(alerts.size())};
        auto alert = alerts.front();
        std::vector<std::string> shown{alert->title(), alert->message()};
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            shown.push_back(alert->buttonTitleAtIndex(i));
        alert->dismissWithClickedButtonIndex(0, false);
        return shown;
    }

    TestServer server;
    ads_test::TempContainer container;
    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<ui::View> banner;
    std::shared_ptr<PennantBrowserController> browser;
};

TEST_F(PennantBrowserControllerTest, LayoutBetweenTheBarsWithTheHostsStyle) {
    present(page("/first"), std::make_shared<BarDelegate>());
    ASSERT_TRUE(browser->isKeyWindow());
    auto content = browser->view();
    ASSERT_EQ(content->subviews().size(), 3u);
    EXPECT_EQ(content->subviews()[0], browser->bottomToolbar());
    EXPECT_EQ(content->subviews()[1], browser->topToolbar());
    EXPECT_EQ(content->subviews()[2], browser->webView());
    EXPECT_EQ(browser->webView()->frame(), (gfx::Rect{0, 44, 320, 372}));
    EXPECT_EQ(browser->bottomToolbar()->frame(), (gfx::Rect{0, 416, 320, 44}));
    EXPECT_EQ(browser->bottomToolbar()->autoresizingMask(), 42u);
    EXPECT_EQ(browser->topToolbar()->frame(), (gfx::Rect{0, 0, 320, 44}));
    EXPECT_EQ(browser->topToolbar()->autoresizingMask(), 2u);
    EXPECT_EQ(browser->webView()->autoresizingMask(), 18u);
    EXPECT_TRUE(browser->webView()->scalesPageToFit());
    EXPECT_EQ(browser->topToolbar()->barStyle(), ui::BarStyle::Black);
    EXPECT_EQ(browser->bottomToolbar()->tintColor(), gfx::Color::rgba(0.5, 0, 0));
    EXPECT_EQ(browser->topToolbar()->items(),
              std::vector<std::shared_ptr<ui::NavigationItem>>{browser->topNavItem()});
    ASSERT_TRUE(browser->topNavItem()->leftBarButtonItem());
    EXPECT_EQ(browser->topNavItem()->leftBarButtonItem()->systemItem(), SystemItem::Done);
}

TEST_F(PennantBrowserControllerTest, BarsFollowTheLoads) {
    present(page("/never"));
    // Loading: no title, a white spinner centred in the top bar, and Stop.
    ASSERT_TRUE(waitFor([&] { return server.countReceived("/never") == 1; }));
    ASSERT_TRUE(browser->webView()->isLoading());
    ASSERT_TRUE(browser->spinner());
    EXPECT_EQ(browser->topNavItem()->title(), "");
    auto spinner = browser->spinner();
    EXPECT_EQ(spinner->superview(), browser->topToolbar());
    EXPECT_EQ(spinner->frame(), (gfx::Rect{150, 12, 20, 20}));
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorView::Style::White);
    EXPECT_TRUE(spinner->isAnimating());
    ASSERT_EQ(items().size(), 7u);
    EXPECT_EQ(items()[4]->systemItem(), SystemItem::Stop);
    EXPECT_EQ(items()[1], items()[3]);
    EXPECT_EQ(items()[3], items()[5]);
    EXPECT_EQ(items()[1]->systemItem(), SystemItem::FlexibleSpace);
    EXPECT_EQ(items()[6]->systemItem(), SystemItem::Action);
    // Stop: the cancelled load is not reported, and Refresh takes Stop's place.
    items()[4]->trigger();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_EQ(items()[4]->systemItem(), SystemItem::Refresh);
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // The first page: its title, back and forward disabled with their disabled pictures.
    browser->webView()->loadRequest({*core::Url::parse(page("/first"))});
    ASSERT_TRUE(waitFor([&] { return browser->webView()->isLoading(); }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shownTitle("First page"), "First page");
    EXPECT_FALSE(items()[0]->isEnabled());
    EXPECT_EQ(imageSide(*items()[0]), 11);
    EXPECT_FALSE(items()[2]->isEnabled());
    EXPECT_EQ(imageSide(*items()[2]), 13);

    // A link followed: back is enabled, with its picture, and goes back.
    browser->webView()->evaluateScript("document.getElementById('next').click()", nullptr);
    ASSERT_TRUE(waitFor([&] { return browser->webView()->canGoBack(); }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shownTitle("Second"), "Second");
    EXPECT_TRUE(items()[0]->isEnabled());
    EXPECT_EQ(imageSide(*items()[0]), 10);
    EXPECT_FALSE(items()[2]->isEnabled());
    items()[0]->trigger();
    ASSERT_TRUE(
        waitFor([&] { return browser->webView()->canGoForward() && !browser->webView()->isLoading(); }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shownTitle("First page"), "First page");
    EXPECT_TRUE(items()[2]->isEnabled());
    EXPECT_EQ(imageSide(*items()[2]), 12);

    // A page without a title leaves the title empty.
    browser->webView()->loadRequest({*core::Url::parse(page("/untitled"))});
    ASSERT_TRUE(waitFor([&] { return browser->webView()->isLoading(); }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shownTitle(""), "");
}

TEST_F(PennantBrowserControllerTest, TitleAnswersOlderThanTheLatestRefreshAreDropped) {
    present(page("/first"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shownTitle("First page"), "First page");
    // A refresh asks the page for its title; before the answer, a new load starts and the next
    // refresh empties the title. The old page (still shown while the new one is on its way)
    // answers late, and its title must not come back.
    browser->refreshTopToolbar();
    browser->webView()->loadRequest({*core::Url::parse(page("/never"))});
    ASSERT_TRUE(browser->webView()->isLoading());
    browser->refreshTopToolbar();
    EXPECT_EQ(browser->topNavItem()->title(), "");
    // Answers come in order: once a later question is answered, the first one has been too.
    bool answered = false;
    browser->webView()->evaluateScript("1", [&](const std::string&) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(browser->topNavItem()->title(), "");
    EXPECT_TRUE(browser->spinner());
}

TEST_F(PennantBrowserControllerTest, RealFailuresShowTheirMessages) {
    web::WebView::setMaximumPageSize(4096);
    server.route("/large", html(std::string(10000, 'x')));
    const struct {
        const char* name;
        std::string url;
        double advance; // clock moved once the load has started
        const char* message;
    } cases[] = {
        {"unknown host", "http://no-such-host.invalid/", 0, "That page could not be loaded."},
        {"refused connection", "http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/", 0,
         "Couldn't connect to that page."},
        {"time-out", page("/never"), 61, "Couldn't connect to that page."},
        {"over-large page", page("/large"), 0, "That page is too large to load."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        present(c.url);
        if (c.advance > 0) {
            ASSERT_TRUE(waitFor([&] { return browser->webView()->isLoading(); }));
            RunLoop::main().advance(c.advance);
        }
        EXPECT_EQ(alertShown(), (std::vector<std::string>{"Whoops", c.message, "Ok"}));
        // The bars were refreshed: the failed load no longer shows as loading.
        EXPECT_FALSE(browser->spinner());
        EXPECT_EQ(items()[4]->systemItem(), SystemItem::Refresh);
        browser->dismissModal();
        RunLoop::main().advance(1);
    }
    web::WebView::setMaximumPageSize(16u * 1024u * 1024u);
}

TEST_F(PennantBrowserControllerTest, NavigationsGoToTheSystemOrAreRefused) {
    // The test server's address is an affiliate host here, so its links are store links.
    container.environment()->configuration().setAffiliateHost("127.0.0.1");
    server.route("/affiliate", TestServer::Reply::redirect(302, page("/store-view?id=5")));
    server.route("/store-view", TestServer::Reply::redirect(302, "/store-app"));
    server.route("/store-app", html("<title>store</title>"));
    present(page("/first"));
    ASSERT_TRUE(loaded());
    const auto& opened = ui::Application::shared().openedURLs();
    auto navigate = [&](const std::string& url) {
        browser->webView()->evaluateScript("location.href = " + web::WebView::scriptStringLiteral(url),
                                           nullptr);
    };

    navigate("tel:5550100");
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), "tel:5550100");
    navigate("http://maps.pelmo-maps.example/?q=cafe");
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.back(), "http://maps.pelmo-maps.example/?q=cafe");
    for (const auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    // A local file is refused: nothing opens and the page stays.
    navigate("file:///etc/passwd");
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(browser->webView()->request()->url.absoluteString(), page("/first"));

    // A store link loads in place while its store link is resolved and then opened.
    navigate(server.url("/affiliate"));
    ASSERT_TRUE(waitFor([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened.back(), "http://store.pelmo.example/store-view?id=5");
    EXPECT_FALSE(browser->cleaner());
    ASSERT_TRUE(waitFor([&] { return server.countReceived("/store-app") == 2; }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shownTitle("store"), "store");
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(PennantBrowserControllerTest, ActionSheetOpensThePageOrMailsIt) {
    server.route("/mail", html("<html><head><title>Tom &amp; Jerry's page</title></head></html>"));
    present(page("/mail?x=1"));
    ASSERT_TRUE(loaded());
    items()[6]->trigger();
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    auto sheet = sheets.front();
    EXPECT_FALSE(sheet->title());
    ASSERT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Launch Safari");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Email link");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Cancel");
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->dismissWithClickedButtonIndex(2, false);

    const auto& opened = ui::Application::shared().openedURLs();
    browser->actionSheetClickedButtonAtIndex(*sheet, 2);
    browser->actionSheetClickedButtonAtIndex(*sheet, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), page("/mail?x=1"));
    browser->actionSheetClickedButtonAtIndex(*sheet, 1);
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    const std::string port = std::to_string(*core::Url::parse(page("/"))->port());
    EXPECT_EQ(opened.back(), "mailto:?subject=Tom%20%26%20Jerry%27s%20page&body=http%3A%2F%2Flocalhost%3A" +
                                 port + "%2Fmail%3Fx%3D1");
}

TEST_F(PennantBrowserControllerTest, DoneClosesTheScreenAndTheWebViewOutlivesItBriefly) {
    present(page("/first"));
    ASSERT_TRUE(loaded());
    std::weak_ptr<web::WebView> webView = browser->webView();
    browser->topNavItem()->leftBarButtonItem()->trigger();
    RunLoop::main().advance(1);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_FALSE(browser->modalWindow());
    EXPECT_FALSE(PennantLandingCover::shared().isCovered());
    browser.reset();
    EXPECT_FALSE(webView.expired());
    RunLoop::main().advance(8);
    EXPECT_FALSE(webView.expired());
    RunLoop::main().advance(1.5);
    EXPECT_TRUE(webView.expired());
}

TEST(PennantBrowserMailLink, SubjectAndBodyAreEscapedAsQueryValues) {
    EXPECT_EQ(PennantBrowserController::mailtoURL("A b&c=d#e", "http://h.example/p?q=1&r=2#f"),
              "mailto:?subject=A%20b%26c%3Dd%23e&body=http%3A%2F%2Fh.example%2Fp%3Fq%3D1%26r%3D2%23f");
    EXPECT_EQ(PennantBrowserController::mailtoURL("", ""), "mailto:?subject=&body=");
    EXPECT_EQ(PennantBrowserController::mailtoURL("Caf\xC3\xA9", "x"), "mailto:?subject=Caf%C3%A9&body=x");
}

} // namespace
