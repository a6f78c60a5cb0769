/*
 * Tests the page set element ("t": "p") decoded from markup into a 300 × 48 container: its opening
 * page, the indicator fade, the recording of page changes at half a width, taps against swipes
 * through the touch-forwarding view, the "pr" style, and the nesting limit. show() decodes the
 * markup, sets the ClickCatcher as controller, takes the first subview as the
 * PennantPagingScrollView, puts the container in a key window and draws it once. Times in scroll
 * records and touch reports count from that drawing.
 */
#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantLabelView.h"
#include "ads/render/PennantPagingScrollView.h"
#include "ads/render/PennantTouchForwardingView.h"
#include "platform/animation/Layer.h"
#include "platform/controls/PageControl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/ads/render/FlexTestSupport.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

namespace {

// Unparsable JSON becomes an empty dictionary. The frame is fixed at {0, 0, 300, 48} and no assets
// are passed.
PennantFlexAd::Outcome decode(const std::string& json) {
    auto markup = CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data::fromString(json));
    EXPECT_TRUE(markup) << json;
    return PennantFlexAd::decodeWithAssets(markup.value_or(core::Dictionary()), {0, 0, 300, 48}, {});
}

class FlexPaging : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(9000);
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    // Builds the markup, shows it in a window and draws it once.
    void show(const std::string& json) {
        auto outcome = decode(json);
        ASSERT_TRUE(outcome.container);
        container = outcome.container;
        container->setController(catcher);
        ASSERT_FALSE(container->subviews().empty());
        // The page set must be the container's first subview.
        pages = std::dynamic_pointer_cast<PennantPagingScrollView>(container->subviews()[0]);
        ASSERT_TRUE(pages);
        window->addSubview(container);
        window->makeKeyAndVisible();
        ui::Compositor::shared().renderView(*container);
    }
    void scrollTo(double x) { pages->scrollView()->setContentOffset({x, 0}); }
    double indicatorAlpha() { return pages->pageControl()->layer().presentation().opacity; }

    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<PennantFlexAdContainerView> container;
    std::shared_ptr<PennantPagingScrollView> pages;
    std::shared_ptr<flex_test::ClickCatcher> catcher = std::make_shared<flex_test::ClickCatcher>();
};

// Three pages, opening on the second ("ip": 1). The second page's label is tagged "two" and the
// third page is empty.
const char* kThreePages =
    R"({"v":[{"t":"p","f":[0,0,300,48],"ip":1,"p":[{"v":[{"t":"l","x":"one","f":[10,0,80,20]}]},)"
    R"({"v":[{"t":"l","x":"two","f":[10,0,80,20],"ut":"two"}]},{}]}]})";

} // namespace

TEST_F(FlexPaging, OpensOnTheInitialPageAndFadesTheIndicator) {
    show(kThreePages);
    // Page 1 of width 300 gives offset 300, and 3 pages give content 3 × 300 = 900.
    EXPECT_EQ(pages->scrollView()->contentOffset(), gfx::Point(300, 0));
    EXPECT_EQ(pages->scrollView()->contentSize(), gfx::Size(900, 48));
    EXPECT_EQ(pages->pageControl()->currentPage(), 1);
    EXPECT_FALSE(pages->pageControl()->isHidden());
    EXPECT_NEAR(indicatorAlpha(), 1.0, 0.01);
    // The indicator fades from 1 to 0.35, finishing somewhere between 0.5 s and 1.1 s.
    core::RunLoop::main().advance(0.5);
    EXPECT_LT(indicatorAlpha(), 0.99);
    EXPECT_GT(indicatorAlpha(), 0.36);
    core::RunLoop::main().advance(0.6);
    EXPECT_NEAR(indicatorAlpha(), 0.35, 0.01);
    EXPECT_TRUE(pages->storedScrolls().empty()) << "the initial positioning is no page change";
    // Page elements sit on their page, shifted by whole widths.
    auto two = pages->touchForwardingView()->subviews().at(1);
    EXPECT_EQ(two->frame(), gfx::Rect(310, 0, 80, 20));
}

