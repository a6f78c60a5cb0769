/*
 * Tests PennantFlexAdContainerView on its own: the initial touch ignore period, the edges of the
 * touchable area, the touched highlight, the appearance calls sent to its subview tree at the
 * first drawing, and when its own animation starts. The fixture sets up a 320 × 48 container with
 * touchable area {10, 10, 100, 30} and a ClickCatcher as controller, puts it in a key window, and
 * runs the main loop on a manual clock.
 */
#include "ads/render/PennantFlexAdContainerView.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/animation/Transaction.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/ads/render/FlexTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A tree member that notes when it is told it appeared, and whether a transaction was open.
class AppearanceProbe : public ui::View, public PennantFlexAdViewProtocol {
public:
    // The log is held by reference and belongs to the test, so it must outlive the probe.
    AppearanceProbe(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    // No history, so the probe adds nothing to a click report.
    std::optional<core::Value> userInteractionHistory() const override { return std::nullopt; }
    void viewDidAppear() override {
        m_log.push_back(m_name + (anim::Transaction::isActive() ? " in transaction" : " alone"));
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class FlexContainer : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(5000);
        container->setTouchableArea({10, 10, 100, 30});
        container->setController(catcher);
        window->addSubview(container);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }
    void draw() { ui::Compositor::shared().renderView(*container); }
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

} // namespace

// The ignore period is counted from the first drawing. At 1 s the touch is still ignored, with no
// highlight, no click and no history. At 3 s it counts, stamped 3.000000.
TEST_F(FlexContainer, TouchesInTheIgnorePeriodDoNothing) {
    container->setInitialTouchIgnoreDuration(2);
    tap({50, 20}); // before the first drawing nothing counts
    draw();
    core::RunLoop::main().advance(1);
    app.touchDown({50, 20});
    EXPECT_FALSE(container->touched());
    app.touchUp({50, 20});
    EXPECT_TRUE(catcher->clicks.empty());
    EXPECT_FALSE(container->userInteractionHistory());

    core::RunLoop::main().advance(2);
    app.touchDown({50, 20});
    EXPECT_TRUE(container->touched());
    app.touchUp({50, 20});
    EXPECT_FALSE(container->touched());
    ASSERT_EQ(catcher->clicks.size(), 1u);
    EXPECT_EQ(catcher->clicks[0],
              R"({"interactions":{"container":{"touches":["0,50,20,3.000000","1,50,20,3.000000"]}}})");
}

// The area {10, 10, 100, 30} spans x from 10 up to 110 and y from 10 up to 40. So (10, 10) and
// (109.6, 39.6) count, while x = 110 and y = 40 do not.
TEST_F(FlexContainer, TouchableAreaTakesLeftAndTopEdgesButNotRightAndBottom) {
    draw();
    core::RunLoop::main().advance(0.5);
    const struct {
        gfx::Point point;
        bool counts;
    } cases[] = {
        {{10, 10}, true},  {{109.6, 39.6}, true}, {{110, 20}, false},
        {{50, 40}, false}, {{9.9, 20}, false},    {{50, 9.9}, false},
    };
    for (const auto& c : cases) {
        catcher->clicks.clear();
        tap(c.point);
        EXPECT_EQ(catcher->clicks.size(), c.counts ? 1u : 0u) << c.point.x << "," << c.point.y;
    }
}

// Moving out of the area clears the highlight and moving back restores it. Lifting outside gives
// no click.
TEST_F(FlexContainer, ATouchThatLeavesTheAreaClearsTheHighlightAndDoesNotClick) {
    draw();
    core::RunLoop::main().advance(0.5);
    app.touchDown({50, 20});
    EXPECT_TRUE(container->touched());
    app.touchMove({200, 20});
    EXPECT_FALSE(container->touched());
    app.touchMove({60, 20});
    EXPECT_TRUE(container->touched());
    app.touchUp({200, 20});
    EXPECT_FALSE(container->touched());
    EXPECT_TRUE(catcher->clicks.empty());
}

// Two renders, but each probe is told only once, in pre-order: a, then its child a1, then b. With
// setUseCATransaction(true) the calls come inside an open transaction, which is closed again by
// the end.
TEST_F(FlexContainer, FirstDrawingTellsTheTreeInPreOrderOnceAndInOneTransactionWhenAsked) {
    for (bool useTransaction : {true, false}) {
        std::vector<std::string> log;
        auto flex = std::make_shared<PennantFlexAdContainerView>(gfx::Rect(0, 0, 320, 48));
        flex->setUseCATransaction(useTransaction);
        auto a = std::make_shared<AppearanceProbe>("a", log);
        auto a1 = std::make_shared<AppearanceProbe>("a1", log);
        auto b = std::make_shared<AppearanceProbe>("b", log);
        a->addSubview(a1);
        flex->addSubview(a);
        flex->addSubview(b);
        ui::Compositor::shared().renderView(*flex);
        ui::Compositor::shared().renderView(*flex);
        const std::string how = useTransaction ? " in transaction" : " alone";
        EXPECT_EQ(log, (std::vector<std::string>{"a" + how, "a1" + how, "b" + how}));
        EXPECT_FALSE(anim::Transaction::isActive());
    }
}

// The animation is set five seconds before the drawing, yet it is half done 0.5 s after the
// drawing, so its clock starts at the first drawing.
TEST_F(FlexContainer, ContainerAnimationStartsAtTheFirstDrawing) {
    auto fade = anim::BasicAnimation::create("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setDuration(1);
    container->setAnimation(fade);
    core::RunLoop::main().advance(5);
    draw();
    core::RunLoop::main().advance(0.5);
    EXPECT_NEAR(container->layer().presentation().opacity, 0.5, 0.01);
}
