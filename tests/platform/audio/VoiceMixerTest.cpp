#include "platform/audio/VoiceMixer.h"

#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioConverter.h"
#include "platform/audio/SoundboardClips.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using audio::SampleBuffer;
using audio::SharedSamples;
using audio::SoundboardClips;
using audio::VoiceMixer;

namespace {

SharedSamples constant(std::int16_t value, std::size_t count) {
    return std::make_shared<const SampleBuffer>(count, value);
}

// The soundboard's clips as the player holds them, converted once.
SharedSamples clip(std::size_t index) {
    static std::vector<SharedSamples> clips = [] {
        std::vector<SharedSamples> all;
        for (std::size_t i = 0; i < SoundboardClips::kCount; ++i)
            all.push_back(std::make_shared<const SampleBuffer>(
                audio::AudioConverter::toMixerFormat(SoundboardClips::synthesize(i)).value()));
        return all;
    }();
    return clips.at(index);
}

struct Play {
    SharedSamples samples;
    std::size_t at; // frame
};

// Runs the mixer the way the device does, in 512-frame buffers, starting each voice at the first
// buffer at or after its frame, and returns everything it produced.
std::vector<std::int16_t> mixOnDevice(const std::vector<Play>& plays, std::size_t frames) {
    VoiceMixer mixer;
    std::vector<std::int16_t> out(frames);
    std::size_t next = 0;
    for (std::size_t begin = 0; begin < frames; begin += 512) {
        for (; next < plays.size() && plays[next].at <= begin; ++next)
            mixer.start(plays[next].samples);
        mixer.mix(out.data() + begin, std::min<std::size_t>(512, frames - begin));
    }
    return out;
}

std::size_t fullScaleCount(const std::vector<std::int16_t>& samples) {
    return std::count_if(samples.begin(), samples.end(),
                         [](std::int16_t s) { return s >= 32767 || s <= -32767; });
}

int peak(const std::vector<std::int16_t>& samples) {
    int loudest = 0;
    for (std::int16_t s : samples)
        loudest = std::max(loudest, std::abs(int(s)));
    return loudest;
}

} // namespace

TEST(VoiceMixer, SumsOverlappingVoicesAndEndsInSilence) {
    VoiceMixer mixer;
    mixer.start(constant(2000, 3));
    mixer.start(constant(2000, 5));
    mixer.start(constant(-900, 4));
    EXPECT_EQ(mixer.activeVoices(), 3u);

    std::int16_t out[8];
    mixer.mix(out, 2);
    EXPECT_EQ(out[0], 3100);
    EXPECT_EQ(out[1], 3100);
    mixer.mix(out, 8); // voices run out one after the other mid-buffer
    const std::int16_t expected[8] = {3100, 1100, 2000, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(out, out + 8, expected));
    EXPECT_EQ(mixer.activeVoices(), 0u);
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

// Taps on the soundboard: however many clips sound together, no sample reaches full scale, the
// mix stays about as loud as its loudest clip, and one clip alone comes out exactly as it is.
TEST(VoiceMixer, AnyNumberOfClipsMixesWithoutClipping) {
    const struct {
        const char* what;
        std::size_t voices;
        bool sameButton;
        double spacing; // seconds between taps
    } cases[] = {
        {"one clip", 1, false, 0},
        {"three quick taps on one button", 3, true, 0.03},
        {"three buttons at once", 3, false, 0},
        {"six buttons at once", 6, false, 0},
        {"six taps on one button in step", 6, true, 0},
        {"sixteen buttons at once", 16, false, 0},
        {"sixteen quick taps across the board", 16, false, 0.03},
    };
    for (const auto& c : cases) {
        std::vector<Play> plays;
        std::size_t frames = 0;
        int loudestClip = 0;
        for (std::size_t i = 0; i < c.voices; ++i) {
            auto samples = clip(c.sameButton ? 0 : i);
            auto at = static_cast<std::size_t>(std::lround(i * c.spacing * audio::kMixerSampleRate));
            frames = std::max(frames, at + samples->size() + 1024);
            plays.push_back({samples, at});
            loudestClip = std::max(loudestClip, peak(*samples));
        }
        const auto mixed = mixOnDevice(plays, frames);
        EXPECT_EQ(fullScaleCount(mixed), 0u) << c.what;
        EXPECT_GE(peak(mixed), loudestClip) << c.what << ": turned down below a single clip";
        if (c.voices == 1) {
            const SampleBuffer& alone = *plays[0].samples;
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(), mixed.begin())) << "one clip plays unchanged";
        }
    }
}

TEST(VoiceMixer, AClipAfterALoudMixPlaysUnchangedAgain) {
    std::vector<Play> plays;
    for (std::size_t i = 0; i < 6; ++i)
        plays.push_back({clip(i), 0});
    const std::size_t later = 200 * 512; // on a buffer, after the chord and the gain's recovery
    plays.push_back({clip(9), later});
    const auto mixed = mixOnDevice(plays, later + clip(9)->size());
    EXPECT_TRUE(std::equal(clip(9)->begin(), clip(9)->end(), mixed.begin() + later));
}

// The capture mixes its events as the device does, and writing it in slices changes nothing: the
// limiter runs on from one slice to the next.
TEST(VoiceMixer, CaptureMatchesTheDeviceMixAcrossSlices) {
    TempFolder folder;
    audio::AudioCapture capture(folder.file("capture.wav"), 0);
    std::vector<Play> plays;
    for (std::size_t i = 0; i < 16; ++i) {
        const double time = i * 512.0 * 20 / audio::kMixerSampleRate; // on device buffer boundaries
        ASSERT_TRUE(capture.add(clip(i % 4), time));
        plays.push_back({clip(i % 4), i * 512 * 20});
        ASSERT_TRUE(capture.add(clip(i % 4), time)); // doubled, so the limiter works throughout
        plays.push_back({clip(i % 4), i * 512 * 20});
    }
    ASSERT_GT(capture.frameCount(), std::size_t(1) << 17) << "spans several slices";
    const auto device = mixOnDevice(plays, capture.frameCount());
    const auto rendered = capture.render();
    EXPECT_TRUE(rendered.samples() == device);
    ASSERT_TRUE(capture.write());
    auto written = audio::WaveFile::read(capture.path());
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->samples() == device);
    EXPECT_EQ(fullScaleCount(device), 0u);
}
