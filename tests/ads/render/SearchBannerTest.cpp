// The search banner's picture is compared with a reference. To make a new reference after a
// deliberate change of the drawing, run with PELMO_UPDATE_REFERENCES=1 and look at the picture.
#include "ads/click/PennantClickHandlers.h"
#include "ads/click/PennantSearchViewController.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantSearchScreens.h"
#include "ads/public/PennantView.h"
#include "ads/render/PennantSearchAdView.h"
#include "platform/controls/ImageView.h"
#include "platform/controls/Keyboard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/ads/render/BannerTestSupport.h"
#include "tests/ads/render/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

// Records what the controller asks of the search screens. The ads are held weakly: the ad holds
// the environment, which holds this.
struct RecordingScreens : PennantSearchScreens {
    // One entry per displaySearch call, in call order; ads holds the ad from the same call at the
    // same index.
    std::vector<Settings> shown;
    // lock() returns null once the ad has been freed, which is why the tap test asserts on the
    // locked pointer before using it.
    std::vector<std::weak_ptr<PennantAd>> ads;
    int relinquished = 0;
    void displaySearch(const std::shared_ptr<PennantAd>& ad, const Settings& settings,
                       const std::shared_ptr<PennantView>&) override {
        shown.push_back(settings);
        ads.push_back(ad);
    }
    void relinquishSearchScreen() override { ++relinquished; }
};

// Both the shared application and the keyboard are reset before and after each test, so touches
// and keyboard state from one test cannot reach the next.
class SearchBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set explicitly so that a manual clock left behind by another fixture does
        // not carry over; these tests wait on real loopback transfers.
        core::RunLoop::main().useRealClock();
        ui::Application::shared().reset();
        ui::Keyboard::shared().reset();
    }
    void TearDown() override {
        ui::Keyboard::shared().reset();
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }

    // The addresses point at the loopback server, so click and suggestion requests reach it. extra
    // is inserted just before the closing brace, so it must begin with a comma or be empty. The
    // default extra sets key "21", which the tests read back as the placeholder.
    std::string searchAd(const std::string& extra = R"(,"21":"Search sounds")") {
        auto url = [&](const char* path) { return network.server().url(path); };
        return R"({"text":"Find a sound","6":"url","20":1,"204":"/icon.png","jsonp_url":")" + url("/click") +
               R"(","suggestion_url":")" + url("/suggest?src=pelmo") + "\"" + extra + "}";
    }
    // A help page address, for the test whose search screen is a stand-in: no web engine starts.
    std::string helpPage() { return R"(,"22":")" + network.server().url("/help") + "\""; }
    // The banner with its first ad, shown in a window.
    std::shared_ptr<PennantSearchAdView> showFirstAd() {
        // The method waits until the host has been told either outcome, then places the banner in
        // a visible window so that taps and rendering reach it.
        banner = network.requestBanner(host);
        EXPECT_TRUE(banner_test::runUntil([&] { return host->received + host->failed > 0; }));
        window->addSubview(banner);
        window->makeKeyAndVisible();
        // The search ad view is recognised by tag 1 among the banner's subviews.
        // dynamic_pointer_cast gives null if that subview is another kind of view, and so does
        // finding no such subview; callers assert on the result.
        for (auto& v : banner->subviews())
            if (v->tag() == 1)
                return std::dynamic_pointer_cast<PennantSearchAdView>(v);
        return nullptr;
    }
    // (160, 24) is the centre of a 320 x 48 area at the origin. Each tap is one touch down and one
    // touch up, so two taps record four touches.
    void tapBanner() {
        ui::Application::shared().touchDown({160, 24});
        ui::Application::shared().touchUp({160, 24});
    }

    // The network and host are created anew for each test. banner stays empty until showFirstAd
    // runs.
    banner_test::ScriptedNetwork network;
    std::shared_ptr<banner_test::CountingHost> host = std::make_shared<banner_test::CountingHost>();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<PennantView> banner;
};

} // namespace

TEST_F(SearchBannerTest, ThePictureIsComposedOnceAndDrawnWhole) {
    network.queueAnswer(searchAd());
    auto view = showFirstAd();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->searchAdImage());
    // The picture is drawn, not shown as a subview; there is no action icon to pulse.
    for (const auto& subview : view->subviews())
        EXPECT_NE(subview.get(), static_cast<ui::View*>(view->searchAdImage().get()));
    EXPECT_EQ(view->clickAnimationView(), nullptr);
    // Rendering directly gives the view's own picture, independent of the window, which is then
    // compared with the stored reference.
    auto picture = ui::Compositor::shared().renderView(*view);
    ASSERT_TRUE(picture);
    banner_test::expectMatchesReference(*picture, "search-banner");
    // Rendering must stamp the first-render date on the view.
    EXPECT_TRUE(view->dateOfFirstRender());
}

