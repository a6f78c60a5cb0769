// Rendered banners compared with reference pictures. To make new references after a deliberate
// change of the drawing, run with PELMO_UPDATE_REFERENCES=1 and look at the pictures.
#include "ads/core/PennantAd.h"
#include "ads/core/PennantController.h"
#include "ads/core/PennantViewInternal.h"
#include "ads/render/PennantOldSchoolSingleAdView.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "tests/ads/render/BannerTestSupport.h"
#include "tests/ads/render/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using banner_test::expectMatchesReference;

// Each test gets a fresh scripted network and counting host; renderFirstAd requests a banner,
// waits until the host has counted a success or a failure, then renders the first subview tagged
// 1.
class TextBannerRender : public ::testing::Test {
protected:
    // Runs before every test, so the clock is set before any banner is requested or waited on.
    void SetUp() override { core::RunLoop::main().useRealClock(); }
    // Returns null when the banner has no subview tagged 1, which each test turns into a failed
    // ASSERT_TRUE rather than a crash on the picture.
    std::shared_ptr<gfx::Image> renderFirstAd() {
        banner = network.requestBanner(host);
        // Either outcome ends the wait, so a failed load still reaches the subview search.
        // EXPECT_TRUE only records a timeout and goes on.
        EXPECT_TRUE(banner_test::runUntil([&] { return host->received + host->failed > 0; }));
        for (auto& v : banner->subviews())
            if (v->tag() == 1)
                return ui::Compositor::shared().renderView(*v);
        return nullptr;
    }
    banner_test::ScriptedNetwork network;
    std::shared_ptr<banner_test::CountingHost> host = std::make_shared<banner_test::CountingHost>();
    // Kept as a field rather than a local so a test can render the whole banner again after
    // renderFirstAd returns.
    std::shared_ptr<PennantView> banner;
};

} // namespace

TEST_F(TextBannerRender, ShortTextGetsTheLabelUnderIt) {
    network.queueTextAd("Pelmo Pro: every sound, no ads");
    auto picture = renderFirstAd();
    ASSERT_TRUE(picture);
    expectMatchesReference(*picture, "text-with-label");
}

TEST_F(TextBannerRender, TallTextGoesWithoutTheLabel) {
    network.queueTextAd("Three lines of words are far too tall for the small label to fit under them all");
    auto picture = renderFirstAd();
    ASSERT_TRUE(picture);
    expectMatchesReference(*picture, "text-without-label");
}

// The reference covers the picture. The second render and the drained run loop check that drawing
// twice still yields exactly one pixel request.
TEST_F(TextBannerRender, ImageBannerIsThePictureAndFiresItsPixelOnce) {
    network.queueImageBanner();
    auto picture = renderFirstAd();
    ASSERT_TRUE(picture);
    expectMatchesReference(*picture, "image-banner");
    ui::Compositor::shared().renderView(*banner);  // drawn again
    // Drains the main run loop so any request started by either render is counted before the check
    // below.
    ASSERT_TRUE(core::RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(network.pixelRequests(), 1u);
}

// Works without the fixture. A 38×38 photo grows to 39×39 with its bevel. In a 320×44 frame it is
// centred vertically, (44 − 39) / 2 = 2.5, at x = 6.
TEST(BevelledImage, RoundedCornersAndTwoToneBevel) {
    auto photo = gfx::Image::render({38, 38}, 1, [](gfx::Context& c) {
        c.setFillColor(gfx::Color::rgba(0.9, 0.4, 0.1));
        c.fillRect({0, 0, 38, 38});
    });
    EXPECT_EQ(PennantOldSchoolSingleAdView::sizeWithBevelsAndRoundedCornersForImage(*photo), gfx::Size(39, 39));
    EXPECT_EQ(PennantOldSchoolSingleAdView::rectForTileImage(*photo, {0, 0, 320, 44}), gfx::Rect(6, 2.5, 39, 39));
    // The photo is drawn at (4, 4) on a white 48×48 canvas at scale 2, so one sample can be tested
    // against the background and one against the photo's 0.4 green.
    auto picture = gfx::Image::render({48, 48}, 2, [&](gfx::Context& c) {
        c.setFillColor(gfx::Color::white());
        c.fillRect({0, 0, 48, 48});
        PennantOldSchoolSingleAdView::drawImageWithBevelsAndRoundedCorners(c, *photo, {4, 4}, 6.5);
    });
    // The corner outside the rounding stays white; the middle is the photo.
    EXPECT_EQ(picture->pixelAt(9, 9), gfx::Color::white());
    EXPECT_NEAR(picture->pixelAt(48, 48).g, 0.4, 0.02);
    expectMatchesReference(*picture, "bevel");
}
