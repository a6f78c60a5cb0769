#pragma once

#include "platform/animation/AnimationDelegate.h"
#include "platform/animation/Animator.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace animtest {

// Runs each test on the manual clock, so animation frames fire only when the test advances time.
class ManualClockTest : public ::testing::Test {
protected:
    static constexpr double kStart = 1000;

    void SetUp() override {
        core::RunLoop::main().useManualClock(kStart);
        anim::Animator::shared().setFrameCallback(nullptr);
    }
    void TearDown() override {
        anim::Animator::shared().setFrameCallback(nullptr);
        // Lets notifications of what the test left behind go out before the next test.
        core::RunLoop::main().advance(0.1);
        core::RunLoop::main().cancelAllTimers();
    }
    static double now() { return core::RunLoop::main().now(); }
    static void advance(double seconds) { core::RunLoop::main().advance(seconds); }
};

// Writes down what it is told, e.g. "start", "stop:finished", "stop:removed".
class RecordingDelegate : public anim::AnimationDelegate {
public:
    std::vector<std::string> events;
    std::function<void(const std::shared_ptr<anim::Animation>&, bool)> onStop;

    void animationDidStart(const std::shared_ptr<anim::Animation>&) override { events.push_back("start"); }
    void animationDidStop(const std::shared_ptr<anim::Animation>& animation, bool finished) override {
        events.push_back(finished ? "stop:finished" : "stop:removed");
        if (onStop)
            onStop(animation, finished);
    }
};

} // namespace animtest
