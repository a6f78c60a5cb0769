/*
 * Tests the action sheet's button numbering, its delivery of taps to its delegate, its slide-in
 * and slide-out animation and the way it blocks touches. Each test runs on a manual main-loop
 * clock with a 320×480 key window whose 44-point toolbar sits at the bottom. Sheets are shown from
 * that toolbar, and time is advanced by `kSlideDuration` to finish animations. Taps go through the
 * shared application at screen points. A recording delegate logs each callback as a string, so
 * tests can compare the exact order of calls.
 */
#include "platform/controls/ActionSheet.h"
#include "BarTestSupport.h"
#include "platform/animation/Layer.h"
#include "platform/controls/BarButtonItem.h"
#include "platform/controls/Button.h"
#include "platform/controls/Toolbar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// Logs each delegate callback as "clicked N" or "didDismiss N", so tests can compare both which
// calls were made and their order.
class RecordingDelegate : public ui::ActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) override {
        calls.push_back("clicked " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet&, int index) override {
        calls.push_back("didDismiss " + std::to_string(index));
    }
    std::vector<std::string> calls;
};

class ActionSheetTest : public ::testing::Test {
protected:
    // The manual clock starting at 1000 makes animations advance only through explicit advance
    // calls. Resetting the application first drops windows left by earlier tests.
    void SetUp() override {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        // y = 436 puts the 44-point toolbar flush with the bottom of the 480-point window.
        toolbar = ui::Toolbar::create({0, 436, 320, 44});
        window->addSubview(toolbar);
        window->makeKeyAndVisible();
        delegate = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override {
        // Any sheet still shown is dismissed without animation, so it does not stay alive or stay
        // on screen in the next test.
        for (const auto& sheet : ui::ActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(0, false);
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Toolbar> toolbar;
    std::shared_ptr<RecordingDelegate> delegate;
};

} // namespace

// Expected numbering: the destructive button comes first, then the other buttons in order, then
// cancel last. Any button that is absent has index -1. For example, Cancel, Delete and Keep give
// Delete=0, Keep=1 and Cancel=2.
TEST_F(ActionSheetTest, NumbersDestructiveFirstThenOthersThenCancel) {
    struct Case {
        std::optional<std::string> cancel;
        std::optional<std::string> destructive;
        std::vector<std::string> others;
        std::vector<std::string> titles;
        int cancelIndex;
        int destructiveIndex;
    };
    const Case cases[] = {
        {"Cancel",
         std::nullopt,
         {"Launch Safari", "Email link"},
         {"Launch Safari", "Email link", "Cancel"},
         2,
         -1},
        {"Cancel", "Delete", {"Keep"}, {"Delete", "Keep", "Cancel"}, 2, 0},
        {std::nullopt, "Delete", {}, {"Delete"}, -1, 0},
        {"Cancel", std::nullopt, {}, {"Cancel"}, 0, -1},
        {std::nullopt, std::nullopt, {"One", "Two"}, {"One", "Two"}, -1, -1},
    };
    for (const auto& c : cases) {
        auto sheet = ui::ActionSheet::create(std::nullopt, {}, c.cancel, c.destructive, c.others);
        // The last title names the case in failure output.
        SCOPED_TRACE(c.titles.back());
        ASSERT_EQ(sheet->numberOfButtons(), static_cast<int>(c.titles.size()));
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            EXPECT_EQ(sheet->buttonTitleAtIndex(i), c.titles[i]);
        // An out-of-range index, on either side, returns an empty title rather than failing.
        EXPECT_EQ(sheet->buttonTitleAtIndex(-1), "");
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->numberOfButtons()), "");
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        // Stacked top to bottom in index order: the cancel button is at the bottom.
        for (int i = 1; i < sheet->numberOfButtons(); ++i)
            EXPECT_LT(sheet->buttonAtIndex(i - 1)->frame().maxY(), sheet->buttonAtIndex(i)->frame().y);
    }
}

