#include "AnimationTestSupport.h"

#include "platform/animation/AnimationGroup.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"

#include <cmath>
#include <numbers>

using namespace anim;
using animtest::ManualClockTest;
using animtest::RecordingDelegate;

namespace {

constexpr double pi = std::numbers::pi;

std::shared_ptr<BasicAnimation> basic(const std::string& keyPath, std::optional<AnimationValue> from,
                                      std::optional<AnimationValue> to, double duration = 1) {
    auto a = BasicAnimation::create(keyPath);
    a->setFromValue(std::move(from));
    a->setToValue(std::move(to));
    a->setDuration(duration);
    return a;
}

double number(const std::optional<AnimationValue>& v) {
    return std::get<double>(v.value());
}

// The layer's scale along x, read from its presentation transform.
double scaleX(const LayerState& s) {
    return std::hypot(s.transform.m11(), s.transform.m12());
}

class LayerAnimation : public ManualClockTest {
protected:
    std::shared_ptr<Layer> layer = Layer::create();
    double t0 = 0;

    void SetUp() override {
        ManualClockTest::SetUp();
        layer->setPosition({10, 20});
        layer->setBounds({0, 0, 100, 50});
        t0 = now();
    }
};

} // namespace

TEST_F(LayerAnimation, BasicAnimationForms) {
    struct Case {
        const char* name;
        std::optional<AnimationValue> from, to, by;
        Point atQuarter;
    };
    // The model position is (10, 20).
    const Case cases[] = {
        {"from and to", Point{0, 0}, Point{100, 100}, std::nullopt, {25, 25}},
        {"to alone starts at the model", std::nullopt, Point{50, 60}, std::nullopt, {20, 30}},
        {"from alone ends at the model", Point{50, 60}, std::nullopt, std::nullopt, {40, 50}},
        {"by alone moves from the model", std::nullopt, std::nullopt, Point{40, 40}, {20, 30}},
        {"from and by", Point{0, 0}, std::nullopt, Point{40, 80}, {10, 20}},
        {"by and to", std::nullopt, Point{40, 80}, Point{40, 80}, {10, 20}},
    };
    for (const auto& c : cases) {
        auto a = basic("position", c.from, c.to);
        a->setByValue(c.by);
        layer->addAnimation(a, "move");
        EXPECT_EQ(layer->presentation(t0 + 0.25).position, c.atQuarter) << c.name;
        layer->removeAnimation("move");
    }
    // Neither end given, or values the property does not take: nothing shows.
    layer->addAnimation(basic("position", std::nullopt, std::nullopt), "none");
    layer->addAnimation(basic("position", 1.0, 2.0), "wrong kind");
    layer->addAnimation(basic("no.such.path", 1.0, 2.0), "unknown path");
    EXPECT_EQ(layer->presentation(t0 + 0.5), layer->model());
}

TEST_F(LayerAnimation, KeyPathsReachEachProperty) {
    struct Case {
        const char* keyPath;
        AnimationValue from, to;
        std::function<bool(const LayerState&)> halfWay;
    };
    const Case cases[] = {
        {"position.x", 0.0, 100.0,
         [](const LayerState& s) {
             return s.position == Point{50, 20};
         }},
        {"position.y", 0.0, 100.0,
         [](const LayerState& s) {
             return s.position == Point{10, 50};
         }},
        {"bounds", Rect{0, 0, 0, 0}, Rect{10, 10, 200, 100},
         [](const LayerState& s) {
             return s.bounds == Rect{5, 5, 100, 50};
         }},
        {"bounds.size", Size{0, 0}, Size{20, 40},
         [](const LayerState& s) {
             return s.bounds == Rect{0, 0, 10, 20};
         }},
        {"anchorPoint", Point{0, 0}, Point{1, 1},
         [](const LayerState& s) {
             return s.anchorPoint == Point{0.5, 0.5};
         }},
        {"opacity", 1.0, 0.0, [](const LayerState& s) { return s.opacity == 0.5; }},
        {"backgroundColor", Color{1, 0, 0, 1}, Color{0, 0, 1, 0},
         [](const LayerState& s) {
             return s.backgroundColor == Color{0.5, 0, 0.5, 0.5};
         }},
        {"hidden", 0.0, 1.0, [](const LayerState& s) { return s.hidden; }},
        {"zPosition", 0.0, 8.0, [](const LayerState& s) { return s.zPosition == 4; }},
        {"transform.translation", Size{0, 0}, Size{10, 20},
         [](const LayerState& s) { return s.transform.m41() == 5 && s.transform.m42() == 10; }},
        {"transform.scale", 1.0, 3.0, [](const LayerState& s) { return std::fabs(scaleX(s) - 2) < 1e-12; }},
    };
    for (const auto& c : cases) {
        layer->addAnimation(basic(c.keyPath, c.from, c.to), "k");
        EXPECT_TRUE(c.halfWay(layer->presentation(t0 + 0.5))) << c.keyPath;
        layer->removeAnimation("k");
    }
    EXPECT_EQ(number(layer->presentationValue("position.x", t0)), 10);
}

