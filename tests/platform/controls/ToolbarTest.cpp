/*
 * Tests how a toolbar lays out, shows and triggers its bar button items. Each test places a
 * 44-high toolbar at the bottom of a 320x480 window (436 + 44 = 480), on a manual clock. The
 * checks cover flexible spaces sharing the leftover width equally without taking a view,
 * side-by-side layout when there are no spaces, the enabled state gating both taps and trigger(),
 * a touch that slides away, and an action that destroys the bar during its own tap.
 */
#include "platform/controls/Toolbar.h"
#include "BarTestSupport.h"
#include "platform/controls/BarButtonItem.h"
#include "platform/controls/BarButtonView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using Item = ui::BarButtonItem;
using bars_test::tap;

namespace {

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        toolbar = ui::Toolbar::create({0, 436, 320, 44});
        window->addSubview(toolbar);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Toolbar> toolbar;
};

} // namespace

TEST_F(ToolbarTest, FlexibleSpacesShareWhatTheItemsLeaveEqually) {
    // One flexible space standing in three places, as a browser's toolbar has it.
    auto flex = Item::createSystem(Item::SystemItem::FlexibleSpace);
    auto back = Item::createImage(bars_test::arrowImage(true), Item::Style::Plain);
    auto forward = Item::createImage(bars_test::arrowImage(false), Item::Style::Plain);
    auto refresh = Item::createSystem(Item::SystemItem::Refresh);
    auto action = Item::createSystem(Item::SystemItem::Action);
    // Seven items give four views: the single flexible space object, listed three times, never
    // gets a view.
    toolbar->setItems({back, flex, forward, flex, refresh, flex, action});

    const auto& views = toolbar->itemViews();
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(back->view(), views[0]);
    EXPECT_EQ(action->view(), views[3]);
    EXPECT_FALSE(flex->view());
    // From one end of the bar to the other, the same room between neighbours.
    EXPECT_NEAR(views[0]->frame().x, 4, 0.5);
    // The outer items sit about 4 from each end of the 320-wide bar, with the leftover width split
    // into three equal gaps of more than 40.
    EXPECT_NEAR(views[3]->frame().maxX(), 316, 1);
    const double gap = views[1]->frame().x - views[0]->frame().maxX();
    EXPECT_GT(gap, 40);
    for (std::size_t i = 1; i + 1 < views.size(); ++i)
        EXPECT_NEAR(views[i + 1]->frame().x - views[i]->frame().maxX(), gap, 1) << i;
    for (const auto& view : views) {
        // Items keep their own width and take the bar's height.
        EXPECT_EQ(view->frame().width, view->preferredWidth());
        EXPECT_EQ(view->frame().height, 44);
    }
    // The arrow item is 40 wide.
    EXPECT_EQ(views[0]->frame().width, 24 + 16);

    // Without spaces the items sit side by side from the left; a Done item is a bordered button.
    toolbar->setItems(
        {Item::createSystem(Item::SystemItem::Stop), Item::createSystem(Item::SystemItem::Done)});
    ASSERT_EQ(toolbar->itemViews().size(), 2u);
    // Setting new items leaves just their two views on the bar, so the old views are removed.
    EXPECT_EQ(toolbar->subviews().size(), 2u);
    auto stop = toolbar->itemViews()[0]->frame(), done = toolbar->itemViews()[1]->frame();
    EXPECT_EQ(stop.x, 4);
    // Without flexible spaces, items start at x 4 and are 10 apart.
    EXPECT_EQ(done.x, stop.maxX() + 10);
    EXPECT_EQ(toolbar->itemViews()[1]->look(), ui::BarButtonView::Look::Bordered);
    EXPECT_EQ(done.height, 30);
    // The bordered Done button is 30 high at y 7, which centres it in the 44-high bar: (44 - 30) /
    // 2 = 7.
    EXPECT_EQ(done.y, 7);
}

TEST_F(ToolbarTest, TapTriggersEnabledItemsOnly) {
    int backs = 0, forwards = 0;
    auto back = Item::createImage(bars_test::arrowImage(true), Item::Style::Plain, [&] { ++backs; });
    auto forward = Item::createImage(bars_test::arrowImage(false), Item::Style::Plain, [&] { ++forwards; });
    forward->setEnabled(false);
    auto flex = Item::createSystem(Item::SystemItem::FlexibleSpace);
    toolbar->setItems({back, flex, forward});

    tap(bars_test::screenCentre(*back->view()));
    tap(bars_test::screenCentre(*forward->view()));
    EXPECT_EQ(backs, 1);
    // The disabled forward item ignores the tap, while the enabled back item counts it.
    EXPECT_EQ(forwards, 0);

    // Enabling and disabling reaches the item's view on the bar.
    forward->setEnabled(true);
    back->setEnabled(false);
    tap(bars_test::screenCentre(*back->view()));
    tap(bars_test::screenCentre(*forward->view()));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(forwards, 1);
    // trigger() is what a tap does.
    back->trigger();
    forward->trigger();
    // trigger() obeys the enabled state as a tap does: the disabled back item stays at 1.
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(forwards, 2);

    // A finger that goes down, slides well away and lifts does nothing.
    auto& app = ui::Application::shared();
    app.touchDown(bars_test::screenCentre(*forward->view()));
    // The button highlights as the finger goes down on it.
    EXPECT_TRUE(std::static_pointer_cast<ui::BarButtonView>(forward->view())->isHighlighted());
    app.touchMove({160, 200});
    // The point (160, 200) is far above the bar, which starts at y 436, so lifting there runs no
    // action.
    app.touchUp({160, 200});
    EXPECT_EQ(forwards, 2);
}

TEST_F(ToolbarTest, ActionMayTakeTheBarAway) {
    std::weak_ptr<ui::Toolbar> weak = toolbar;
    auto done = Item::createSystem(Item::SystemItem::Done, [this] {
        // The action removes the bar and drops the fixture's only reference while its own tap is
        // still being handled.
        toolbar->removeFromSuperview();
        toolbar.reset();
    });
    toolbar->setItems({done});
    tap(bars_test::screenCentre(*done->view()));
    // An expired weak pointer shows nothing kept the bar alive once the tap returned. The item's
    // view is released along with it.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(done->view());
}
