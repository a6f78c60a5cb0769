#include "platform/audio/VoiceMixer.h"

#include <gtest/gtest.h>

using audio::SampleBuffer;
using audio::VoiceMixer;

namespace {
audio::SharedSamples constant(std::int16_t value, std::size_t count) {
    return std::make_shared<const SampleBuffer>(count, value);
}
} // namespace

TEST(VoiceMixer, SumsOverlappingVoicesClampsAndEndsInSilence) {
    VoiceMixer mixer;
    mixer.start(constant(20000, 3));
    mixer.start(constant(20000, 5));
    mixer.start(constant(-9000, 4));
    EXPECT_EQ(mixer.activeVoices(), 3u);

    std::int16_t out[8];
    mixer.mix(out, 2);
    EXPECT_EQ(out[0], 31000);
    EXPECT_EQ(out[1], 31000);
    mixer.mix(out, 8); // voices run out one after the other mid-buffer
    const std::int16_t expected[8] = {31000, 11000, 20000, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(out, out + 8, expected));
    EXPECT_EQ(mixer.activeVoices(), 0u);

    mixer.start(constant(30000, 1));
    mixer.start(constant(30000, 1));
    mixer.start(constant(-30000, 1));
    mixer.start(constant(-30000, 1));
    mixer.start(constant(-30000, 1));
    mixer.mix(out, 1);
    EXPECT_EQ(out[0], -30000) << "the sum is clamped once, not after each voice";
}

TEST(VoiceMixer, CutsOffTheOldestBeyondTheVoiceLimit) {
    VoiceMixer mixer;
    mixer.start(constant(1000, 10));
    for (std::size_t i = 1; i < VoiceMixer::kMaxVoices; ++i)
        mixer.start(constant(1, 10));
    mixer.start(constant(1, 10));
    EXPECT_EQ(mixer.activeVoices(), VoiceMixer::kMaxVoices);
    std::int16_t out[1];
    mixer.mix(out, 1);
    EXPECT_EQ(out[0], std::int16_t(VoiceMixer::kMaxVoices));
}