// Numbers on a rotation sub-path turn the whole way round, which blending matrices could not.
TEST_F(LayerAnimation, RotationByNumbersTurnsAFullCircle) {
    layer->addAnimation(basic("transform.rotation.z", 0.0, 2 * pi), "spin");
    const Point corner{1, 0};
    const Point expected[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const auto p = layer->presentation(t0 + quarter * 0.25).transform.apply(corner);
        EXPECT_NEAR(p.x, expected[quarter].x, 1e-12) << quarter;
        EXPECT_NEAR(p.y, expected[quarter].y, 1e-12) << quarter;
    }
    EXPECT_NEAR(number(layer->presentationValue("transform.rotation.z", t0 + 0.125)), pi / 4, 1e-12);
    EXPECT_NEAR(number(layer->presentationValue("transform.rotation", t0 + 0.125)), pi / 4, 1e-12);
}

// Sub-paths act on top of the model transform: scaled first, then the model's translation.
TEST_F(LayerAnimation, TransformSubPathsComposeWithTheModelTransform) {
    layer->setTransform(Transform3D::makeTranslation(10, 0, 0));
    layer->addAnimation(basic("transform.scale", 1.0, 3.0), "grow");
    layer->addAnimation(basic("transform.translation.y", 0.0, 8.0), "drop");
    const auto half = layer->presentation(t0 + 0.5).transform;
    EXPECT_EQ(half.apply({1, 1}), (Point{12, 6})); // (1,1)·2 + (0,4) + (10,0)
    // A later animation on the same sub-path overrides an earlier one rather than adding to it.
    layer->addAnimation(basic("transform.scale", 1.0, 5.0), "grow more");
    EXPECT_EQ(layer->presentation(t0 + 0.5).transform.apply({1, 1}), (Point{13, 7}));
}

// The click pulse: key times 0, 0.4, 1 over 0.5 s, held shrunk by a forwards fill.
TEST_F(LayerAnimation, KeyframesWithKeyTimesHoldTheirEnd) {
    auto pulse = KeyframeAnimation::create("transform");
    pulse->setValues({Transform3D::identity(), Transform3D::makeScale(1.4, 1.4, 1),
                      Transform3D::makeScale(0.001, 0.001, 1)});
    pulse->setKeyTimes({0, 0.4, 1});
    pulse->setDuration(0.5);
    pulse->setRemovedOnCompletion(false);
    pulse->setFillMode(FillMode::Forwards);
    layer->addAnimation(pulse, "PennantPulseAnimation");

    const std::pair<double, double> samples[] = {{0, 1},         {0.1, 1.2},   {0.2, 1.4},
                                                 {0.35, 0.7005}, {0.5, 0.001}, {5, 0.001}};
    for (auto [time, scale] : samples)
        EXPECT_NEAR(scaleX(layer->presentation(t0 + time)), scale, 1e-9) << time;

    advance(1);
    ASSERT_EQ(layer->animationKeys(), std::vector<std::string>{"PennantPulseAnimation"});
    EXPECT_NEAR(scaleX(layer->presentation()), 0.001, 1e-9);
    layer->removeAnimation("PennantPulseAnimation");
    EXPECT_TRUE(layer->presentation().transform.isIdentity());
}

