/*
 * Tests the ad search bar, which holds an inner system search bar and, when given a tile image, an
 * image view drawn beneath it. With a tile, the inner bar is pushed right of the tile and keeps
 * the settings it was given; without one, it fills the frame. The static helper builds the picture
 * under the tile by stretching the bar's leftmost pixel column across the frame and drawing the
 * tile over it. Colours are compared with a small tolerance.
 */
#include "ads/click/PennantSearchBar.h"

#include "platform/controls/ImageView.h"
#include "platform/controls/SearchBar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"

#include <gtest/gtest.h>

namespace {

// Renders at scale 1, so pixel coordinates equal points.
std::shared_ptr<gfx::Image> solid(gfx::Size size, gfx::Color color) {
    return gfx::Image::render(size, 1, [&](gfx::Context& context) {
        context.setFillColor(color);
        context.fillRect({0, 0, size.width, size.height});
    });
}

// Each channel may differ by less than 0.02, since rendering and stretching can shift colours
// slightly.
bool near(gfx::Color a, gfx::Color b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02 &&
           std::abs(a.a - b.a) < 0.02;
}

class PennantSearchBarTest : public ::testing::Test {
protected:
    void SetUp() override { core::RunLoop::main().useManualClock(1000); }
    void TearDown() override { core::RunLoop::main().cancelAllTimers(); }
};

} // namespace

TEST_F(PennantSearchBarTest, TheInnerBarFillsTheWidthRightOfTheTile) {
    const gfx::Color tint = gfx::Color::rgba(0.8, 0.2, 0.1);
    // A tile 33 points wide: 6 + 33 + 1 ends at 40.
    auto bar = PennantSearchBar::create({0, 0, 320, 48}, solid({33, 30}, gfx::Color::green()), tint);
    ASSERT_TRUE(bar->tileImageView());
    // The inner bar starts at 40, so it is 320 - 40 = 280 wide, while the tile's view spans the
    // whole frame.
    EXPECT_EQ(bar->searchBar()->frame(), gfx::Rect(40, 0, 280, 48));
    EXPECT_EQ(bar->tileImageView()->frame(), gfx::Rect(0, 0, 320, 48));
    // The inner bar lies above the tile's picture.
    EXPECT_EQ(bar->subviews().back(), bar->searchBar());
    const auto& inner = *bar->searchBar();
    EXPECT_EQ(inner.tintColor(), tint);
    EXPECT_EQ(inner.autoresizingMask(), ui::View::FlexibleWidth);
    EXPECT_EQ(inner.autocorrectionType(), ui::TextAutocorrectionType::No);
    EXPECT_EQ(inner.autocapitalizationType(), ui::TextAutocapitalizationType::None);
    EXPECT_TRUE(inner.showsCancelButton());

    // Without a tile there is no image view, and the inner bar takes the whole frame.
    auto plain = PennantSearchBar::create({0, 0, 320, 48}, nullptr, tint);
    EXPECT_EQ(plain->tileImageView(), nullptr);
    EXPECT_EQ(plain->searchBar()->frame(), gfx::Rect(0, 0, 320, 48));

    // The properties are the inner bar's.
    bar->setText("pizza");
    bar->setPlaceholder("Search");
    EXPECT_EQ(inner.text(), "pizza");
    EXPECT_EQ(inner.placeholder(), "Search");
    bar->setShowsCancelButton(false);
    EXPECT_FALSE(inner.showsCancelButton());
}

TEST_F(PennantSearchBarTest, TheTilePictureStretchesTheBarsLeftColumnUnderTheTile) {
    auto inner = ui::SearchBar::create({0, 0, 200, 48});
    inner->setTintColor(gfx::Color::rgba(0.2, 0.4, 0.9));
    // The bare bar is rendered as the reference for its leftmost column.
    auto barPicture = ui::Compositor::shared().renderView(*inner);
    ASSERT_TRUE(barPicture);

    auto view =
        PennantSearchBar::tileImageViewWithFrame({0, 0, 320, 48}, solid({20, 20}, gfx::Color::red()), *inner);
    ASSERT_TRUE(view && view->image());
    EXPECT_EQ(view->frame(), gfx::Rect(0, 0, 320, 48));
    const auto& picture = *view->image();
    EXPECT_EQ(picture.size(), gfx::Size(320, 48));
    // Every column is the bar's leftmost one, far beyond the bar's own width too.
    for (int y : {0, 10, 24, 47}) {
        SCOPED_TRACE(y);
        // x 100 lies right of the tile, and x 300 also lies beyond the inner bar's 200-point
        // width.
        EXPECT_TRUE(near(picture.pixelAt(300, y), barPicture->pixelAt(0, y)));
        EXPECT_TRUE(near(picture.pixelAt(100, y), barPicture->pixelAt(0, y)));
    }
    // The tile sits at x 6, centred: (6, 13.5, 21, 21).
    EXPECT_TRUE(near(picture.pixelAt(16, 24), gfx::Color::red()));
    EXPECT_FALSE(near(picture.pixelAt(3, 24), gfx::Color::red()));
}
