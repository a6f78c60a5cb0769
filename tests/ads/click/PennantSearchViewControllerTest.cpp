/*
 * Tests the search screen that a search ad opens: its layout and keyboard-driven table sizing, how
 * suggestion addresses are escaped, which suggestion answers are kept or dropped, how answers are
 * parsed, the help page, and how selecting or cancelling ends the screen. The fixture runs a local
 * test server that answers the ad request, the icons, clicks and suggestions. SetUp loads one ad
 * on a manual clock before each test, and present() builds and shows the screen from that ad's
 * values. A suggestion request takes its reply from `answers` by query, otherwise hangs when
 * `holdOthers` is set, otherwise gets two generated rows. TearDown releases any held replies
 * before resetting the shared singletons and the clock.
 */
#include "ads/click/PennantSearchViewController.h"

#include "ads/click/PennantSearchBar.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantBrowserIcons.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/TableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/ads/core/AdTestDoubles.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

namespace {

using core::RunLoop;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// Custom-scheme address given as the webpage URL in the help-page test; only the web view's
// placement and request are checked, never its loading.
const char* const kHelpPage = "pelmo-help://search/sounds";

// Builds a suggestion answer with the items inserted verbatim, e.g. {"x","y"} gives
// {"data":["x","y"]} and an empty list gives {"data":[]}.
std::string suggestions(const std::vector<std::string>& items) {
    std::string body = R"({"data":[)";
    for (std::size_t i = 0; i < items.size(); ++i)
        body += (i ? ",\"" : "\"") + items[i] + "\"";
    return body + "]}";
}

class PennantSearchViewControllerTest : public ::testing::Test {
protected:
    // The singletons are reset first so a previous test's keyboard, touches or layers cannot leak
    // in; the manual clock starting at 1000 makes timers fire only through advance().
    void SetUp() override {
        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        ui::Keyboard::shared().reset();
        RunLoop::main().useManualClock(1000);
        // The ad server must point at the test server before the ad is created, since the ad
        // request goes there.
        container.environment()->configuration().setAdServer(server.url(""));
        // Every browser icon name gets a PNG route, so loading the ad never fails on a missing
        // icon.
        for (const auto name : PennantBrowserIcons::names)
            server.route("/static/iphone/browser/" + std::string(name) + ".png",
                         Reply::text(ads_test::pngBytes()));
        server.route("/static/iphone/img/url.png", Reply::text(ads_test::pngBytes(16, 16)));
        server.route("/pic.png", Reply::text(ads_test::pngBytes(32, 32)));
        // Built per request because the reply embeds the server's own /click and /suggest
        // addresses; "Search sounds" is the placeholder the first test expects, and src=pelmo is
        // the fixed part every suggestion query starts with.
        server.route("/ad_source.php", [this](const TestServer::Received&) {
            return Reply::text(R"({"text":"Find a sound","204":"/pic.png","6":"url","20":1,"jsonp_url":")" +
                               server.url("/click") + R"(","suggestion_url":")" +
                               server.url("/suggest?src=pelmo") + R"(","21":"Search sounds"})");
        });
        server.route("/click", Reply::text(R"({"redirect_url":"http://example.com/"})"));
        // The query parameter arrives decoded, so `answers` is keyed by plain text; with no entry,
        // "ab" gets "ab one" and "ab two", unless `holdOthers` makes the request hang until
        // answerHeld().
        server.route("/suggest", [this](const TestServer::Received& request) {
            const auto query = ads_test::parseQuery(request.query)["query"];
            if (auto it = answers.find(query); it != answers.end())
                return Reply::text(it->second);
            return holdOthers ? Reply::hanging() : Reply::text(suggestions({query + " one", query + " two"}));
        });

        appWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
        // The banner is the view the screen is presented from, along the bottom of a 320-wide
        // screen; the cancel test checks it is visible again afterwards.
        banner = ui::View::create({0, 412, 320, 48});
        appWindow->addSubview(banner);
        appWindow->makeKeyAndVisible();

        // These two values reappear as d[pc] and d[ac] in both the suggestion query and the click
        // body.
        host->postal = "941 07";
        host->area = "415";
        ad = PennantAd::create(container.environment());
        ad->setDelegate(host);
        ad->setAdDelegate(controller);
        ad->request();
        // An ASSERT failing in SetUp skips the test body; the "load" event is then cleared so each
        // test sees only its own events.
        ASSERT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
        ASSERT_EQ(controller->events, std::vector<std::string>{"load"});
        controller->events.clear();
    }
    // The screen is relinquished and given two seconds of clock for its dismissal timers before it
    // is dropped; held requests are then answered with "{}" so no connection is left hanging when
    // the server goes.
    void TearDown() override {
        if (screen)
            screen->relinquishScreen();
        advance(2);
        screen.reset();
        server.answerHeld(Reply::text("{}"));
        settle();
        ui::Keyboard::shared().reset();
        ui::Application::shared().reset();
        RunLoop::main().cancelAllTimers();
        RunLoop::main().useRealClock();
    }
    // settle() runs only work that is ready and never waits; advance() moves the manual clock and
    // then runs whatever became due.
    static void settle() { ads_test::runReadyWork(); }
    static void advance(double seconds) {
        RunLoop::main().advance(seconds);
        settle();
    }

    // The screen, presented and faded in, with the keyboard up.
    void present(std::optional<std::string> webpageURL = std::nullopt) {
        // Each setting is copied from the loaded ad; the three seconds of clock let the fade-in
        // finish, and the ASSERT returns from this helper only, so callers continue after a
        // failure.
        screen = PennantSearchViewController::create();
        screen->setSearchBarHeight(48);
        screen->setTileImage(ad->userImage());
        screen->setTintColor(ad->backgroundColor());
        screen->setPlaceholderText(ad->searchPlaceholder());
        screen->setWebpageURL(std::move(webpageURL));
        screen->presentFromView(banner, ad);
        advance(3);
        ASSERT_EQ(PennantModalViewController::onScreenModalViewController(), screen);
    }
    void type(const std::string& text) {
        // Text goes through the application's input path like real typing; tests send "\b" as a
        // backspace.
        ui::Application::shared().typeText(text);
        settle();
    }
    void waitForSuggestions() {
        // The wait ends when no suggestion download is in flight; the extra settle() runs the work
        // the last answer queued.
        EXPECT_TRUE(ads_test::runUntil([&] { return screen->activeSuggestionDownloads().empty(); }));
        settle();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> texts;
        // Row texts are read from the screen's list, one per table row, so a table with no rows
        // never touches the list.
        auto& table = *screen->suggestionTable();
        for (int row = 0; row < table.numberOfRows(); ++row)
            texts.push_back(screen->suggestionList().value().at(static_cast<std::size_t>(row)));
        return texts;
    }
    std::vector<std::string> downloadIdentifiers() const {
        std::vector<std::string> ids;
        for (const auto& download : screen->activeSuggestionDownloads())
            ids.push_back(download->identifier().value_or("?"));
        return ids;
    }
    // The click bodies the ad network received.
    std::vector<core::Dictionary> clicks() const {
        std::vector<core::Dictionary> bodies;
        // A body that does not parse as a dictionary still counts, as an empty dictionary, so the
        // size matches the number of /click requests.
        for (const auto& request : server.received())
            if (request.path == "/click")
                bodies.push_back(CJSONDeserializer::deserializer()
                                     ->deserializeAsDictionary(core::Data::fromString(request.body))
                                     .value_or(core::Dictionary()));
        return bodies;
    }

    // Declared first, so it is built before and destroyed after every member that talks to it.
    TestServer server;
    ads_test::TempContainer container;
    std::shared_ptr<ads_test::Host> host = std::make_shared<ads_test::Host>();
    std::shared_ptr<ads_test::Controller> controller = std::make_shared<ads_test::Controller>();
    std::shared_ptr<PennantAd> ad;
    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<ui::View> banner;
    std::shared_ptr<PennantSearchViewController> screen;
    std::map<std::string, std::string> answers; // by query
    // When set, any query not in `answers` hangs until answerHeld() releases it.
    bool holdOthers = false;
};

} // namespace

