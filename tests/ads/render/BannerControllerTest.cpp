/*
 * Exercises the banner's ad controller through a real view: a scripted loopback network answers ad
 * requests in queue order, and a manual run-loop clock lets each test step time forward exactly.
 * Each test queues answers, calls start() to create the banner and wait for the first outcome,
 * then drives requestFreshAd() and checks network.adRequests(), the view tagged 1 and the host's
 * counters. The checks cover announcing only the first ad, the 30-second spacing of fresh
 * requests, image banners that are kept, failures, the flip animation, click dispatch, release of
 * the banner, and the opt-in pause under a landing screen.
 */
#include "ads/core/PennantAd.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantController.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantLandingCover.h"
#include "ads/core/PennantViewInternal.h"
#include "ads/render/PennantOldSchoolSingleAdView.h"
#include "platform/foundation/RunLoop.h"
#include "tests/ads/render/BannerTestSupport.h"

#include <gtest/gtest.h>

using banner_test::CountingHost;
using banner_test::ScriptedNetwork;

namespace {

// Fixture shared by every test; the banner is created only in start(), so controller() and shown()
// must not be called before it.
class BannerController : public ::testing::Test {
protected:
    // A manual clock, set to 100000 seconds, makes the fresh-ad spacing depend only on advance(),
    // never on how long the test really takes.
    void SetUp() override { core::RunLoop::main().useManualClock(100000); }
    // The banner is released first so that its own timers are gone before the rest are cancelled
    // and the real clock comes back for the next test.
    void TearDown() override {
        banner.reset();
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }
    // Reaches the controller through the internal view type; valid only while banner holds a view
    // created by the network.
    PennantController& controller() { return *std::static_pointer_cast<PennantViewInternal>(banner)->controller(); }
    // The displayed ad view is the subview tagged 1; it returns null when there is none or when
    // that view is of another type.
    std::shared_ptr<PennantOldSchoolSingleAdView> shown() {
        for (auto& v : banner->subviews())
            if (v->tag() == 1)
                return std::dynamic_pointer_cast<PennantOldSchoolSingleAdView>(v);
        return nullptr;
    }
    // Fails the test unless the first ad is either received or failed within runUntil's limit.
    void start() {
        banner = network.requestBanner(host);
        ASSERT_TRUE(banner_test::runUntil([&] { return host->received + host->failed > 0; }));
    }
    // Lets a requested fresh ad arrive (or fail).
    void settle() {
        // Returns at once when nothing is loading, so after a refused request it waits for
        // nothing.
        banner_test::runUntil([&] { return !controller().loadingAd(); });
    }
    void advance(double seconds) { core::RunLoop::main().advance(seconds); }

    ScriptedNetwork network;
    std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>();
    std::shared_ptr<PennantView> banner;
};

} // namespace

TEST_F(BannerController, FirstAdIsAnnouncedOnceAndShownWithTagOne) {
    network.queueTextAd("First");
    network.queueTextAd("Second");
    start();
    EXPECT_EQ(host->received, 1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->ad()->text(), "First");
    // The ad view fills the whole banner.
    EXPECT_EQ(shown()->frame(), banner->bounds());
    EXPECT_EQ(PennantView::version(), "20090609");

    // The second queued answer feeds this fresh request; only the first ad reaches didReceiveAd.
    banner->requestFreshAd();
    settle();
    EXPECT_EQ(host->received, 1) << "fresh ads are not announced";
    EXPECT_EQ(shown()->ad()->text(), "Second");
}

TEST_F(BannerController, FreshAdsAreLimitedToOneEveryThirtySeconds) {
    for (int i = 0; i < 4; ++i)
        network.queueTextAd("Ad " + std::to_string(i));
    start();
    // Timeline from here on: accepted at 0 s, refused at 10 s and 25 s, accepted at 31 s, so the
    // third network request serves "Ad 2".
    banner->requestFreshAd();  // no stamp yet: accepted
    settle();
    EXPECT_EQ(network.adRequests(), 2u);
    advance(10);
    banner->requestFreshAd();  // 10 s after the last accepted one
    advance(15);
    banner->requestFreshAd();  // 25 s: still refused, the refusal did not move the stamp
    settle();
    EXPECT_EQ(network.adRequests(), 2u);
    advance(6);
    banner->requestFreshAd();  // 31 s
    settle();
    EXPECT_EQ(network.adRequests(), 3u);
    EXPECT_EQ(shown()->ad()->text(), "Ad 2");
}

