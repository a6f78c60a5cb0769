/*
 * Checks the look of navigation bars and toolbars by rendering them and comparing the pixels with
 * reference PNG files stored next to these tests. Each test builds bars, stacks them with `render`
 * at 44 points each on a white 320-wide view, and hands the image to the reference matcher. The
 * compositor scale is set to 1 so that image sizes match the stored references.
 */
#include "BarTestSupport.h"
#include "platform/controls/BarButtonItem.h"
#include "platform/controls/BarButtonView.h"
#include "platform/controls/NavigationBar.h"
#include "platform/controls/NavigationItem.h"
#include "platform/controls/Toolbar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "tests/platform/graphics/ReferenceImage.h"

#include <gtest/gtest.h>

using Item = ui::BarButtonItem;

namespace {

// PELMO_SOURCE_DIR must be defined at build time as the source root; references are looked up from
// there.
const std::string kReferences = std::string(PELMO_SOURCE_DIR) + "/tests/platform/controls/reference/";

class BarsLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting the compositor scale to 1 makes each point one pixel, so the rendered image has
        // the reference's size.
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Compositor::shared().setScale(1);
    }
    void TearDown() override { ui::Application::shared().reset(); }

    // The bars one under another on white.
    std::shared_ptr<gfx::Image> render(const std::vector<std::shared_ptr<ui::View>>& bars) {
        // The sheet is 44 points tall per bar. Each bar's frame is reset to y = 0, 44, 88 and so
        // on, whatever frame it was created with.
        auto sheet = ui::View::create({0, 0, 320, 44.0 * bars.size()});
        sheet->setBackgroundColor(gfx::Color::white());
        double y = 0;
        for (const auto& bar : bars) {
            bar->setFrame({0, y, 320, 44});
            sheet->addSubview(bar);
            y += 44;
        }
        return ui::Compositor::shared().renderView(*sheet);
    }
};

// Builds a bar with a single item carrying the title and, when asked, a system Done button on the
// left.
std::shared_ptr<ui::NavigationBar> navigationBar(std::string title, bool withDone) {
    auto bar = ui::NavigationBar::create({0, 0, 320, 44});
    auto item = ui::NavigationItem::create(std::move(title));
    if (withDone)
        item->setLeftBarButtonItem(Item::createSystem(Item::SystemItem::Done));
    bar->setItems({item});
    return bar;
}

} // namespace

// Default, tinted and black navigation bars: the glossy gradient, the bottom hairline, the bold
// title with its shadow and the blue Done button.
TEST_F(BarsLookTest, NavigationBars) {
    // The long title checks how a title that is too wide is drawn; the tint and the black style
    // check the other two gradients.
    auto plain = navigationBar("Pelmo Sounds", true);
    auto tinted = navigationBar("A rather long page title that does not fit", true);
    tinted->setTintColor(gfx::Color::rgba(0.6, 0.1, 0.1));
    auto black = navigationBar("Black", false);
    black->setBarStyle(ui::BarStyle::Black);
    auto image = render({plain, tinted, black});
    gfx::testing_support::expectMatchesReferenceFile(*image, kReferences + "navigation-bars.png");
}

// A browser's toolbar (back pressed, forward disabled, refresh, action) and a black one with Stop
// and a Done button.
TEST_F(BarsLookTest, Toolbars) {
    auto flex = Item::createSystem(Item::SystemItem::FlexibleSpace);
    auto back = Item::createImage(bars_test::arrowImage(true), Item::Style::Plain);
    // The forward arrow is disabled so the reference shows the dimmed state.
    auto forward = Item::createImage(bars_test::arrowImage(false), Item::Style::Plain);
    forward->setEnabled(false);
    auto browser = ui::Toolbar::create({0, 0, 320, 44});
    // One flexible-space item is reused in three slots; each slot spreads the buttons across the
    // bar.
    browser->setItems({back, flex, forward, flex, Item::createSystem(Item::SystemItem::Refresh), flex,
                       Item::createSystem(Item::SystemItem::Action)});
    // Item view 0 is the back button's. Highlighting it draws the pressed state without a touch.
    browser->itemViews()[0]->setHighlighted(true);
    auto black = ui::Toolbar::create({0, 0, 320, 44});
    black->setBarStyle(ui::BarStyle::Black);
    black->setItems(
        {Item::createSystem(Item::SystemItem::Stop), flex, Item::createSystem(Item::SystemItem::Done)});
    auto image = render({browser, black});
    gfx::testing_support::expectMatchesReferenceFile(*image, kReferences + "toolbars.png");
}