// The sheet is created and shown inside a scope, and only a weak pointer is kept. Locking it
// afterwards proves that showing the sheet made it keep itself alive.
TEST_F(ActionSheetTest, TappedButtonReachesTheDelegateOnceAndTheSheetSlidesAway) {
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        delegate->calls.clear();
        std::weak_ptr<ui::ActionSheet> weak;
        {
            auto sheet = ui::ActionSheet::create(std::nullopt, delegate, "Cancel", std::nullopt,
                                                 {"Launch Safari", "Email link"});
            sheet->showFromToolbar(toolbar);
            weak = sheet;
        }
        // Shown, it keeps itself alive in a key window of its own above the application's.
        auto sheet = weak.lock();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->window()->isKeyWindow());
        EXPECT_EQ(ui::Application::shared().windows().back(), sheet->window());
        // Advances past the slide-in so that the buttons are at their final positions before being
        // tapped.
        core::RunLoop::main().advance(ui::ActionSheet::kSlideDuration);

        const gfx::Point button = bars_test::screenCentre(*sheet->buttonAtIndex(index));
        // The second tap lands while the sheet is already dismissing and must not produce a second
        // "clicked" call.
        bars_test::tap(button);
        bars_test::tap(button);
        const std::string i = std::to_string(index);
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked " + i}));
        EXPECT_TRUE(sheet->isDismissing());

        // Dropping the test's own reference means only the sheet's self-ownership keeps it alive.
        // Once the slide-out ends, that ownership must be released, the sheet's window must be
        // gone and the original window must be key again.
        sheet.reset();
        core::RunLoop::main().advance(ui::ActionSheet::kSlideDuration);
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked " + i, "didDismiss " + i}));
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(ui::Application::shared().windows(), (std::vector<std::shared_ptr<ui::Window>>{window}));
        EXPECT_TRUE(window->isKeyWindow());
    }
}

TEST_F(ActionSheetTest, SlidesUpFromTheBottomAndDownAgain) {
    auto sheet = ui::ActionSheet::create("Share", delegate, "Cancel", std::nullopt, {"Email link"});
    sheet->showFromToolbar(toolbar);
    const double height = sheet->bounds().height;
    // Reads the animated presentation layer, not the model frame, which takes its final value at
    // once.
    auto top = [&] { return sheet->layer().presentation().frame().y; };
    auto& loop = core::RunLoop::main();
    // The model frame is already at its resting place, 480 − height, while the visible layer still
    // starts at the screen bottom, 480.
    EXPECT_EQ(sheet->frame().y, 480 - height);
    EXPECT_NEAR(top(), 480, 0.5);
    loop.advance(ui::ActionSheet::kSlideDuration / 2);
    // Easing out: more than half way up at half time.
    EXPECT_LT(top(), 480 - height / 2);
    EXPECT_GT(top(), 480 - height);
    // The extra 0.01 moves the clock clearly past the end of the slide so the final value is
    // exact.
    loop.advance(ui::ActionSheet::kSlideDuration / 2 + 0.01);
    EXPECT_EQ(top(), 480 - height);
    // It covers the toolbar it came from.
    EXPECT_GT(height, 44);

    // A dismissal in code gives no "clicked" call. The sheet stays visible for the whole
    // slide-down, and "didDismiss 1" arrives only once the slide ends.
    sheet->dismissWithClickedButtonIndex(1, true);
    loop.advance(ui::ActionSheet::kSlideDuration / 2);
    EXPECT_GT(top(), 480 - height);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(delegate->calls.empty());
    loop.advance(ui::ActionSheet::kSlideDuration / 2);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didDismiss 1"}));
}

// A tap on the dimmed area above the sheet, or on the toolbar item covered by the sheet, must not
// reach the item.
TEST_F(ActionSheetTest, BlocksTouchesBelowAndSurvivesItsDelegate) {
    int taps = 0;
    auto item = ui::BarButtonItem::createSystem(ui::BarButtonItem::SystemItem::Action, [&] { ++taps; });
    toolbar->setItems({item});
    auto sheet = ui::ActionSheet::create(std::nullopt, delegate, "Cancel", std::nullopt, {"Email link"});
    sheet->showFromToolbar(toolbar);
    core::RunLoop::main().advance(ui::ActionSheet::kSlideDuration);
    // On the dimmed screen above the sheet, and where the toolbar's item lies under it.
    bars_test::tap({160, 100});
    bars_test::tap(bars_test::screenCentre(*item->view()));
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(sheet->isVisible());

    // Releasing the delegate before the tap checks that the sheet still dismisses with no delegate
    // to notify.
    delegate.reset();
    bars_test::tap(bars_test::screenCentre(*sheet->buttonAtIndex(0)));
    core::RunLoop::main().advance(1);
    EXPECT_FALSE(sheet->isVisible());
    // Once the sheet is gone, the toolbar item receives taps again.
    bars_test::tap(bars_test::screenCentre(*item->view()));
    EXPECT_EQ(taps, 1);
}
