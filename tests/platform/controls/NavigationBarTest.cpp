/*
 * Tests a navigation bar in a 320x480 window, rebuilt for each test on a manual clock. The first
 * test checks that retitling the top item marks the bar for redrawing and changes both its
 * rendered pixels and its accessibility text, and that an item no longer on the bar changes
 * nothing. The second checks that the top item's left bar button is laid out and tappable, and
 * that it is replaced or removed along with the item's button. Pixel comparisons go through the
 * local differingPixels helper.
 */
#include "platform/controls/NavigationBar.h"
#include "BarTestSupport.h"
#include "platform/controls/BarButtonItem.h"
#include "platform/controls/NavigationItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using Item = ui::BarButtonItem;

namespace {

// Each test gets a fresh window and bar, so items and buttons from one test never reach the next.
// Resetting the shared application drops windows left over from earlier tests.
class NavigationBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        window = ui::Window::create({0, 0, 320, 480});
        bar = ui::NavigationBar::create({0, 0, 320, 44});
        window->addSubview(bar);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        // Cancels pending timers so an animation or redraw queued in this test cannot fire during
        // the next one on the shared main loop.
        core::RunLoop::main().cancelAllTimers();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationBar> bar;
};

// Counts the pixel positions whose colours differ. It walks only a's size, so b must be at least
// as large; here both images are renders of the same bar.
int differingPixels(const gfx::Image& a, const gfx::Image& b) {
    int count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            count += !(a.pixelAt(x, y) == b.pixelAt(x, y));
    return count;
}

} // namespace

TEST_F(NavigationBarTest, TitleChangeRedrawsTheBar) {
    auto item = ui::NavigationItem::create();
    bar->setItems({item});
    EXPECT_EQ(bar->topItem(), item);
    auto& compositor = ui::Compositor::shared();
    auto empty = compositor.renderView(*bar);
    // Clears the flag so the needsDisplay check below can only be true because of the title
    // change.
    bar->clearNeedsDisplay();

    item->setTitle("Pelmo");
    EXPECT_TRUE(bar->needsDisplay());
    EXPECT_EQ(bar->accessibilityText(), "Pelmo");
    auto titled = compositor.renderView(*bar);
    // More than 100 changed pixels shows the title was actually drawn, not just flagged.
    EXPECT_GT(differingPixels(*empty, *titled), 100);

    // An item that is not the bar's any more changes nothing on it.
    bar->setItems({ui::NavigationItem::create("Other")});
    bar->clearNeedsDisplay();
    item->setTitle("Gone");
    // Changing the detached item's title must neither flag the bar nor change its text, which
    // stays that of the current top item.
    EXPECT_FALSE(bar->needsDisplay());
    EXPECT_EQ(bar->accessibilityText(), "Other");
}

TEST_F(NavigationBarTest, LeftButtonTapTriggersItsItem) {
    int taps = 0, otherTaps = 0;
    auto item = ui::NavigationItem::create("Page");
    auto done = Item::createSystem(Item::SystemItem::Done, [&] { ++taps; });
    item->setLeftBarButtonItem(done);
    bar->setItems({item});
    ASSERT_TRUE(bar->leftButtonView());
    EXPECT_EQ(done->view(), bar->leftButtonView());
    gfx::Rect frame = bar->leftButtonView()->frame();
    // The button sits 5 in from the left. With a height of 30 and midY 22, it is centred in the
    // 44-high bar, so its y is 7.
    EXPECT_EQ(frame.x, 5);
    EXPECT_EQ(frame.height, 30);
    EXPECT_EQ(frame.midY(), 22);
    bars_test::tap(bars_test::screenCentre(*bar->leftButtonView()));
    EXPECT_EQ(taps, 1);

    // A new button replaces the old one on the bar.
    item->setLeftBarButtonItem(Item::createSystem(Item::SystemItem::Done, [&] { ++otherTaps; }));
    // The replaced item loses its view, and the bar keeps exactly one subview, which is the new
    // button.
    EXPECT_FALSE(done->view());
    EXPECT_EQ(bar->subviews().size(), 1u);
    bars_test::tap(bars_test::screenCentre(*bar->leftButtonView()));
    // The tap reaches only the new button's action: the old counter stays at 1.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(otherTaps, 1);

    item->setLeftBarButtonItem(nullptr);
    EXPECT_FALSE(bar->leftButtonView());
    // With the button gone the bar has no subviews at all, so the "Page" title is not a subview.
    EXPECT_TRUE(bar->subviews().empty());
}