TEST_F(LayerAnimation, KeyframeModes) {
    auto a = KeyframeAnimation::create("opacity");
    a->setValues({0.0, 1.0, 0.0});
    a->setTimingFunctions({TimingFunction::easeIn()}); // the second segment stays linear
    EXPECT_NEAR(number(a->valueAt(0.25)), 0.315356813, 1e-8);
    EXPECT_NEAR(number(a->valueAt(0.75)), 0.5, 1e-12);
    EXPECT_EQ(number(a->valueAt(-1)), 0.0);
    EXPECT_EQ(number(a->valueAt(2)), 0.0);

    // Key times that do not fit the values are ignored: even spacing.
    a->setKeyTimes({0, 0.9});
    a->setTimingFunctions({});
    EXPECT_NEAR(number(a->valueAt(0.25)), 0.5, 1e-12);

    a->setCalculationMode(KeyframeAnimation::CalculationMode::Discrete);
    a->setValues({1.0, 2.0, 3.0});
    a->setKeyTimes({});
    const std::pair<double, double> evenly[] = {{0, 1}, {0.33, 1}, {0.34, 2}, {0.67, 3}, {1, 3}};
    for (auto [p, v] : evenly)
        EXPECT_EQ(number(a->valueAt(p)), v) << p;
    a->setKeyTimes({0, 0.5, 0.9});
    EXPECT_EQ(number(a->valueAt(0.6)), 2.0);
    EXPECT_EQ(number(a->valueAt(0.9)), 3.0);

    // Paced: (0,0) → (10,0) → (10,30) is 40 long, so half way is 20 along it.
    auto paced = KeyframeAnimation::create("position");
    paced->setCalculationMode(KeyframeAnimation::CalculationMode::Paced);
    paced->setValues({Point{0, 0}, Point{10, 0}, Point{10, 30}});
    EXPECT_EQ(std::get<Point>(*paced->valueAt(0.5)), (Point{10, 10}));

    EXPECT_FALSE(KeyframeAnimation::create("opacity")->valueAt(0.5));
}

// The group from the flex markup's own example: A {d 1, rc 2} and B {bt 1, d 0.5, s 2} in a group
// of duration 2. Children run on the group's clock: B begins 1 s into the group and, at speed 2,
// runs its 0.5 s in 0.25 s of group time.
TEST_F(LayerAnimation, GroupChildrenRunOnTheGroupClock) {
    auto makeGroup = [](FillMode childFill, FillMode groupFill) {
        auto a = basic("position.x", 0.0, 100.0, 1);
        a->setRepeatCount(2);
        auto b = basic("opacity", 1.0, 0.0, 0.5);
        b->setBeginTime(1);
        b->setSpeed(2);
        a->setFillMode(childFill);
        b->setFillMode(childFill);
        auto group = AnimationGroup::create({a, b});
        group->setDuration(2);
        group->setFillMode(groupFill);
        return group;
    };
    auto delegate = std::make_shared<RecordingDelegate>();
    auto group = makeGroup(FillMode::Removed, FillMode::Removed);
    group->setDelegate(delegate);
    layer->addAnimation(group, "g");
    auto at = [&](double t) { return layer->presentation(t0 + t); };
    EXPECT_EQ(at(0.5).position.x, 50);
    EXPECT_EQ(at(0.5).opacity, 1);             // B not begun, fill removed: the model value
    EXPECT_NEAR(at(1.1).position.x, 10, 1e-9); // A's second run
    EXPECT_NEAR(at(1.1).opacity, 0.6, 1e-9);
    EXPECT_EQ(at(1.5).opacity, 1); // B ended at 1.25
    EXPECT_NEAR(at(1.9).position.x, 90, 1e-9);
    EXPECT_EQ(at(2.5), layer->model());

    // The group reports once, at its own end.
    advance(1.9);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"start"});
    advance(0.2);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "stop:finished"}));
    EXPECT_TRUE(layer->animationKeys().empty());

    // With forwards fills B holds its end inside the group, and the group holds everything.
    t0 = now();
    auto held = makeGroup(FillMode::Forwards, FillMode::Forwards);
    held->setRemovedOnCompletion(false);
    layer->addAnimation(held, "held");
    EXPECT_EQ(at(1.5).opacity, 0);
    EXPECT_EQ(at(5).position.x, 100);
    EXPECT_EQ(at(5).opacity, 0);

    // A child running past the group's duration is cut there.
    t0 = now();
    auto longChild = basic("position.y", 0.0, 100.0, 4);
    auto cut = AnimationGroup::create({longChild});
    cut->setDuration(1);
    cut->setFillMode(FillMode::Forwards);
    layer->addAnimation(cut, "cut");
    EXPECT_EQ(at(0.5).position.y, 12.5);
    EXPECT_EQ(at(3).position.y, 25);
}

