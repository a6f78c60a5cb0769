/*
 * Tests the flex element views inside a container: which touches each records, how the container's
 * click report merges tagged histories, that elements record even while the container ignores a
 * touch, and the pixels drawn by the gradient and bevelled image views checked against reference
 * images. The fixture makes the whole container touchable and uses a ClickCatcher as controller.
 * add() tags each element, links it to the container and adds it as a subview.
 */
#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantGradientView.h"
#include "ads/render/PennantImageView.h"
#include "ads/render/PennantLabelView.h"
#include "ads/render/PennantPlainView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/ads/render/FlexTestSupport.h"
#include "tests/ads/render/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

class FlexElements : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(7000);
        container->setTouchableArea(container->bounds());
        container->setController(catcher);
        window->addSubview(container);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    // The tag may be absent; an untagged element's touches go only to the container's own record.
    template <typename V> std::shared_ptr<V> add(std::shared_ptr<V> view, std::optional<std::string> tag) {
        view->setUiTag(std::move(tag));
        view->setContainerView(container);
        container->addSubview(view);
        return view;
    }
    void tap(gfx::Point p) {
        app.touchDown(p);
        app.touchUp(p);
    }

    ui::Application& app = ui::Application::shared();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<PennantFlexAdContainerView> container =
        std::make_shared<PennantFlexAdContainerView>(gfx::Rect(0, 0, 320, 48));
    std::shared_ptr<flex_test::ClickCatcher> catcher = std::make_shared<flex_test::ClickCatcher>();
};

// A 60 × 40 image at scale 1, filled with a single colour.
std::shared_ptr<gfx::Image> solid(gfx::Color color) {
    return gfx::Image::render({60, 40}, 1, [&](gfx::Context& c) {
        c.setFillColor(color);
        c.fillRect({0, 0, 60, 40});
    });
}

} // namespace

TEST_F(FlexElements, ReportHoldsTaggedHistoriesAndTheLaterOfTwoAlikeTags) {
    auto tagged = add(std::make_shared<PennantLabelView>(gfx::Rect(0, 0, 50, 48)), "title");
    auto untagged = add(std::make_shared<PennantLabelView>(gfx::Rect(50, 0, 50, 48)), std::nullopt);
    auto first = add(std::make_shared<PennantPlainView>(gfx::Rect(100, 0, 50, 48)), "same");
    auto second =
        add(std::make_shared<PennantImageView>(gfx::Rect(150, 0, 50, 48), solid(gfx::Color::red())), "same");
    auto gradient =
        add(std::make_shared<PennantGradientView>(gfx::Rect(200, 0, 50, 48), gfx::Color::blue(), 0.5f, 0.5f),
            "shade");
    ui::Compositor::shared().renderView(*container);
    core::RunLoop::main().advance(1.25);
    // Report coordinates are whole numbers: (10.4, 20.6) is reported as 10,21.
    tap({10.4, 20.6}); // the tagged label
    core::RunLoop::main().advance(1);
    tap({60, 20});  // the untagged label
    // The plain view and the image view share the tag "same". The report keeps the later one's
    // touch at (10, 5), local to the image at x 150.
    tap({110, 20}); // the first of the two alike
    tap({160, 5});  // the second
    tap({210, 20}); // the gradient: only the container hears it

    ASSERT_EQ(catcher->clicks.size(), 5u);
    EXPECT_EQ(catcher->clicks[0],
              R"({"interactions":{"container":{"touches":["0,10,21,1.250000","1,10,21,1.250000"]},)"
              R"("title":{"touches":["0,10,21,1.250000","1,10,21,1.250000"]}}})");
    // The fifth report still holds the container's record of the earlier untagged touch, so it
    // covers every touch since the first drawing.
    const std::string last = catcher->clicks[4];
    EXPECT_NE(last.find(R"("same":{"touches":["0,10,5,2.250000","1,10,5,2.250000"]})"), std::string::npos)
        << last;
    EXPECT_EQ(last.find("shade"), std::string::npos) << last;
    EXPECT_NE(last.find("0,60,20,2.250000"), std::string::npos) << "the container keeps the untagged touch";
    // The untagged label keeps its own history even though the report has no entry for it. The
    // gradient records none.
    EXPECT_TRUE(untagged->userInteractionHistory());
    EXPECT_TRUE(first->userInteractionHistory());
    EXPECT_FALSE(gradient->userInteractionHistory());
}

