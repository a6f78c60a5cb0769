/*
 * Checks the page control: its size for a page count, clamping of the current page, hiding for a
 * single page, how its dots are drawn, and stepping by taps. The fixture places a 320-point-wide
 * control at y 100 in a key window. tap sends a touch down and up at row 118, the middle of the
 * 36-point height, so a test picks a side only by x.
 */
#include "platform/controls/PageControl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/platform/graphics/PixelTesting.h"

#include <gtest/gtest.h>

using gfx::testing_support::colorNear;

namespace {

class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        core::RunLoop::main().useManualClock(1000);
        window->addSubview(dots);
        window->makeKeyAndVisible();
    }
    void TearDown() override { app.reset(); }

    void tap(double x) {
        app.touchDown({x, 118});
        app.touchUp({x, 118});
    }

    ui::Application& app = ui::Application::shared();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    // Five dots, 71 points wide, centred: the first from x 124.5, the third (centre) at 160.
    std::shared_ptr<ui::PageControl> dots = ui::PageControl::create({0, 100, 320, 36});
};

} // namespace

TEST_F(PageControlTest, SizeCurrentPageAndHidingForASinglePage) {
    // Dots are 7 wide with 9-point gaps: 3×7 + 2×9 = 39, and five give 71, starting at 160 − 35.5
    // = 124.5.
    EXPECT_EQ(ui::PageControl::sizeForNumberOfPages(0), gfx::Size(0, 36));
    EXPECT_EQ(ui::PageControl::sizeForNumberOfPages(1), gfx::Size(7, 36));
    EXPECT_EQ(ui::PageControl::sizeForNumberOfPages(3), gfx::Size(39, 36));

    dots->setNumberOfPages(3);
    // Clamped to the last index, 2; below, -1 clamps to 0.
    dots->setCurrentPage(7);
    EXPECT_EQ(dots->currentPage(), 2);
    dots->setCurrentPage(-1);
    EXPECT_EQ(dots->currentPage(), 0);
    dots->setCurrentPage(2);
    // Dropping to two pages pulls page 2 down to the last index, 1.
    dots->setNumberOfPages(2);
    EXPECT_EQ(dots->currentPage(), 1);

    dots->setHidesForSinglePage(true);
    EXPECT_FALSE(dots->isHidden());
    // Hiding follows the count only while hidesForSinglePage is on: one page hides, four show
    // again.
    dots->setNumberOfPages(1);
    EXPECT_TRUE(dots->isHidden());
    dots->setNumberOfPages(4);
    EXPECT_FALSE(dots->isHidden());
    // Hidden by its owner: adding pages does not show it.
    dots->setHidden(true);
    dots->setNumberOfPages(1);
    dots->setNumberOfPages(2);
    EXPECT_TRUE(dots->isHidden());
}

TEST_F(PageControlTest, DrawsTheCurrentDotOpaqueAndTheOthersFaint) {
    // On black the faint dots read as gray 0.3 and gaps as black.
    window->setBackgroundColor(gfx::Color::black());
    dots->setNumberOfPages(5);
    dots->setCurrentPage(1);
    auto picture = ui::Compositor::shared().renderView(*window);
    const int y = 118;
    // Page 1 spans 140.5 to 147.5, centre 144. Page 0 centres at 128, page 4 at 192, and the gap
    // between pages 0 and 1 covers 136.
    EXPECT_TRUE(colorNear(picture->pixelAt(144, y), gfx::Color::white()));         // page 1
    EXPECT_TRUE(colorNear(picture->pixelAt(128, y), gfx::Color::gray(0.3), 0.03)); // page 0
    EXPECT_TRUE(colorNear(picture->pixelAt(192, y), gfx::Color::gray(0.3), 0.03)); // page 4
    EXPECT_TRUE(colorNear(picture->pixelAt(136, y), gfx::Color::black()));         // a gap
    EXPECT_TRUE(colorNear(picture->pixelAt(200, y), gfx::Color::black()));         // past the last dot
    EXPECT_TRUE(colorNear(picture->pixelAt(144, y + 6), gfx::Color::black()));     // below the dots

    // A count from a document may be absurd: only the dots in view are drawn.
    dots->setNumberOfPages(1'000'000'000);
    dots->setCurrentPage(500'000'000);
    picture = ui::Compositor::shared().renderView(*window);
    int faint = 0;
    // The first 16 columns cover a full dot-plus-gap period, so at least one faint dot must fall
    // there.
    for (int x = 0; x < 16; ++x)
        faint += colorNear(picture->pixelAt(x, y), gfx::Color::gray(0.3), 0.03);
    EXPECT_GT(faint, 0);
}

TEST_F(PageControlTest, ATapStepsOnePageTowardsItsSideOnlyWhileEnabled) {
    dots->setNumberOfPages(5);
    dots->setCurrentPage(2);
    int changes = 0;
    dots->addAction(ui::Control::ValueChanged, [&](ui::Control&) { ++changes; });
    // Right of the centre steps forward from 2 to 3. The two left taps then step back to 1: three
    // changes.
    tap(300);
    EXPECT_EQ(dots->currentPage(), 3);
    tap(10);
    tap(10);
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_EQ(changes, 3);
    dots->setCurrentPage(4);
    tap(300); // already on the last page: nothing changes, nothing is sent
    EXPECT_EQ(changes, 3);

    // Disabled, then with user interaction off: neither tap moves the page or sends a change.
    dots->setEnabled(false);
    tap(10);
    dots->setEnabled(true);
    dots->setUserInteractionEnabled(false);
    tap(10);
    EXPECT_EQ(dots->currentPage(), 4);
    EXPECT_EQ(changes, 3);
}