TEST_F(SearchBannerTest, TheLabelSitsRightOfTheBarInABoxTwoPointTwoTimesItsHeight) {
    auto icon = gfx::Image::create({33, 30});
    struct Case {
        gfx::Size label;
        const gfx::Image* icon;
        PennantSearchAdView::Layout expected;
    };
    // The label box sits at x = 320 - 4 - label width and y = (48 - label height) / 2, and is 2.2
    // times the label height tall; 37 x 22 gives 279, 13, 37, 48.4. The 33 x 30 icon gets a 34 x
    // 31 box, vertically centred at y = 8.5. The bar runs from the icon's right edge (6 + 34 =
    // 40), or from 0 without an icon, to the label's x, giving widths of 239, 246 or 279.
    const Case cases[] = {
        {{37, 22}, icon.get(), {{279, 13, 37, 48.4}, {6, 8.5, 34, 31}, {40, 0, 239, 48}}},
        {{30, 11}, icon.get(), {{286, 18.5, 30, 24.2}, {6, 8.5, 34, 31}, {40, 0, 246, 48}}},
        {{37, 22}, nullptr, {{279, 13, 37, 48.4}, {}, {0, 0, 279, 48}}},
    };
    for (const Case& c : cases) {
        const auto parts = PennantSearchAdView::layout({320, 48}, c.label, c.icon);
        EXPECT_EQ(parts.label.x, c.expected.label.x);
        EXPECT_EQ(parts.label.y, c.expected.label.y);
        EXPECT_EQ(parts.label.width, c.expected.label.width);
        // The height is compared within a tolerance because 22 x 2.2 does not come out exactly in
        // binary floating point.
        EXPECT_NEAR(parts.label.height, c.expected.label.height, 1e-9);
        EXPECT_EQ(parts.icon, c.expected.icon);
        EXPECT_EQ(parts.searchBar, c.expected.searchBar);
    }
    // The usual label wraps within 40 points.
    const auto font = *gfx::Font::named("Helvetica", PennantSearchAdView::kLabelFontSize);
    // The label is measured within kLabelMaxWidth. A width of at most 40 together with a height
    // over 1.5 lines means the text breaks onto at least two lines.
    const auto size = font.measure("ads by Pennant", {PennantSearchAdView::kLabelMaxWidth, 48});
    EXPECT_LE(size.width, 40);
    EXPECT_GT(size.height, 1.5 * font.lineHeight());
}

TEST_F(SearchBannerTest, ATapOpensTheSearchScreenAndSendsNoClick) {
    auto screens = std::make_shared<RecordingScreens>();
    network.environment()->setSearchScreens(screens);
    network.queueAnswer(searchAd(R"(,"21":"Search sounds")" + helpPage()));
    auto view = showFirstAd();
    ASSERT_TRUE(view);
    tapBanner();
    // Both taps reach displaySearch, so opening the search screen is not limited to the first tap.
    tapBanner();
    ASSERT_EQ(screens->shown.size(), 2u);
    const auto& settings = screens->shown[0];
    const auto ad = screens->ads[0].lock();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad, view->ad());
    EXPECT_EQ(settings.searchBarHeight, 48);
    // The settings passed to the screen mirror the ad: its user image as the tile, its background
    // as the tint, and key "21" and key "22" as placeholder and help page.
    EXPECT_EQ(settings.tileImage, ad->userImage());
    EXPECT_EQ(settings.tintColor, ad->backgroundColor());
    EXPECT_EQ(settings.placeholderText, "Search sounds");
    EXPECT_EQ(settings.webpageURL, network.server().url("/help"));
    // The touches are kept, and never sent from the banner.
    EXPECT_EQ(view->storedTouches().size(), 4u);
    // Pending work is drained first, so any click request the taps had triggered would already be
    // counted by the server.
    ASSERT_TRUE(core::RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(network.server().countReceived("/click"), 0u);
}

TEST_F(SearchBannerTest, WithoutAPlaceholderTheAdsTextIsShown) {
    auto screens = std::make_shared<RecordingScreens>();
    network.environment()->setSearchScreens(screens);
    // An empty extra leaves out key "21", so the placeholder falls back to the ad's text.
    network.queueAnswer(searchAd(""));
    ASSERT_TRUE(showFirstAd());
    tapBanner();
    ASSERT_EQ(screens->shown.size(), 1u);
    EXPECT_EQ(screens->shown[0].placeholderText, "Find a sound");
}

TEST_F(SearchBannerTest, AFailedSearchClickClosesTheSearchScreen) {
    // Installing the click handlers replaces the environment's search screens, which is why the
    // cast back to PennantClickHandlers must succeed.
    PennantClickHandlers::install(*network.environment());
    auto handlers = std::dynamic_pointer_cast<PennantClickHandlers>(network.environment()->searchScreens());
    ASSERT_TRUE(handlers);
    network.queueAnswer(searchAd());
    ASSERT_TRUE(showFirstAd());
    tapBanner();
    auto screen = handlers->searchScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->searchBarHeight(), 48);
    EXPECT_EQ(screen->placeholderText(), "Search sounds");
    // The search is performed only after the screen has become the on-screen modal; before that,
    // there would be no modal window to close.
    ASSERT_TRUE(banner_test::runUntil(
        [&] { return PennantModalViewController::onScreenModalViewController() == screen; }));
    // The network has no click answer: the click fails and the screen goes.
    screen->performSearch(std::string("drums"));
    ASSERT_TRUE(banner_test::runUntil([&] { return !screen->modalWindow(); }));
    EXPECT_EQ(PennantModalViewController::onScreenModalViewController(), nullptr);
    // Exactly one click request arrives: a search sends the click, whereas a tap on the banner
    // alone sends none.
    EXPECT_EQ(network.server().countReceived("/click"), 1u);
}