TEST_F(PennantSearchViewControllerTest, TheScreenIsTheBarAboveAHiddenTableWithTheKeyboardUp) {
    present();
    const auto& view = *screen->view();
    EXPECT_EQ(view.backgroundColor(), gfx::Color::darkGray());
    EXPECT_EQ(screen->searchBar()->frame(), gfx::Rect(0, 0, 320, 48));
    EXPECT_EQ(screen->searchBar()->placeholder(), "Search sounds");
    EXPECT_EQ(screen->searchBar()->searchBar()->tintColor(), ad->backgroundColor());
    ASSERT_TRUE(screen->searchBar()->tileImageView());
    EXPECT_TRUE(screen->suggestionTable()->isHidden());
    EXPECT_TRUE(screen->searchBar()->isFirstResponder());

    // The table ends at the keyboard while it is up, and at the bottom once it goes.
    const double height = view.bounds().height;
    // One more second lets the keyboard finish showing; the expected height takes that keyboard as
    // 216 high.
    advance(1);
    ASSERT_TRUE(ui::Keyboard::shared().isShown());
    EXPECT_EQ(screen->suggestionTable()->frame(), gfx::Rect(0, 48, 320, height - 48 - 216));
    core::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
    EXPECT_EQ(screen->suggestionTable()->frame(), gfx::Rect(0, 48, 320, height - 48));
    // Only the height in the bounds string is used: the table becomes height - 48 - 100.
    core::NotificationCenter::defaultCenter().post(
        ui::kKeyboardDidShowNotification,
        core::Dictionary{{ui::kKeyboardBoundsUserInfoKey, core::Value::fromUtf8("{{0, 0}, {320, 100}}")}});
    EXPECT_EQ(screen->suggestionTable()->frame(), gfx::Rect(0, 48, 320, height - 48 - 100));
}