// A five-second ignore period, and a tap made before any drawing at time 0: the container does not
// click, but the label records both touches.
TEST_F(FlexElements, ElementsRecordEvenWhenTheContainerIgnoresTheTouch) {
    container->setInitialTouchIgnoreDuration(5);
    auto label = add(std::make_shared<PennantLabelView>(gfx::Rect(0, 0, 50, 48)), "title");
    tap({10, 10}); // before the first drawing: time 0
    EXPECT_TRUE(catcher->clicks.empty());
    ASSERT_TRUE(label->userInteractionHistory());
    EXPECT_EQ(label->userInteractionHistory()->dictionary().find("touches")->array().size(), 2u);
}

TEST_F(FlexElements, GradientFadesFromTheInitialAlphaOverWhiteToItsEndPoint) {
    for (float endPoint : {1.0f, 0.25f}) {
        auto gradient = std::make_shared<PennantGradientView>(gfx::Rect(0, 0, 40, 80), gfx::Color::blue(),
                                                              0.0f, endPoint);
        auto picture = ui::Compositor::shared().renderView(*gradient);
        ASSERT_TRUE(picture);
        // With an initial alpha of 0 the top row is white.
        const gfx::Color top = picture->pixelAt(20, 0);
        EXPECT_GT(top.r, 0.95) << "white at the top";
        // The colour is full blue from the end point down: for 0.25 on an 80-point height, row 80
        // × 0.25 − 1 = 19 is already blue.
        const gfx::Color below = picture->pixelAt(20, static_cast<int>(80 * endPoint) - 1);
        EXPECT_LT(below.r, 0.1) << "full blue from the end point";
        EXPECT_LT(picture->pixelAt(20, 79).r, 0.05);
        banner_test::expectMatchesReference(*picture,
                                            endPoint == 1.0f ? "flex-gradient" : "flex-gradient-quarter");
    }
}

// A 4-wide bevel with radius 10. A meeting point of 0 makes the top right light (green) and the
// bottom left dark (red), and 1 reverses them.
TEST_F(FlexElements, BevelMeetingPointGivesTheWholeCornerToOneColour) {
    for (float meeting : {0.0f, 1.0f}) {
        auto image = std::make_shared<PennantImageView>(gfx::Rect(0, 0, 60, 40), solid(gfx::Color::blue()));
        image->setBeveled(true);
        image->setBevelWidth(4);
        image->setBevelRadius(10);
        image->setBevelCornerMeetingPoint(meeting);
        image->setBevelDarkColor(gfx::Color::red());
        image->setBevelLightColor(gfx::Color::green());
        auto picture = ui::Compositor::shared().renderView(*image);
        ASSERT_TRUE(picture);
        // The middle of each corner arc, on the stroke: (centre) + br * (cos, sin) of 315° and 135°.
        const gfx::Color topRight = picture->pixelAt(56 - 10 + 7, 2 + 10 - 7 + 0);
        const gfx::Color bottomLeft = picture->pixelAt(2 + 10 - 7, 38 - 10 + 7);
        EXPECT_GT(meeting == 0 ? topRight.g : topRight.r, 0.5) << meeting;
        EXPECT_GT(meeting == 0 ? bottomLeft.r : bottomLeft.g, 0.5) << meeting;
        // The bevel leaves the middle of the image its own blue.
        EXPECT_GT(picture->pixelAt(30, 20).b, 0.9) << "the picture inside";
        banner_test::expectMatchesReference(*picture, meeting == 0 ? "flex-bevel-0" : "flex-bevel-1");
    }
}
