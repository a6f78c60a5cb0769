/*
 * Checks how BasicAnimation maps clock time to progress. The first test builds a fresh animation
 * for each table case, beginning at 10 with duration 1, and applies the case's setup. It then
 * compares endTime() exactly and progressAt() at each sample time. The second test runs every
 * combination of extreme timing values and checks that progressAt() and a group's applyAt() always
 * give nothing or a value in [0, 1]. It uses two groups: one with extreme group timing around a
 * plain child, and one with plain timing around a copy of the extreme animation.
 */
#include "platform/animation/AnimationGroup.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/LayerState.h"
#include "platform/animation/PresentationBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using anim::BasicAnimation;
using anim::FillMode;

namespace {

// One animation of duration 1 beginning at 10, changed by `setup`, sampled at several times:
// expected progress, or nothing when it shows nothing.
struct Sample {
    // Absolute clock time passed to progressAt(); the begin time of 10 is already subtracted
    // inside the animation.
    double time;
    // Fraction of a single run, not of the whole active period, so repeats restart at 0.
    std::optional<double> progress;
};
struct Case {
    const char* name;
    // Runs after the begin time and duration are set, so a case can override either of them.
    void (*setup)(BasicAnimation&);
    std::vector<Sample> samples;
    // Compared with EXPECT_EQ, so finite ends must be exact sums such as 10 + 1.5; INFINITY marks
    // an animation that never ends.
    double endTime;
};

// An empty optional, so table rows can read "none" where the animation shows nothing.
const std::optional<double> none;

const Case kCases[] = {
    {"removed fill shows nothing outside the active period",
     [](BasicAnimation&) {},
     {{9.5, none}, {10, 0.0}, {10.5, 0.5}, {10.999, 0.999}, {11, none}, {12, none}},
     11},
    {"forwards fill holds the end",
     [](BasicAnimation& a) { a.setFillMode(FillMode::Forwards); },
     {{9.5, none}, {11, 1.0}, {50, 1.0}},
     11},
    {"backwards fill shows the start before the begin time",
     [](BasicAnimation& a) { a.setFillMode(FillMode::Backwards); },
     {{0, 0.0}, {9.99, 0.0}, {11, none}},
     11},
    {"both fills",
     [](BasicAnimation& a) { a.setFillMode(FillMode::Both); },
     {{9, 0.0}, {10.25, 0.25}, {12, 1.0}},
     11},
    {"repeat count 2 restarts each run",
     [](BasicAnimation& a) {
         // Two runs of 1 s are active from 10 to 12; at 11 the second run starts over at 0.
         a.setRepeatCount(2);
         a.setFillMode(FillMode::Forwards);
     },
     {{10.75, 0.75}, {11, 0.0}, {11.25, 0.25}, {12, 1.0}},
     12},
    {"fractional repeat count ends part way",
     [](BasicAnimation& a) {
         // 1.5 runs end at 11.5, half way into the second run, and the forwards fill keeps showing
         // 0.5 afterwards.
         a.setRepeatCount(1.5);
         a.setFillMode(FillMode::Forwards);
     },
     {{11.25, 0.25}, {11.5, 0.5}, {13, 0.5}},
     11.5},
    {"autoreverse plays back and doubles the active time",
     [](BasicAnimation& a) {
         // The return leg mirrors the forward one: at 11.25, a quarter into the return, progress
         // is 1 - 0.25 = 0.75.
         a.setAutoreverses(true);
         a.setFillMode(FillMode::Forwards);
     },
     {{10.25, 0.25}, {11, 1.0}, {11.25, 0.75}, {11.75, 0.25}, {12, 0.0}, {13, 0.0}},
     12},
    {"speed 2 plays twice as fast",
     [](BasicAnimation& a) { a.setSpeed(2); },
     {{10.25, 0.5}, {10.49, 0.98}, {10.5, none}},
     10.5},
    {"speed scales time after the begin time",
     [](BasicAnimation& a) {
         // Half speed stretches the 1 s run over 2 s of clock time, so it ends at 12; at 11, 1 s ×
         // 0.5 gives 0.5.
         a.setSpeed(0.5);
         a.setFillMode(FillMode::Backwards);
     },
     {{9, 0.0}, {11, 0.5}, {11.9, 0.95}, {12, none}},
     12},
    {"time offset starts part way and plays the skipped part at the end",
     [](BasicAnimation& a) {
         // Local time starts at 0.5. At 10.75 it reaches 1.25, which wraps to 0.25. At the end the
         // held value is 0.5, not 1.
         a.setTimeOffset(0.5);
         a.setFillMode(FillMode::Forwards);
     },
     {{10, 0.5}, {10.25, 0.75}, {10.75, 0.25}, {11, 0.5}},
     11},
    {"infinite repeat never ends",
     [](BasicAnimation& a) { a.setRepeatCount(HUGE_VAL); },
     {{10.25, 0.25}, {1000.5, 0.5}, {9, none}},
     INFINITY},
    {"repeat duration overrides the count",
     [](BasicAnimation& a) {
         // 2.5 s of repeats ends at 12.5, part way into the third of the ten runs.
         a.setRepeatCount(10);
         a.setRepeatDuration(2.5);
     },
     {{12.25, 0.25}, {12.5, none}},
     12.5},
    {"speed 0 stands still at the offset",
     [](BasicAnimation& a) {
         // With speed 0, local time stays at the 0.3 offset and never advances, so the animation
         // never ends.
         a.setSpeed(0);
         a.setTimeOffset(0.3);
     },
     {{9, none}, {10, 0.3}, {500, 0.3}},
     INFINITY},
    {"negative speed plays backwards",
     [](BasicAnimation& a) { a.setSpeed(-1); },
     {{10.25, 0.75}, {10.75, 0.25}, {11, none}},
     11},
    {"duration 0 means a quarter second",
     [](BasicAnimation& a) { a.setDuration(0); },
     {{10.125, 0.5}, {10.25, none}},
     10.25},
    {"NaN settings stand for the defaults",
     [](BasicAnimation& a) {
         // Each NaN behaves as the default, so this case matches the plain one: progress 0.5 at
         // 10.5, ending at 11.
         a.setSpeed(NAN);
         a.setRepeatCount(NAN);
         a.setRepeatDuration(NAN);
         a.setTimeOffset(NAN);
     },
     {{10.5, 0.5}, {11, none}},
     11},
    {"timing function shapes each run",
     [](BasicAnimation& a) {
         // The curve applies within each run, so the two half-way points, one per run, give the
         // same eased value.
         a.setTimingFunction(anim::TimingFunction::easeIn());
         a.setRepeatCount(2);
     },
     {{10.5, 0.315356813}, {11.5, 0.315356813}},
     12},
};

} // namespace