// The query is the suggestion address's own parameters, then the escaped text, then d[pc] and
// d[ac]; "è" becomes %C3%A8, "&" %26, spaces %20, and the brackets %5B and %5D.
TEST_F(PennantSearchViewControllerTest, TheSuggestionAddressEscapesTheTextAndTheDemographicValuesAsUtf8) {
    present();
    type("crème & brûlée");
    waitForSuggestions();
    ASSERT_EQ(server.countReceived("/suggest"), 1u);
    EXPECT_EQ(server.received().back().query,
              "src=pelmo&query=cr%C3%A8me%20%26%20br%C3%BBl%C3%A9e&d%5Bpc%5D=941%2007&d%5Bac%5D=415");
    EXPECT_EQ(rows(), (std::vector<std::string>{"crème & brûlée one", "crème & brûlée two"}));
    EXPECT_FALSE(screen->suggestionTable()->isHidden());

    // A value that is not UTF-8 leaves its pair out; a text that is not leaves the address out.
    host->postal = std::string("94\xff");
    EXPECT_EQ(PennantSearchViewController::suggestionURL(*ad, "x"),
              server.url("/suggest?src=pelmo") + "&query=x&d%5Bac%5D=415");
    // A lone "\xc3" lead byte is not UTF-8 either, and for the text that means no address at all.
    EXPECT_EQ(PennantSearchViewController::suggestionURL(*ad, "\xc3"), std::nullopt);
}

TEST_F(PennantSearchViewControllerTest, OnlyTheAnswerForTheCurrentTextIsUsed) {
    present();
    // The answer for "a" is held back until the one for "ab" is in.
    holdOthers = true;
    // The request for "a" hangs; clearing the flag lets the request for "ab" be answered right
    // away.
    type("a");
    holdOthers = false;
    type("b");
    // The wait ends when only the held request remains, and its identifier is the text it was made
    // for.
    EXPECT_TRUE(ads_test::runUntil([&] { return screen->activeSuggestionDownloads().size() == 1; }));
    EXPECT_EQ(downloadIdentifiers(), std::vector<std::string>{"a"});
    EXPECT_EQ(server.countReceived("/suggest"), 2u);
    EXPECT_EQ(rows(), (std::vector<std::string>{"ab one", "ab two"}));
    // answerHeld() returns how many held requests it released; the stale answer for "a" must not
    // replace the rows for "ab".
    EXPECT_EQ(server.answerHeld(Reply::text(suggestions({"stale"}))), 1u);
    waitForSuggestions();
    EXPECT_EQ(rows(), (std::vector<std::string>{"ab one", "ab two"}));
}