TEST_F(LayerAnimation, LayerKeepsItsOwnCopy) {
    auto a = basic("opacity", 1.0, 0.0);
    layer->addAnimation(a, "fade");
    auto copy = layer->animationForKey("fade");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, a);
    EXPECT_EQ(a->beginTime(), 0); // the caller's object is untouched
    EXPECT_EQ(copy->beginTime(), t0);
    a->setToValue(1.0);
    EXPECT_EQ(layer->presentation(t0 + 0.5).opacity, 0.5);
    EXPECT_FALSE(layer->animationForKey("other"));

    // A group's children are copied too.
    auto child = basic("opacity", 1.0, 0.0);
    auto group = AnimationGroup::create({child});
    layer->addAnimation(group, "group");
    auto groupCopy = std::dynamic_pointer_cast<AnimationGroup>(layer->animationForKey("group"));
    ASSERT_TRUE(groupCopy);
    EXPECT_NE(groupCopy->animations().at(0), child);

    // A group cannot be made to hold itself, directly or through another group.
    auto outer = AnimationGroup::create({group});
    group->setAnimations({child, group, outer, nullptr});
    EXPECT_EQ(group->animations(), std::vector<std::shared_ptr<Animation>>{child});
}

TEST_F(LayerAnimation, BeginTimeInTheFutureWaits) {
    auto a = basic("opacity", 0.0, 1.0);
    a->setBeginTime(t0 + 1);
    a->setFillMode(FillMode::Backwards);
    layer->addAnimation(a);
    EXPECT_EQ(layer->presentation(t0 + 0.5).opacity, 0);
    EXPECT_EQ(layer->presentation(t0 + 1.5).opacity, 0.5);
    EXPECT_TRUE(layer->animationKeys().empty()); // added without a key
    EXPECT_TRUE(layer->hasAnimations());
    layer->removeAllAnimations();
    EXPECT_FALSE(layer->hasAnimations());
}

TEST(LayerTree, SublayersAndFrame) {
    auto root = Layer::create(), a = Layer::create(), b = Layer::create();
    root->addSublayer(a);
    root->insertSublayer(b, 0);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{b, a}));
    EXPECT_EQ(a->superlayer(), root);
    a->addSublayer(root); // a cycle: ignored
    a->addSublayer(a);
    EXPECT_TRUE(a->sublayers().empty());
    a->addSublayer(b); // moves it
    EXPECT_EQ(root->sublayers(), std::vector<std::shared_ptr<Layer>>{a});
    EXPECT_EQ(b->superlayer(), a);
    b->removeFromSuperlayer();
    EXPECT_FALSE(b->superlayer());

    a->setFrame({10, 20, 100, 50});
    EXPECT_EQ(a->position(), (Point{60, 45}));
    EXPECT_EQ(a->bounds(), (Rect{0, 0, 100, 50}));
    a->setAnchorPoint({0, 0});
    EXPECT_EQ(a->frame(), (Rect{60, 45, 100, 50}));

    // The transform turns the layer about its anchor point: a half turn about the centre of
    // bounds (0, 0, 100, 50) placed at (60, 45) maps the top-left corner to the bottom-right.
    LayerState s;
    s.bounds = {0, 0, 100, 50};
    s.position = {60, 45};
    s.transform = Transform3D::makeRotation(std::numbers::pi, 0, 0, 1);
    const Point corner = s.transformToSuperlayer().apply({0, 0});
    EXPECT_NEAR(corner.x, 110, 1e-9);
    EXPECT_NEAR(corner.y, 70, 1e-9);
    s.transform = Transform3D();
    s.bounds.x = 20; // scrolled content: bounds origin maps to the frame's corner
    EXPECT_EQ(s.transformToSuperlayer().apply({20, 0}), (Point{10, 20}));
}