TEST(AnimationTiming, ProgressOverTime) {
    for (const auto& c : kCases) {
        auto animation = BasicAnimation::create("opacity");
        animation->setBeginTime(10);
        animation->setDuration(1);
        c.setup(*animation);
        EXPECT_EQ(animation->endTime(), c.endTime) << c.name;
        for (const auto& sample : c.samples) {
            const auto progress = animation->progressAt(sample.time);
            if (!sample.progress) {
                EXPECT_FALSE(progress)
                    << c.name << " at " << sample.time << " gave " << progress.value_or(-1);
            } else {
                ASSERT_TRUE(progress) << c.name << " at " << sample.time;
                // The 1e-8 tolerance absorbs rounding in scaled times such as 11.9 and the
                // nine-digit eased value.
                EXPECT_NEAR(*progress, *sample.progress, 1e-8) << c.name << " at " << sample.time;
            }
        }
    }
}

// Whatever timing markup sends, asking what an animation shows gives an answer at once: nothing,
// or a fraction of the change in [0, 1] (no endless loops in the time mapping, no NaN), for the
// animation alone and inside a group, with the group's timing or the child's extreme.
TEST(AnimationTiming, ExtremeSettingsAlwaysGiveAnAnswer) {
    // The lists mix zero, denormal-scale, huge, infinite, negative and NaN values, including times
    // of ±infinity and NaN.
    const double durations[] = {0, 1e-300, 1, 1e308, HUGE_VAL, -HUGE_VAL, NAN};
    const double repeats[] = {0, 1e300, HUGE_VAL, -1, NAN};
    const double speeds[] = {1, 0, -1, 1e-300, 1e300, HUGE_VAL, -HUGE_VAL};
    const double offsets[] = {0, 1e300, -1e300};
    const double times[] = {0, 0.5, 1e6, 1e300, HUGE_VAL, -HUGE_VAL, NAN};
    anim::LayerState model;
    model.opacity = 0.5;
    int answers = 0;
    for (double duration : durations)
        for (double repeat : repeats)
            for (double speed : speeds)
                for (double offset : offsets)
                    for (bool reverses : {false, true}) {
                        auto extreme = BasicAnimation::create("opacity");
                        extreme->setFromValue(0.0);
                        extreme->setToValue(1.0);
                        extreme->setDuration(duration);
                        extreme->setRepeatCount(repeat);
                        extreme->setSpeed(speed);
                        extreme->setTimeOffset(offset);
                        extreme->setAutoreverses(reverses);
                        // Both fills keep a progress available outside the active period, so more
                        // of the sampled times are actually checked.
                        extreme->setFillMode(FillMode::Both);
                        // The copy keeps the extreme timing and goes into holder, whose own timing
                        // is ordinary.
                        auto child = extreme->copy();
                        auto inner = BasicAnimation::create("opacity");
                        inner->setToValue(1.0);
                        // Here the extreme timing sits on the group itself, over a child with
                        // default timing.
                        auto outer = anim::AnimationGroup::create({inner});
                        outer->setDuration(duration);
                        outer->setRepeatCount(repeat);
                        outer->setSpeed(speed);
                        outer->setTimeOffset(offset);
                        outer->setAutoreverses(reverses);
                        auto holder = anim::AnimationGroup::create({child});
                        holder->setDuration(10);
                        holder->setFillMode(FillMode::Both);
                        for (double t : times) {
                            const auto progress = extreme->progressAt(t);
                            if (progress) {
                                ASSERT_GE(*progress, 0);
                                ASSERT_LE(*progress, 1);
                            }
                            for (const auto& animation : {std::shared_ptr<anim::Animation>(outer),
                                                          std::shared_ptr<anim::Animation>(holder)}) {
                                anim::PresentationBuilder builder(model);
                                animation->applyAt(t, builder);
                                const double opacity = builder.result().opacity;
                                // Written as a pair of comparisons so that a NaN opacity fails,
                                // since every comparison with NaN is false.
                                ASSERT_TRUE(opacity >= 0 && opacity <= 1)
                                    << "duration " << duration << " repeat " << repeat << " speed " << speed
                                    << " offset " << offset << " at " << t;
                            }
                            ++answers;
                        }
                    }
    // 7 × 5 × 7 × 3 × 2 × 7 = 10290 samples; the count proves every combination reached its last
    // time.
    EXPECT_EQ(answers, 7 * 5 * 7 * 3 * 2 * 7);
}
