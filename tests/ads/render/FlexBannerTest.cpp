/*
 * Runs the whole banner path against a scripted network: a banner requests an ad for a
 * CountingHost, the answer carries flex markup, and the tests check what is shown, what a click
 * posts, and what is freed. SetUp resets the shared application and puts the main run loop on a
 * manual clock. TearDown drops the banner, then resets the application, cancels every timer and
 * goes back to the real clock.
 */
#include "ads/core/PennantAd.h"
#include "ads/core/PennantController.h"
#include "ads/core/PennantViewInternal.h"
#include "ads/public/PennantView.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantOldSchoolSingleAdView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/ads/render/BannerTestSupport.h"

#include <gtest/gtest.h>

namespace {

class FlexBanner : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(100000);
    }
    void TearDown() override {
        banner.reset();
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }
    // Wraps the markup in an ad answer whose "jsonp_url" is the test server's "/click" route, so a
    // click shows up as a request there.
    std::string markupAnswer(const std::string& markup) {
        return R"({"6":"url","jsonp_url":")" + network.server().url("/click") + R"(","markup":)" + markup +
               "}";
    }
    // The ad view on display is the banner subview tagged 1, or nullptr when there is none.
    std::shared_ptr<ui::View> shown() {
        for (auto& v : banner->subviews())
            if (v->tag() == 1)
                return v;
        return nullptr;
    }
    void start() {
        banner = network.requestBanner(host);
        // Waits until the host has either received or failed at least once.
        ASSERT_TRUE(banner_test::runUntil([&] { return host->received + host->failed > 0; }));
    }
    PennantController& controller() {
        // Reaches the controller through a static cast, so the banner must really be a
        // PennantViewInternal.
        return *std::static_pointer_cast<PennantViewInternal>(banner)->controller();
    }

    banner_test::ScriptedNetwork network;
    std::shared_ptr<banner_test::CountingHost> host = std::make_shared<banner_test::CountingHost>();
    std::shared_ptr<PennantView> banner;
};

} // namespace

TEST_F(FlexBanner, AMarkupAdIsShownAndItsClickPostsTheInteractions) {
    network.server().route("/click", testing_support::TestServer::Reply::text("{}"));
    network.queueAnswer(markupAnswer(R"({"v":[{"t":"l","x":"Hello","f":[0,0,100,48],"ut":"hello"}]})"));
    start();
    ASSERT_EQ(host->received, 1);
    auto container = std::dynamic_pointer_cast<PennantFlexAdContainerView>(shown());
    ASSERT_TRUE(container);
    // The container takes the banner's 320 × 48 size.
    EXPECT_EQ(container->frame().size(), gfx::Size(320, 48));
    ASSERT_EQ(container->subviews().size(), 1u);

    auto window = ui::Window::create({0, 0, 320, 480});
    banner->setFrame({0, 0, 320, 48});
    window->addSubview(banner);
    window->makeKeyAndVisible();
    ui::Compositor::shared().renderView(*container);
    // Times in the report are counted from the first drawing, so this tap is stamped 2.000000.
    core::RunLoop::main().advance(2);
    ui::Application::shared().touchDown({20, 10});
    ui::Application::shared().touchUp({20, 10});
    ASSERT_TRUE(banner_test::runUntil([&] { return network.server().countReceived("/click") > 0; }));
    const auto& click = network.server().received().back();
    EXPECT_EQ(click.method, "POST");
    // Both the container and the label tagged "hello" through "ut" report the touch down and the
    // touch up, each with x, y and time.
    EXPECT_EQ(click.body,
              R"({"interactions":{"container":{"touches":["0,20,10,2.000000","1,20,10,2.000000"]},)"
              R"("hello":{"touches":["0,20,10,2.000000","1,20,10,2.000000"]}}})");
}

// 300 plain entries go over the markup limit. The test expects the oversized answer to leave the
// earlier text ad in place without reporting a failure to the host.
TEST_F(FlexBanner, AMarkupOverALimitLeavesThePreviousAd) {
    std::string many = "[";
    for (int i = 0; i < 300; ++i)
        many += std::string(i ? "," : "") + R"({"t":"P"})";
    network.queueTextAd("Keeper");
    network.queueAnswer(markupAnswer(R"({"v":)" + many + "]}"));
    start();
    // The first answer, the text ad, is already shown; this asks for the oversized markup answer.
    banner->requestFreshAd();
    banner_test::runUntil([&] { return !controller().loadingAd(); });
    auto kept = std::dynamic_pointer_cast<PennantOldSchoolSingleAdView>(shown());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ad()->text(), "Keeper");
    EXPECT_EQ(host->failed, 0);
}

// Markup with a plain element and a page set with nested pages. Once the test and the banner drop
// their references and the run loop idles, nothing else may keep the ad or its container alive.
TEST_F(FlexBanner, ReleasingTheBannerReleasesTheMarkupAdAndItsViews) {
    network.queueAnswer(markupAnswer(R"({"v":[{"t":"P","cav":1},{"t":"p","p":[{"v":[{"t":"l"}]},{}]}]})"));
    start();
    auto container = std::dynamic_pointer_cast<PennantFlexAdContainerView>(shown());
    ASSERT_TRUE(container);
    std::weak_ptr<PennantAd> ad = container->ad();
    std::weak_ptr<ui::View> view = container;
    ASSERT_FALSE(ad.expired());
    container.reset();
    banner.reset();
    core::RunLoop::main().runUntilIdle(5);
    EXPECT_TRUE(ad.expired());
    EXPECT_TRUE(view.expired());
}