TEST_F(PennantSearchViewControllerTest, AFastTypistKeepsOnlyTheNewestDownloadsInFlight) {
    present();
    holdOthers = true;
    // All six requests hang; only the four newest ("abc" to "abcdef") stay in flight, the older
    // two having been dropped.
    for (const char* letter : {"a", "b", "c", "d", "e", "f"})
        type(letter);
    EXPECT_EQ(downloadIdentifiers(), (std::vector<std::string>{"abc", "abcd", "abcde", "abcdef"}));
    // Each pass releases whatever is held at that moment, so the loop ends once every download has
    // been answered with "last".
    EXPECT_TRUE(ads_test::runUntil([&] {
        server.answerHeld(Reply::text(suggestions({"last"})));
        return screen->activeSuggestionDownloads().empty();
    }));
    settle();
    EXPECT_EQ(rows(), std::vector<std::string>{"last"});
}

TEST_F(PennantSearchViewControllerTest, ClearingTheTextHidesTheTableAndShowsTheHelpPage) {
    // A page the web engine is never started for: this test is about the page's place on screen.
    present(std::string(kHelpPage));
    std::shared_ptr<ui::View> page = screen->webView();
    ASSERT_TRUE(page);
    const auto& subviews = screen->view()->subviews();
    // Where the table starts; the keyboard shortens only the table.
    EXPECT_EQ(page->frame(), gfx::Rect(0, 48, 320, screen->view()->bounds().height - 48));
    EXPECT_EQ(screen->webView()->request().value().url.absoluteString(), kHelpPage);
    // Before typing, the help page is the topmost subview; once suggestions show, it moves to the
    // bottom of the stack.
    EXPECT_EQ(subviews.back(), page);

    type("a");
    waitForSuggestions();
    ASSERT_FALSE(screen->suggestionTable()->isHidden());
    EXPECT_EQ(subviews.front(), page);
    // Backspace empties the text: the table hides, the list and rows go, no new request is sent
    // (the count stays 1), and the page is on top again.
    type("\b");
    EXPECT_TRUE(screen->suggestionTable()->isHidden());
    EXPECT_FALSE(screen->suggestionList());
    EXPECT_EQ(screen->suggestionTable()->numberOfRows(), 0);
    EXPECT_EQ(server.countReceived("/suggest"), 1u);
    EXPECT_EQ(subviews.back(), page);

    // Short of memory, the screen lets its help page go.
    std::weak_ptr<ui::View> released = page;
    page.reset();
    screen->didReceiveMemoryWarning();
    EXPECT_FALSE(screen->webView());
    EXPECT_TRUE(released.expired());
    type("b");
    waitForSuggestions();
    EXPECT_FALSE(screen->suggestionTable()->isHidden());
}

TEST_F(PennantSearchViewControllerTest, AnswersThatAreNotAListOfTextsLeaveNoRows) {
    // Seventy entries, "s0" to "s69", exceed the row cap.
    std::string many = "[";
    for (int i = 0; i < 70; ++i)
        many += (i ? ",\"s" : "\"s") + std::to_string(i) + "\"";
    many += "]";
    struct Case {
        std::string answer;
        std::size_t rows;
    };
    const Case cases[] = {
        {R"({"data":[]})", 0},
        {R"({"data":"x"})", 0},
        {R"(["x"])", 0},
        {"not json", 0},
        {R"({"data":[1,"x",null,{"y":2},["z"],"w"]})", 2},
        {R"({"data":)" + many + "}", PennantSearchViewController::kMaxSuggestions},
    };
    present();
    // The table shows from an earlier answer; an answer with no rows leaves it shown.
    type("a");
    waitForSuggestions();
    ASSERT_FALSE(screen->suggestionTable()->isHidden());
    // Each case appends one more "a", so every query ("aa", "aaa", …) is new and gets its own
    // answer.
    std::string text = "a";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        text += "a";
        answers[text] = c.answer;
        type("a");
        waitForSuggestions();
        EXPECT_EQ(screen->suggestionTable()->numberOfRows(), static_cast<int>(c.rows));
        // An answer with no rows still leaves the table shown from the earlier answer.
        EXPECT_FALSE(screen->suggestionTable()->isHidden());
        if (c.rows == 2) {
            // Only the string entries are kept, in order: numbers, null, objects and nested arrays
            // are skipped.
            EXPECT_EQ(rows(), (std::vector<std::string>{"x", "w"}));
        }
    }
    // The list is cut to its first entries, so the last one kept is "s49".
    EXPECT_EQ(screen->suggestionList()->back(), "s49");
}

