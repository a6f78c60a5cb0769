/*
 * Exercises the shared SystemSounds mixer through its silent output and a capture file: creating
 * sounds from wave files, playing and disposing them, mixing overlapping plays, converting other
 * formats, and starting, stopping and failing captures. The fixture puts the shared instance on
 * silent output and the main run loop on a manual clock before each test, so time moves only
 * through advance(). Captures are read back with WaveFile and checked sample by sample or through
 * the soundboard clip detector. The last test drives AudioCapture directly to check its time
 * limits.
 */
#include "platform/audio/SystemSounds.h"

#include "platform/audio/ClipDetector.h"
#include "platform/audio/SoundboardClips.h"
#include "platform/foundation/RunLoop.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

using audio::ClipDetector;
using audio::SoundboardClips;
using audio::SystemSounds;
using audio::WaveFile;

namespace {

class SystemSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sounds().useSilentOutput();
        core::RunLoop::main().useManualClock(1000);
    }
    void TearDown() override {
        // The shared instance outlives each test; a test that stops early on a failed assertion
        // would otherwise leave its capture running into the next test.
        if (sounds().isCapturing())
            sounds().stopCapture();
    }

    static SystemSounds& sounds() { return SystemSounds::shared(); }
    static void advance(double seconds) { core::RunLoop::main().advance(seconds); }

    // Creates a sound from a shipped clip by name; any failure is recorded as a test failure and 0
    // is returned, an id that play() ignores.
    audio::SoundId clip(const std::string& name) {
        auto index = SoundboardClips::indexOf(name);
        EXPECT_TRUE(index) << name;
        auto id = sounds().create(std::string(PELMO_RESOURCES_DIR) + "/" + SoundboardClips::fileName(*index));
        EXPECT_TRUE(id) << name;
        return id.value_or(0);
    }
    // Each call writes to a new numbered file in the temp folder, so earlier sounds' files are
    // never overwritten; failures return 0 as clip() does.
    audio::SoundId sound(const WaveFile& wave) {
        const std::string path = m_folder.file("sound" + std::to_string(++m_files) + ".wav");
        EXPECT_TRUE(wave.write(path));
        auto id = sounds().create(path);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    void startCapture() { ASSERT_TRUE(sounds().startCapture(capturePath())); }
    // Stops the capture and reads the file back; on either failure the error text is reported and
    // an empty WaveFile returned, so callers' checks fail without crashing.
    WaveFile stopCapture() {
        std::string error;
        EXPECT_TRUE(sounds().stopCapture(&error)) << error;
        auto wave = WaveFile::read(capturePath(), &error);
        EXPECT_TRUE(wave) << error;
        return wave.value_or(WaveFile());
    }
    std::string capturePath() const { return m_folder.file("capture.wav"); }

    TempFolder m_folder;
    int m_files = 0;
};

// Every frame holds the same value, which makes mixed sums easy to predict.
WaveFile constant(int rate, std::int16_t value, std::size_t frames) {
    return WaveFile(rate, 1, std::vector<std::int16_t>(frames, value));
}

} // namespace

TEST_F(SystemSoundsTest, CreatesOnlyFromReadableWaveFiles) {
    EXPECT_FALSE(sounds().create(m_folder.file("missing.wav")));
    { std::ofstream(m_folder.file("garbage.wav")) << "RIFF....WAVEjunk"; }
    EXPECT_FALSE(sounds().create(m_folder.file("garbage.wav")));

    // 30001 frames at 1000 Hz last 30.001 seconds, just past the length create() accepts.
    ASSERT_TRUE(constant(1000, 1, 30001).write(m_folder.file("long.wav")));
    EXPECT_FALSE(sounds().create(m_folder.file("long.wav"))) << "over 30 seconds";

    auto a = sound(constant(8000, 1, 10));
    auto b = sound(constant(8000, 1, 10));
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    sounds().dispose(a);
    EXPECT_FALSE(sounds().contains(a));
    EXPECT_TRUE(sounds().contains(b));
    sounds().dispose(a); // twice is harmless
    EXPECT_NE(sound(constant(8000, 1, 10)), a) << "identifiers are not reused";
}

TEST_F(SystemSoundsTest, CaptureHoldsExactlyTheClipPlayedAtItsTime) {
    auto plovey = clip("Plovey");
    startCapture();
    advance(0.5);
    sounds().play(plovey);
    const WaveFile capture = stopCapture();

    EXPECT_EQ(capture.sampleRate(), audio::kMixerSampleRate);
    EXPECT_EQ(capture.channels(), 1);
    auto detections = ClipDetector::soundboard().detect(capture);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].name, "Plovey");
    EXPECT_NEAR(detections[0].start, 0.5, 0.1);
    // Silence before the play, the clip after it, nothing after the clip ends.
    const auto& s = capture.samples();
    // Half a second of frames at the mixer rate: everything captured before the play must be exact
    // silence.
    const std::size_t offset = audio::kMixerSampleRate / 2;
    EXPECT_TRUE(std::all_of(s.begin(), s.begin() + offset, [](std::int16_t v) { return v == 0; }));
    // The capture ends when the clip does: 0.5 s of silence plus the clip's roughly 0.3 s.
    EXPECT_NEAR(capture.duration(), 0.5 + 0.3, 0.01);
}

