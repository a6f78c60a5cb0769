#include "AnimationTestSupport.h"

#include "platform/animation/Animator.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/animation/Transaction.h"

using namespace anim;
using animtest::ManualClockTest;
using animtest::RecordingDelegate;

namespace {

std::shared_ptr<BasicAnimation> fade(double duration,
                                     const std::shared_ptr<AnimationDelegate>& delegate = nullptr) {
    auto a = BasicAnimation::create("opacity");
    a->setFromValue(1.0);
    a->setToValue(0.0);
    a->setDuration(duration);
    a->setDelegate(delegate);
    return a;
}

using Events = std::vector<std::string>;

class AnimatorTest : public ManualClockTest {
protected:
    int frames = 0;
    double lastFrame = 0;

    void SetUp() override {
        ManualClockTest::SetUp();
        // Whatever an earlier test left ticking settles first.
        advance(1);
        Animator::shared().setFrameCallback([this](double time) {
            ++frames;
            lastFrame = time;
        });
    }
};

} // namespace

TEST_F(AnimatorTest, DelegateHearsStartAndFinishedStop) {
    auto layer = Layer::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    layer->addAnimation(fade(0.5, delegate), "fade");
    EXPECT_TRUE(delegate->events.empty()); // nothing is said from inside addAnimation
    advance(0.02);
    EXPECT_EQ(delegate->events, Events{"start"});
    advance(0.4);
    EXPECT_EQ(delegate->events, Events{"start"});
    advance(0.1);
    EXPECT_EQ(delegate->events, (Events{"start", "stop:finished"}));
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->presentation().opacity, 1);
}

TEST_F(AnimatorTest, KeptAnimationReportsOnlyOnce) {
    auto layer = Layer::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto a = fade(0.5, delegate);
    a->setRemovedOnCompletion(false);
    a->setFillMode(FillMode::Forwards);
    layer->addAnimation(a, "fade");
    advance(0.6);
    EXPECT_EQ(delegate->events, (Events{"start", "stop:finished"}));
    EXPECT_EQ(layer->animationKeys(), Events{"fade"});
    EXPECT_EQ(layer->presentation().opacity, 0);
    // Removing it later returns the model value without a second stop.
    layer->removeAnimation("fade");
    EXPECT_EQ(layer->presentation().opacity, 1);
    advance(0.1);
    EXPECT_EQ(delegate->events, (Events{"start", "stop:finished"}));
}

TEST_F(AnimatorTest, RemovalAndReplacementStopUnfinished) {
    auto layer = Layer::create();
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    layer->addAnimation(fade(1, first), "fade");
    advance(0.2);
    EXPECT_LT(layer->presentation().opacity, 1);

    // The same key: the old animation is told it stopped unfinished, on the next frame.
    layer->addAnimation(fade(1, second), "fade");
    EXPECT_EQ(first->events, Events{"start"});
    advance(0.02);
    EXPECT_EQ(first->events, (Events{"start", "stop:removed"}));
    EXPECT_EQ(layer->animationKeys(), Events{"fade"});

    // Removal by key: the model value is back at once; the delegate hears on the next frame.
    layer->removeAnimation("fade");
    EXPECT_EQ(layer->presentation().opacity, 1);
    EXPECT_FALSE(layer->animationForKey("fade"));
    advance(2);
    EXPECT_EQ(second->events, (Events{"start", "stop:removed"}));
    EXPECT_EQ(first->events, (Events{"start", "stop:removed"}));

    // A layer that goes away with a running animation still lets its delegate know.
    auto third = std::make_shared<RecordingDelegate>();
    layer->addAnimation(fade(1, third), "fade");
    layer.reset();
    advance(0.1);
    EXPECT_EQ(third->events, Events{"stop:removed"});
}

// Frames come only while something animates: none before, a steady beat during, one to show the
// end, then the timer stops. A model change asks for exactly one frame.
TEST_F(AnimatorTest, TicksOnlyWhileSomethingAnimates) {
    auto layer = Layer::create();
    advance(0.1);
    frames = 0;
    advance(1);
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(Animator::shared().isTicking());

    layer->addAnimation(fade(0.5), "fade");
    EXPECT_TRUE(Animator::shared().isAnimating());
    const double start = now();
    advance(1);
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 32);
    EXPECT_GE(lastFrame, start + 0.5);
    EXPECT_LT(lastFrame, start + 0.55);
    EXPECT_FALSE(Animator::shared().isAnimating());
    EXPECT_FALSE(Animator::shared().isTicking());

    frames = 0;
    layer->setOpacity(0.5);
    advance(1);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(core::RunLoop::main().scheduledTimerCount(), 0u);

    // An animation repeating for ever keeps the clock going.
    auto forever = fade(0.2);
    forever->setRepeatCount(HUGE_VAL);
    layer->addAnimation(forever, "spin");
    frames = 0;
    advance(10);
    EXPECT_GE(frames, 599);
    layer->removeAnimation("spin");
    advance(0.1);
    EXPECT_FALSE(Animator::shared().isTicking());
}

// Delegates may tear things down from inside their callbacks: other animations, other layers,
// even the layer being reported on.
TEST_F(AnimatorTest, DelegateMayRemoveAnimationsAndLayersWhileCalled) {
    auto a = Layer::create();
    auto b = Layer::create();
    auto bDelegate = std::make_shared<RecordingDelegate>();
    auto aDelegate = std::make_shared<RecordingDelegate>();
    aDelegate->onStop = [&](const std::shared_ptr<Animation>&, bool) {
        b->removeAllAnimations();
        b.reset(); // the last reference to b
        a->removeAllAnimations();
        a.reset();
    };
    a->addAnimation(fade(0.3, aDelegate), "short");
    a->addAnimation(fade(0.3), "alsoEnding"); // ends in the same frame, after being dropped
    a->addAnimation(fade(5), "long");
    b->addAnimation(fade(0.3, bDelegate), "same end");
    advance(0.4);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(aDelegate->events, (Events{"start", "stop:finished"}));
    advance(0.1);
    // a is watched first, so b's animation was removed before its own end was seen.
    EXPECT_EQ(bDelegate->events, (Events{"start", "stop:removed"}));
    advance(1);
    EXPECT_FALSE(Animator::shared().isTicking());
}

