/*
 * Times two animation costs on their own: solving an ease-in-ease-out curve for one input, and
 * working out an animated layer's presentation state at a given time.
 */
#include "platform/animation/AnimationGroup.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/animation/TimingFunction.h"

#include <benchmark/benchmark.h>

using namespace anim;

static void BM_SolveEaseInEaseOut(benchmark::State& state) {
    const TimingFunction curve = TimingFunction::easeInEaseOut();
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.solve(x));
        // Stepping x by 0.0001 and wrapping past 1 makes successive iterations sample about ten
        // thousand different points across the curve's whole input range, not one repeated input.
        x += 0.0001;
        if (x > 1)
            x = 0;
    }
}
BENCHMARK(BM_SolveEaseInEaseOut);

// A flex element's typical load: a group with a transform keyframe animation (decomposed each
// frame), an opacity fade and a movement.
static void BM_PresentationOfAnimatedLayer(benchmark::State& state) {
    auto layer = Layer::create();
    layer->setBounds({0, 0, 320, 48});
    auto pulse = KeyframeAnimation::create("transform");
    pulse->setValues(
        {Transform3D(), Transform3D::makeScale(1.4, 1.4, 1), Transform3D::makeRotation(1, 0, 0, 1)});
    pulse->setTimingFunctions({TimingFunction::easeIn(), TimingFunction::easeOut()});
    auto fade = BasicAnimation::create("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setTimingFunction(TimingFunction::easeInEaseOut());
    auto move = BasicAnimation::create("position");
    move->setFromValue(Point{0, 0});
    move->setToValue(Point{320, 48});
    auto group = AnimationGroup::create({pulse, fade, move});
    group->setDuration(1);
    group->setBeginTime(1);
    group->setRepeatCount(HUGE_VAL);
    layer->addAnimation(group, "g");
    // With a begin time of 1 and an endless repeat count, starting t at 1 and adding 1/60 each
    // iteration samples the group at successive 60 Hz frames, and the group never finishes,
    // however many iterations run.
    double t = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layer->presentation(t));
        t += 1.0 / 60;
    }
}
BENCHMARK(BM_PresentationOfAnimatedLayer);