TEST_F(SystemSoundsTest, UnknownAndDisposedSoundsPlayNothing) {
    auto plovey = clip("Plovey");
    sounds().dispose(plovey);
    startCapture();
    sounds().play(plovey);
    // 0 is what the fixture's helpers return on failure and all ones is an id never handed out;
    // neither may play.
    sounds().play(0);
    sounds().play(0xFFFFFFFFu);
    EXPECT_EQ(stopCapture().frameCount(), 0u);
    EXPECT_EQ(sounds().playingCount(), 0u);
}

TEST_F(SystemSoundsTest, DisposingDuringCaptureKeepsWhatWasPlayed) {
    auto ondle = clip("Ondle");
    startCapture();
    sounds().play(ondle);
    // Disposing right after play must not cut off the sound already playing, so the clip is still
    // detected.
    sounds().dispose(ondle);
    EXPECT_EQ(ClipDetector::soundboard().detectedNames(stopCapture()), std::vector<std::string>{"Ondle"});
}

TEST_F(SystemSoundsTest, QuickPlaysOverlap) {
    auto harnel = clip("Harnel");
    auto kestrin = clip("Kestrin");
    startCapture();
    sounds().play(harnel);
    advance(0.1);
    sounds().play(kestrin);
    advance(0.1);
    // This play starts 0.2 s in; the detector merges it with the first Harnel into one detection
    // ending near 0.2 + 0.5 s, so only two detections remain.
    sounds().play(harnel); // the same clip again while it still sounds
    auto detections = ClipDetector::soundboard().detect(stopCapture());

    ASSERT_EQ(detections.size(), 2u) << "a repeat within the clip reads as one stretch";
    EXPECT_EQ(detections[0].name, "Harnel");
    EXPECT_EQ(detections[1].name, "Kestrin");
    EXPECT_LT(detections[1].start, detections[0].end) << "both sound at once";
    EXPECT_NEAR(detections[0].end, 0.2 + 0.5, 0.1) << "the second Harnel extends the first";
}

TEST_F(SystemSoundsTest, SimultaneousPlaysAreSummedAndLoudSumsLimited) {
    const struct {
        std::int16_t value;
        int lowest, highest; // of the mixed magnitude, first to last frame
    } cases[] = {{10000, 20000, 20000}, {-7, 14, 14}, {20000, 26200, 31784}, {-20000, 26200, 31784}};
    for (const auto& c : cases) {
        auto id = sound(constant(audio::kMixerSampleRate, c.value, 100));
        startCapture();
        sounds().play(id);
        // Both plays start at the same clock time, so their samples line up frame for frame.
        sounds().play(id);
        const WaveFile capture = stopCapture();
        // The capture ends with the sound, so 100 frames at the mixer rate stay 100 frames.
        ASSERT_EQ(capture.frameCount(), 100u);
        for (std::int16_t mixed : capture.samples()) {
            EXPECT_EQ(mixed < 0, c.value < 0) << c.value;
            EXPECT_GE(std::abs(mixed), c.lowest) << c.value;
            EXPECT_LE(std::abs(mixed), c.highest) << c.value;
        }
    }
}

TEST_F(SystemSoundsTest, ConvertsOtherFormatsToTheMixerFormat) {
    // A stereo 8-bit tone at 11025 Hz, at Plovey's frequency, with the right channel silent.
    const int rate = 11025;
    std::vector<std::int16_t> samples;
    for (int n = 0; n < rate / 2; ++n) {
        double v = 0.6 * std::sin(2 * std::numbers::pi * SoundboardClips::signatureFrequency(7) * n / rate);
        // Quantized to 8-bit steps, then scaled back to 16-bit range, so the bytes written below
        // carry exactly these values: round(v × 127) × 256.
        samples.push_back(std::int16_t(std::lround(v * 127)) * 256);
        samples.push_back(0);
    }
    // Written as 8-bit by hand: WaveFile always writes 16 bits.
    std::vector<std::uint8_t> bytes = WaveFile(rate, 2, {}).encode();
    bytes[32] = 2; // block size
    bytes[34] = 8; // bits
    // Byte rate at offset 28 is rate × block size 2 = 22050, written low byte first.
    bytes[28] = std::uint8_t((rate * 2) & 0xFF);
    bytes[29] = std::uint8_t((rate * 2) >> 8);
    for (std::int16_t s : samples)
        bytes.push_back(std::uint8_t((s >> 8) + 128));
    const std::uint32_t dataSize = std::uint32_t(samples.size());
    // Patches the data chunk size at offset 40 and the RIFF size at offset 4 (36 header bytes
    // after it plus the data), little-endian, because encode() wrote them for no samples.
    for (int i = 0; i < 4; ++i) {
        bytes[40 + i] = std::uint8_t(dataSize >> (8 * i));
        bytes[4 + i] = std::uint8_t((36 + dataSize) >> (8 * i));
    }
    const std::string path = m_folder.file("eight.wav");
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto id = sounds().create(path);
    ASSERT_TRUE(id);

    startCapture();
    sounds().play(*id);
    const WaveFile capture = stopCapture();
    EXPECT_NEAR(capture.duration(), 0.5, 0.01);
    auto detections = ClipDetector::soundboard().detect(capture);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].name, "Plovey");
    EXPECT_NEAR(detections[0].peak, 0.3, 0.03) << "down-mixed: the average of a loud and a silent channel";
}