TEST_F(AnimatorTest, TransactionStartsItsAnimationsTogetherAtCommit) {
    auto a = Layer::create();
    auto b = Layer::create();
    Transaction::begin();
    Transaction::setAnimationDuration(2);
    int completions = 0;
    Transaction::setCompletionBlock([&] { ++completions; });
    a->addAnimation(fade(0), "fade");
    EXPECT_EQ(a->presentation().opacity, 1); // not before the commit
    advance(0.5);
    Transaction::begin();
    b->addAnimation(fade(1), "fade");
    Transaction::commit();
    EXPECT_EQ(a->animationForKey("fade")->beginTime(), 0); // inner commit resolves nothing
    const double commitTime = now();
    Transaction::commit();
    EXPECT_FALSE(Transaction::isActive());

    EXPECT_EQ(a->animationForKey("fade")->beginTime(), commitTime);
    EXPECT_EQ(b->animationForKey("fade")->beginTime(), commitTime);
    EXPECT_EQ(a->animationForKey("fade")->duration(), 2); // the transaction's default
    EXPECT_EQ(b->animationForKey("fade")->duration(), 1); // its own
    EXPECT_EQ(a->presentation(commitTime + 1).opacity, 0.5);

    advance(1.5);
    EXPECT_EQ(completions, 0); // a is still running
    advance(0.6);
    EXPECT_EQ(completions, 1);
    advance(1);
    EXPECT_EQ(completions, 1);

    // With nothing added the block runs on the next frame, not inside commit.
    Transaction::begin();
    Transaction::setCompletionBlock([&] { ++completions; });
    Transaction::commit();
    EXPECT_EQ(completions, 1);
    advance(0.05);
    EXPECT_EQ(completions, 2);

    Transaction::commit(); // unmatched: ignored
    EXPECT_FALSE(Transaction::isActive());
    EXPECT_EQ(Transaction::animationDuration(), 0);
}

TEST_F(AnimatorTest, RemovalCountsTowardsTheCompletionBlock) {
    auto layer = Layer::create();
    bool completed = false;
    Transaction::begin();
    Transaction::setDisableActions(true);
    EXPECT_TRUE(Transaction::disableActions());
    Transaction::setCompletionBlock([&] { completed = true; });
    layer->addAnimation(fade(10), "fade");
    Transaction::commit();
    EXPECT_FALSE(Transaction::disableActions());
    advance(1);
    EXPECT_FALSE(completed);
    layer->removeAnimation("fade");
    advance(0.05);
    EXPECT_TRUE(completed);
}

// Animations whose picture cannot change (standing still, never advancing, advancing too slowly
// to show) get a frame when they appear and none after: the clock stops instead of beating for
// ever. One that waits for its begin time sleeps until then.
TEST_F(AnimatorTest, StillAnimationsStopTheClock) {
    struct Case {
        const char* name;
        void (*setup)(Animation&);
    };
    const Case cases[] = {
        {"speed 0", [](Animation& a) { a.setSpeed(0); }},
        {"speed 0 repeating for ever",
         [](Animation& a) {
             a.setSpeed(0);
             a.setRepeatCount(HUGE_VAL);
         }},
        {"infinite duration", [](Animation& a) { a.setDuration(HUGE_VAL); }},
        {"duration 1e308", [](Animation& a) { a.setDuration(1e308); }},
        {"duration 1e308 autoreversing",
         [](Animation& a) {
             a.setDuration(1e308);
             a.setAutoreverses(true);
         }},
        {"speed 1e-300", [](Animation& a) { a.setSpeed(1e-300); }},
        {"speed 1e-300 repeated 1e300 times",
         [](Animation& a) {
             a.setSpeed(1e-300);
             a.setRepeatCount(1e300);
         }},
        {"begins in 1e300 seconds", [](Animation& a) { a.setBeginTime(1e300); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer::create();
        auto animation = fade(1);
        c.setup(*animation);
        layer->addAnimation(animation, "still");
        frames = 0;
        advance(0.1);
        EXPECT_GE(frames, 1);
        EXPECT_LE(frames, 2);
        frames = 0;
        advance(10);
        EXPECT_EQ(frames, 0);
        EXPECT_FALSE(Animator::shared().isTicking());
        EXPECT_TRUE(Animator::shared().isAnimating());
        layer->removeAnimation("still");
        advance(0.1);
        EXPECT_EQ(frames, 1) << "the removal shows";
        EXPECT_EQ(core::RunLoop::main().scheduledTimerCount(), 0u);
    }

    auto layer = Layer::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto later = fade(0.5, delegate);
    later->setBeginTime(now() + 5);
    later->setFillMode(FillMode::Backwards);
    layer->addAnimation(later, "later");
    frames = 0;
    advance(4.9);
    EXPECT_LE(frames, 2);
    EXPECT_FALSE(Animator::shared().isTicking());
    advance(0.2);
    EXPECT_EQ(delegate->events, Events{"start"});
    advance(0.5);
    EXPECT_GE(frames, 28);
    EXPECT_EQ(delegate->events, (Events{"start", "stop:finished"}));
}
