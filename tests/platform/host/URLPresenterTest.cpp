/*
 * Exercises URLPresenter as the handler behind Application::openURL. A tel URL raises a confirm
 * alert and then an in-call screen, other accepted schemes show a passing SystemNotice, and
 * refused schemes return false. The fixture puts a full-window Counter under everything, so tests
 * can check whether taps on alerts, the call screen or notices reach the app below. TearDown
 * closes any alert, call or notice still showing before resetting the application, so no leftover
 * window carries into the next test.
 */
#include "platform/host/URLPresenter.h"
#include "platform/controls/AlertView.h"
#include "platform/controls/Button.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/InCallScreen.h"
#include "platform/host/SystemNotice.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

class Counter : public ui::View {
public:
    using ui::View::View;
    // Counts each touch that begins on it; the fixture sizes it to cover the whole window.
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++touches; }
    int touches = 0;
};

// Taps the centre of a view the way a real tap would. Its bounds go to window coordinates (nullptr
// target), then to screen coordinates, and touchDown and touchUp go through Application.
void tapView(const ui::View& view) {
    gfx::Rect r = view.convertRectToView(view.bounds(), nullptr);
    gfx::Point p = view.window()->convertPointToScreen({r.midX(), r.midY()});
    ui::Application::shared().touchDown(p);
    ui::Application::shared().touchUp(p);
}

class URLPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        host::URLPresenter::install();
        window = ui::Window::create({0, 0, 320, 480});
        below = std::make_shared<Counter>(gfx::Rect(0, 0, 320, 480));
        window->addSubview(below);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (auto call = host::InCallScreen::current())
            call->endCall();
        host::SystemNotice::dismissCurrent();
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    // Returns the newest visible alert and records a non-fatal failure unless exactly one is
    // shown; returns nullptr when none is.
    std::shared_ptr<ui::AlertView> onlyAlert() {
        auto alerts = ui::AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), 1u);
        return alerts.empty() ? nullptr : alerts.back();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Counter> below;
};

} // namespace

TEST_F(URLPresenterTest, PhoneNumberIsConfirmedThenCalledThenEnded) {
    core::Log::ScopedCapture log;
    // The number is percent-decoded for display: "555%200100" becomes "555 0100" in both the title
    // and the call.
    ASSERT_TRUE(ui::Application::shared().openURL("tel://555%200100"));
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Call 555 0100?");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "Call");

    tapView(*alert->buttonAtIndex(alert->firstOtherButtonIndex()));
    // The test drops its reference so only the alert's own lifetime decides when it leaves
    // visibleAlerts.
    alert.reset();
    // Advancing the manual clock lets the work scheduled by the tap run, dismissing the alert and
    // starting the call.
    core::RunLoop::main().advance(1);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    auto call = host::InCallScreen::current();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->number(), "555 0100");
    // The call screen becomes key; after the call ends, the original window is again key and the
    // only window.
    EXPECT_TRUE(call->window()->isKeyWindow());
    tapView(*call->endButton());
    EXPECT_FALSE(host::InCallScreen::current());
    EXPECT_EQ(ui::Application::shared().windows(), std::vector<std::shared_ptr<ui::Window>>{window});
    EXPECT_TRUE(window->isKeyWindow());
    // Zero touches below shows that the taps on the alert and the call screen were not passed
    // through.
    EXPECT_EQ(below->touches, 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Opening URL tel://555%200100 in Phone.",
                                                     "Calling 555 0100.", "Call to 555 0100 ended."}));
}

TEST_F(URLPresenterTest, CancelledCallDialsNothing) {
    core::Log::ScopedCapture log;
    ui::Application::shared().openURL("tel:5550100");
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    tapView(*alert->buttonAtIndex(alert->cancelButtonIndex()));
    core::RunLoop::main().advance(1);
    EXPECT_FALSE(host::InCallScreen::current());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(log.contains("Call to 5550100 cancelled."));
    EXPECT_FALSE(log.contains("Calling"));
}

TEST_F(URLPresenterTest, OtherApplicationsGetAPassingNoticeAndRefusedURLsNothing) {
    auto& app = ui::Application::shared();
    // Refused URLs return false and open no window.
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    EXPECT_FALSE(app.openURL("javascript:alert(1)"));
    EXPECT_EQ(app.windows().size(), 1u);

    EXPECT_TRUE(app.openURL("mailto:sales@example.com"));
    auto notice = host::SystemNotice::current();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->accessibilityText(), "Opening in Mail: mailto:sales@example.com");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // A newer notice takes the older one's place.
    EXPECT_TRUE(app.openURL("https://example.com/page"));
    // The https URL also gets a notice, which replaces the mail one, so only one notice window
    // exists beside the app's.
    EXPECT_NE(host::SystemNotice::current(), notice);
    EXPECT_EQ(app.windows().size(), 2u);
    // Touches pass through it, and it goes by itself.
    app.touchDown({160, 330});
    app.touchUp({160, 330});
    EXPECT_EQ(below->touches, 1);
    // Waiting past the shown and fade durations removes the notice and its window.
    core::RunLoop::main().advance(host::SystemNotice::kShownDuration + host::SystemNotice::kFadeDuration +
                                  0.01);
    EXPECT_FALSE(host::SystemNotice::current());
    EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(URLPresenterTest, OnlyWebAndMailURLsGoToTheDesktop) {
    std::vector<std::string> desktop;
    // When a desktop opener is passed, only http, https and mailto URLs are forwarded, in the
    // order they were opened. tel, sms, itms, file, javascript and data never reach it.
    host::URLPresenter::install([&](const std::string& url) { desktop.push_back(url); });
    auto& app = ui::Application::shared();
    for (const char* url : {"http://example.com/", "tel:5550100", "file:///etc/passwd",
                            "https://example.com/a", "itms://itunes.example.com/app", "mailto:a@example.com",
                            "sms:5550100", "javascript:alert(1)", "data:text/html,x"})
        app.openURL(url);
    EXPECT_EQ(desktop, (std::vector<std::string>{"http://example.com/", "https://example.com/a",
                                                 "mailto:a@example.com"}));
}