TEST_F(BannerController, ImageBannersStayButMoveTheStamp) {
    network.queueImageBanner();
    network.queueTextAd("Never asked for");
    start();
    ASSERT_EQ(shown()->ad()->medium(), PennantAd::ImageBanner);
    // With an image banner shown, each request updates the time stamp but never reaches the
    // network, so the queued text ad stays unserved.
    banner->requestFreshAd();
    auto stamp = controller().lastRequestForFreshAd();
    ASSERT_TRUE(stamp);
    advance(31);
    banner->requestFreshAd();
    EXPECT_GT(controller().lastRequestForFreshAd()->secondsSince1970(), stamp->secondsSince1970());
    ASSERT_TRUE(core::RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(network.adRequests(), 1u);
    EXPECT_EQ(controller().loadingAd(), nullptr);
}

TEST_F(BannerController, AFailedFreshAdLeavesTheOldOneAndTellsNobody) {
    network.queueTextAd("Keeper");
    network.queueAnswer("{\"text\":\"no action\"}");
    start();
    banner->requestFreshAd();
    settle();
    EXPECT_EQ(shown()->ad()->text(), "Keeper");
    EXPECT_EQ(host->received, 1);
    EXPECT_EQ(host->failed, 0);
}

TEST_F(BannerController, AFailedFirstAdIsReportedAndShowsNothing) {
    network.queueAnswer("not json");
    start();
    EXPECT_EQ(host->failed, 1);
    EXPECT_EQ(host->received, 0);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(controller().currentlyDisplayedAd(), nullptr);
}

TEST_F(BannerController, TheFlipSwapsViewsAndDropsTheOldOneAtItsEnd) {
    network.queueTextAd("Old");
    network.queueTextAd("New");
    start();
    auto oldView = shown();
    // Once the new ad arrives, the old view loses tag 1 and its superview, while the flip still
    // holds a reference to it; 0.75 s of clock is enough to end the flip and free it.
    banner->requestFreshAd();
    settle();
    EXPECT_NE(shown(), oldView);
    EXPECT_EQ(oldView->tag(), 0);
    EXPECT_EQ(oldView->superview(), nullptr) << "the old view left the banner when the flip began";
    ASSERT_NE(banner->transitionState(), nullptr);
    std::weak_ptr<ui::View> weakOld = oldView;
    oldView.reset();
    EXPECT_FALSE(weakOld.expired()) << "the flip keeps the old view until it ends";
    advance(0.75);
    EXPECT_EQ(banner->transitionState(), nullptr);
    EXPECT_TRUE(weakOld.expired());
}

TEST_F(BannerController, AClickAnswerGoesToTheEnvironmentsDispatcherWithTheBanner) {
    network.server().route("/click",
                           testing_support::TestServer::Reply::text(R"({"redirect_url":"http://x/land"})"));
    std::vector<std::string> dispatched;
    network.environment()->setClickDispatcher(
        [&](PennantAd& ad, const std::optional<core::Dictionary>& response, PennantView& to) {
            const core::Value* url = response ? response->find("redirect_url") : nullptr;
            dispatched.push_back(ad.text().value_or("") + " " + (url ? url->utf8() : "-") + " " +
                                 (&to == banner.get() ? "banner" : "elsewhere"));
        });
    network.queueTextAd("Tap me");
    start();
    ASSERT_TRUE(shown());
    controller().click(*shown());
    ASSERT_TRUE(banner_test::runUntil([&] { return !dispatched.empty(); }));
    EXPECT_EQ(dispatched, std::vector<std::string>{"Tap me http://x/land banner"});
}

TEST_F(BannerController, ReleasingTheBannerReleasesItsControllerNotTheHost) {
    network.queueTextAd("Only");
    start();
    std::weak_ptr<PennantController> weakController =
        std::static_pointer_cast<PennantViewInternal>(banner)->controller();
    banner.reset();
    EXPECT_TRUE(weakController.expired());
    // A use count of 1 shows that nothing outside the test still holds the host; requestBanner
    // accepts it only as a weak_ptr.
    EXPECT_EQ(host.use_count(), 1);
}

// The opt-in pause: a fresh ad that comes due under a landing screen waits for it to go, then is
// asked for at once; one that was not due is not asked for on leaving either.
TEST_F(BannerController, WithThePauseAFreshAdDueUnderALandingScreenWaitsForItToGo) {
    for (int i = 0; i < 3; ++i)
        network.queueTextAd("Ad " + std::to_string(i));
    network.environment()->configuration().setPauseRefreshWhileCovered(true);
    start();
    // The accepted request at this point sets the stamp that the later checks compare against.
    banner->requestFreshAd();
    settle();
    ASSERT_EQ(network.adRequests(), 2u);
    const auto stamp = controller().lastRequestForFreshAd();

    auto cover = PennantLandingCover::shared().cover();
    advance(10);
    banner->requestFreshAd(); // not due: refused as ever, nothing held
    advance(50);
    // 60 s after the stamp, so the request is due, but the cover is still up: it is held back
    // without moving the stamp.
    banner->requestFreshAd(); // due, but covered
    ASSERT_TRUE(core::RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(network.adRequests(), 2u);
    EXPECT_EQ(controller().lastRequestForFreshAd(), stamp) << "the held request does not move the stamp";
    EXPECT_TRUE(controller().freshAdHeldBack());

    advance(20);
    // Dropping the last cover sends the held request at once.
    cover.reset();
    settle();
    EXPECT_EQ(network.adRequests(), 3u);
    EXPECT_EQ(shown()->ad()->text(), "Ad 2");
    EXPECT_FALSE(controller().freshAdHeldBack());

    // Nothing came due under this one: leaving asks for nothing, and the cycle runs on from the
    // last request.
    advance(5);
    cover = PennantLandingCover::shared().cover();
    // Only 5 s after the previous request, so it is refused and nothing is held; uncovering
    // therefore asks for nothing.
    banner->requestFreshAd();
    cover.reset();
    ASSERT_TRUE(core::RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(network.adRequests(), 3u);
    EXPECT_FALSE(controller().freshAdHeldBack());
    // Returns the pause option to unset once the test is done.
    network.environment()->configuration().setPauseRefreshWhileCovered(std::nullopt);
}

// Without the option a landing screen changes nothing.
TEST_F(BannerController, WithoutThePauseFreshAdsComeUnderALandingScreen) {
    network.queueTextAd("First");
    network.queueTextAd("Second");
    start();
    auto cover = PennantLandingCover::shared().cover();
    banner->requestFreshAd();
    settle();
    EXPECT_EQ(network.adRequests(), 2u);
    EXPECT_EQ(shown()->ad()->text(), "Second");
    cover.reset();
    ASSERT_TRUE(core::RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(network.adRequests(), 2u);
}