TEST_F(PennantSearchViewControllerTest, SelectingASuggestionSubmitsItsText) {
    present();
    type("ab");
    waitForSuggestions();
    auto& table = *screen->suggestionTable();
    // Taken before the tap, since selecting removes the table from its superview.
    const gfx::Point centre = table.center();
    // Row 1 ("ab two") in the screen's window.
    const gfx::Rect row = table.convertRectToView(table.rectForRowAtIndexPath({0, 1}), nullptr);
    ui::Application::shared().touchDown({row.midX(), row.midY()});
    ui::Application::shared().touchUp({row.midX(), row.midY()});
    settle();

    EXPECT_EQ(screen->searchBar()->text(), "ab two");
    EXPECT_FALSE(screen->searchBar()->isUserInteractionEnabled());
    EXPECT_FALSE(screen->searchBar()->searchBar()->showsCancelButton());
    EXPECT_EQ(table.superview(), nullptr);
    ASSERT_TRUE(screen->spinner());
    // The 25-by-25 spinner is centred on the table's old centre, hence the 12.5 offsets.
    EXPECT_EQ(screen->spinner()->frame(), gfx::Rect(centre.x - 12.5, centre.y - 12.5, 25, 25));
    EXPECT_EQ(screen->spinner()->superview(), screen->view());
    EXPECT_EQ(screen->spinner()->style(), ui::ActivityIndicatorView::Style::White);

    ASSERT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
    EXPECT_EQ(controller->events, std::vector<std::string>{"click"});
    const auto bodies = clicks();
    ASSERT_EQ(bodies.size(), 1u);
    // The click body carries the demographic pairs and the selected text as the query.
    EXPECT_EQ(bodies[0], (core::Dictionary{{"d[pc]", core::Value::fromUtf8("941 07")},
                                           {"d[ac]", core::Value::fromUtf8("415")},
                                           {"query", core::Value::fromUtf8("ab two")}}));
}

TEST_F(PennantSearchViewControllerTest, PerformSearchIgnoresOnlyAMissingQuery) {
    present();
    // A missing query does nothing: the bar stays usable and no spinner appears.
    screen->performSearch(std::nullopt);
    EXPECT_TRUE(screen->searchBar()->isUserInteractionEnabled());
    EXPECT_FALSE(screen->spinner());
    // An empty query is still sent, as a click whose query is "".
    screen->performSearch(std::string());
    ASSERT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
    const auto bodies = clicks();
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_TRUE(bodies[0].find("query"));
    EXPECT_EQ(bodies[0].find("query")->utf8(), "");
    EXPECT_TRUE(screen->spinner());
}

TEST_F(PennantSearchViewControllerTest, CancelClosesTheScreenAndEveryDownloadGoes) {
    present();
    holdOthers = true;
    type("a");
    ASSERT_EQ(screen->activeSuggestionDownloads().size(), 1u);
    std::weak_ptr<PennantURLDownload> download = screen->activeSuggestionDownloads().front();
    // Called directly with the bar's inner search bar, as a tap on Cancel would be.
    screen->searchBarCancelButtonClicked(*screen->searchBar()->searchBar());
    // Three seconds of clock let the dismissal finish and the keyboard go.
    advance(3);
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_TRUE(screen->activeSuggestionDownloads().empty());
    EXPECT_FALSE(screen->originalAd());
    // A late answer for the cancelled download must leave no list behind.
    server.answerHeld(Reply::text(suggestions({"late"})));
    settle();
    EXPECT_FALSE(screen->suggestionList());
    // Once the screen lets go, nothing else keeps the download alive.
    EXPECT_TRUE(download.expired());
    EXPECT_FALSE(banner->isHidden());
}