TEST_F(SystemSoundsTest, CaptureErrors) {
    std::string error;
    EXPECT_FALSE(sounds().stopCapture(&error)) << "nothing was capturing";
    EXPECT_FALSE(error.empty());

    auto id = sound(constant(8000, 100, 80));
    // Starting succeeds although the folder does not exist; the failure only appears when
    // stopCapture writes the file, and capturing still ends.
    ASSERT_TRUE(sounds().startCapture(m_folder.file("no-such-folder/capture.wav")));
    sounds().play(id);
    EXPECT_FALSE(sounds().stopCapture(&error));
    EXPECT_FALSE(sounds().isCapturing());

    // Starting again writes out the capture in progress first.
    startCapture();
    sounds().play(id);
    const std::string second = m_folder.file("second.wav");
    EXPECT_TRUE(sounds().startCapture(second));
    auto first = WaveFile::read(capturePath());
    ASSERT_TRUE(first);
    // 80 frames at 8000 Hz last 0.01 s, which resampled to the mixer rate gives about 441 frames.
    EXPECT_NEAR(double(first->frameCount()), 441, 2) << "80 frames at 8000 Hz";
    sounds().stopCapture();
    // The only play happened before the second capture started and the clock never moved, so it
    // holds no frames.
    EXPECT_EQ(WaveFile::read(second)->frameCount(), 0u);
}

TEST_F(SystemSoundsTest, CaptureRunsUntilItIsStopped) {
    // One second of constant non-zero samples at the mixer rate.
    auto second = sound(constant(audio::kMixerSampleRate, 100, audio::kMixerSampleRate));
    const struct {
        const char* what;
        double playAt; // negative: nothing played
        double stopAt;
        double seconds;
    } cases[] = {
        {"the silence after the last sound is kept", 0.5, 3.0, 3.0},
        {"a sound still playing at the end is kept whole", 0.5, 0.6, 1.5},
        {"nothing played", -1, 1.5, 1.5},
    };
    for (const auto& c : cases) {
        // The manual clock keeps running across cases, so elapsed time is measured from this
        // start.
        const double start = core::RunLoop::main().now();
        startCapture();
        if (c.playAt >= 0) {
            advance(c.playAt);
            sounds().play(second);
        }
        // Advances the rest of the way to stopAt: for playAt 0.5 and stopAt 3.0 that is 2.5 more
        // seconds; with nothing played it is the whole of stopAt.
        advance(c.stopAt - std::max(c.playAt, 0.0));
        ASSERT_NEAR(core::RunLoop::main().now() - start, c.stopAt, 1e-9);
        EXPECT_EQ(stopCapture().frameCount(), std::size_t(c.seconds * audio::kMixerSampleRate)) << c.what;
    }
}

TEST(AudioCapture, PlaysAndTheEndBeyondTheLimitAreBounded) {
    // The second argument serves as the start time: the times passed below are measured against
    // 100.
    audio::AudioCapture capture("unused.wav", 100);
    auto samples = std::make_shared<const audio::SampleBuffer>(10, std::int16_t(5));
    // A play that starts more than kMaxSeconds after the start is refused and adds no frames.
    EXPECT_FALSE(capture.add(samples, 100 + audio::AudioCapture::kMaxSeconds + 1));
    EXPECT_EQ(capture.frameCount(), 0u);
    // Finishing far beyond the limit pads the silence only up to kMaxSeconds of frames.
    capture.finish(100 + 10 * audio::AudioCapture::kMaxSeconds); // a virtual clock leapt ahead
    EXPECT_EQ(capture.frameCount(), std::size_t(audio::AudioCapture::kMaxSeconds * audio::kMixerSampleRate));
    // A finish time earlier than the start neither shrinks nor grows the capture.
    capture.finish(50); // a clock set back
    EXPECT_EQ(capture.frameCount(), std::size_t(audio::AudioCapture::kMaxSeconds * audio::kMixerSampleRate));
}
