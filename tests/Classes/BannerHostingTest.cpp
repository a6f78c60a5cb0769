/*
 * Exercises both ways the app hosts a banner: the app delegate, which adds it to its window, and
 * the interface-built AdViewController, which puts it in its own slot view. In both, the banner
 * stays out of sight until a first ad arrives, and a 60-second repeating refresh timer appears
 * only afterwards; a failed first answer leaves no banner and no timer. Each test queues answers
 * on the ScriptedNetwork, launches or wakes its host, then pumps the run loop with runUntil until
 * the expected state shows.
 */
#include "Classes/AdViewController.h"
#include "Classes/PelmoAppDelegate.h"
#include "Classes/PelmoViewController.h"
#include "ads/public/PennantView.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/ads/render/BannerTestSupport.h"

#include <gtest/gtest.h>

namespace {

class BannerHosting : public ::testing::Test {
protected:
    // Sounds go to a silent output, and the manual clock starts at 50000, so timers such as the
    // minute-long refresh fire only when a test advances the clock.
    void SetUp() override {
        audio::SystemSounds::shared().useSilentOutput();
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(50000);
    }
    void TearDown() override {
        ui::Application::shared().reset();
        // Cancelling timers keeps one test's repeating refresh timer from running into the next
        // test.
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }
    // Mirrors a launch: the delegate gets a 320 by 480 window and the soundboard controller before
    // applicationDidFinishLaunching runs.
    std::shared_ptr<PelmoAppDelegate> launch() {
        auto app = std::make_shared<PelmoAppDelegate>();
        app->setWindow(ui::Window::create({0, 0, 320, 480}));
        app->setViewController(std::make_shared<PelmoViewController>());
        app->applicationDidFinishLaunching();
        return app;
    }
    // A view counts as shown once it hangs somewhere under a window.
    static bool inWindow(const std::shared_ptr<ui::View>& view) { return view && view->window(); }

    banner_test::ScriptedNetwork network;
};

} // namespace

TEST_F(BannerHosting, TheDelegatePlacesTheFirstAdAndRefreshesEveryMinute) {
    network.queueTextAd("First");
    network.queueTextAd("Second");
    auto app = launch();
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    ASSERT_NE(app->pennantAd(), nullptr);
    EXPECT_FALSE(inWindow(app->pennantAd())) << "no banner before the first ad";
    EXPECT_EQ(app->autoslider(), nullptr);

    // The banner is added only once the first scripted ad has arrived.
    ASSERT_TRUE(banner_test::runUntil([&] { return inWindow(app->pennantAd()); }));
    EXPECT_EQ(app->pennantAd()->frame(), gfx::Rect(0, 0, 60, 100));
    EXPECT_EQ(app->pennantAd()->superview(), app->window());
    auto timer = app->autoslider();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->repeats());
    EXPECT_EQ(timer->interval(), 60.0);
    // The first text ad is laid out in the banner's bounds at that moment: 60 by 100.
    EXPECT_EQ(app->pennantAd()->subviews().front()->frame(), gfx::Rect(0, 0, 60, 100));

    // Told again, the delegate keeps exactly one timer.
    app->didReceiveAd(*app->pennantAd());
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(app->autoslider()->isValid());

    // Advancing the clock by the timer's 60 seconds fires it, and the banner asks the network for
    // the second queued ad.
    core::RunLoop::main().advance(60);
    banner_test::runUntil([&] { return network.adRequests() == 2; });
    EXPECT_EQ(network.adRequests(), 2u);
}

TEST_F(BannerHosting, AFailedFirstAdDropsTheBannerForGood) {
    network.queueAnswer("garbage");
    auto app = launch();
    // An unreadable answer makes the delegate let the banner go, so pennantAd becomes null.
    ASSERT_TRUE(banner_test::runUntil([&] { return !app->pennantAd(); }));
    EXPECT_EQ(app->autoslider(), nullptr);
    EXPECT_EQ(app->window()->subviews().size(), 1u) << "only the soundboard";
    app.reset();  // teardown with no banner and no timer
}

TEST_F(BannerHosting, TheInterfaceBuiltControllerFillsItsOwnView) {
    network.queueTextAd("Slot ad");
    auto window = ui::Window::create({0, 0, 320, 480});
    auto slot = ui::View::create({20, 300, 320, 48});
    window->addSubview(slot);
    auto controller = std::make_shared<AdViewController>();
    controller->setOutlet("view", ui::Outlet{slot, nullptr});
    // The slot stays hidden until an ad arrives; the banner then fills the slot's bounds, 320 by
    // 48 at its origin.
    controller->awakeFromNib();
    EXPECT_TRUE(slot->isHidden());
    ASSERT_TRUE(banner_test::runUntil([&] { return !slot->isHidden(); }));
    ASSERT_NE(controller->pennantAd(), nullptr);
    EXPECT_EQ(controller->pennantAd()->superview(), slot);
    EXPECT_EQ(controller->pennantAd()->frame(), gfx::Rect(0, 0, 320, 48));
    ASSERT_NE(controller->autoslider(), nullptr);
    EXPECT_EQ(controller->autoslider()->interval(), 60.0);
}

TEST_F(BannerHosting, TheInterfaceBuiltControllerStaysHiddenAfterAFailure) {
    // An empty answer fails the first request, so the slot never unhides.
    network.queueAnswer("");
    auto slot = ui::View::create({0, 432, 320, 48});
    auto controller = std::make_shared<AdViewController>();
    controller->setOutlet("view", ui::Outlet{slot, nullptr});
    controller->awakeFromNib();
    ASSERT_TRUE(banner_test::runUntil([&] { return !controller->pennantAd(); }));
    EXPECT_TRUE(slot->isHidden());
    EXPECT_EQ(controller->autoslider(), nullptr);
}