// The page changes once the offset reaches half the width, 150. Each crossing records the page and
// the seconds since drawing: back to 0 at 149.5, to 1 at 151, and no change at 160.
TEST_F(FlexPaging, PageChangesAtHalfAWidthAndEachCrossingIsRecorded) {
    show(R"({"v":[{"t":"p","f":[0,0,300,48],"p":[{},{},{}]}]})");
    core::RunLoop::main().advance(0.25);
    scrollTo(149);
    EXPECT_TRUE(pages->storedScrolls().empty());
    EXPECT_EQ(pages->pageControl()->currentPage(), 0);
    scrollTo(150);
    EXPECT_EQ(pages->storedScrolls(), std::vector<std::string>{"1,0.250000"});
    EXPECT_EQ(pages->pageControl()->currentPage(), 1);
    core::RunLoop::main().advance(0.5);
    scrollTo(149.5);
    scrollTo(151);
    scrollTo(160);
    EXPECT_EQ(pages->storedScrolls(), (std::vector<std::string>{"1,0.250000", "0,0.750000", "1,0.750000"}));
}

TEST_F(FlexPaging, ASinglePageHidesTheIndicatorAndReportsAnEmptyList) {
    show(R"({"v":[{"t":"p","f":[0,0,300,48],"p":[{}]}]})");
    EXPECT_TRUE(pages->pageControl()->isHidden());
    core::RunLoop::main().advance(1);
    ui::Application::shared().touchDown({150, 20});
    ui::Application::shared().touchUp({150, 20});
    ASSERT_EQ(catcher->clicks.size(), 1u);
    // Even with one page the report has a "scroll" list, left empty.
    EXPECT_NE(catcher->clicks[0].find(R"("scroll":[])"), std::string::npos) << catcher->clicks[0];
}

TEST_F(FlexPaging, ATapOnAPageClicksAndASwipeDoesNot) {
    show(kThreePages);
    core::RunLoop::main().advance(2);
    // An empty part of the second page (on screen now): the forwarding layer hands it over.
    ui::Application::shared().touchDown({200, 30});
    ui::Application::shared().touchUp({200, 30});
    ASSERT_EQ(catcher->clicks.size(), 1u);
    // A tap on the label of the second page: it records the touch and the container clicks.
    ui::Application::shared().touchDown({20, 10});
    ui::Application::shared().touchUp({20, 10});
    ASSERT_EQ(catcher->clicks.size(), 2u);
    EXPECT_NE(catcher->clicks[1].find(R"("two":{"touches":["0,10,10,2.000000","1,10,10,2.000000"]})"),
              std::string::npos)
        << catcher->clicks[1];
    // A swipe: no click, and a page change.
    ui::Application::shared().touchDown({250, 30});
    for (double x = 240; x >= 40; x -= 20) {
        core::RunLoop::main().advance(0.016);
        ui::Application::shared().touchMove({x, 30});
    }
    ui::Application::shared().touchUp({40, 30});
    core::RunLoop::main().advance(2);
    EXPECT_EQ(catcher->clicks.size(), 2u);
    EXPECT_FALSE(container->touched());
    EXPECT_EQ(pages->pageControl()->currentPage(), 2);
}

// "pr" missing, "s" or a number builds the page set. "h" or "S" builds nothing, yet without an
// error. Page sets nested 4 deep decode, while 5 deep is an error.
TEST(FlexPagingMarkup, PagingStyleAndNesting) {
    auto nested = [](int depth) {
        std::string json = R"({"t":"P"})";
        for (int i = 0; i < depth; ++i)
            json = R"({"t":"p","p":[{"v":[)" + json + "]}]}";
        return R"({"v":[)" + json + "]}";
    };
    const struct {
        std::string markup;
        bool built;
        bool fails;
    } cases[] = {
        {R"({"v":[{"t":"p","p":[{}]}]})", true, false},
        {R"({"v":[{"t":"p","pr":"s","p":[{}]}]})", true, false},
        {R"({"v":[{"t":"p","pr":3,"p":[{}]}]})", true, false},
        {R"({"v":[{"t":"p","pr":"h","p":[{}]}]})", false, false},
        {R"({"v":[{"t":"p","pr":"S","p":[{}]}]})", false, false},
        {nested(4), true, false},
        {nested(5), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        auto outcome = decode(c.markup);
        EXPECT_EQ(outcome.error.has_value(), c.fails);
        // A failed decode may give no container at all.
        if (outcome.container) {
            EXPECT_EQ(outcome.container->subviews().size(), c.built ? 1u : 0u);
        }
    }
}
