#include "platform/audio/AudioConverter.h"

#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundboardClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using audio::AudioConverter;
using audio::SampleBuffer;
using audio::SoundboardClips;
using audio::WaveFile;

namespace {

// What the resampler makes of the sound followed by a whole second of silence, cut to the sound's
// length: every sample the sound itself contributes, with nothing held back.
SampleBuffer withLongTail(const WaveFile& wave) {
    const audio::SdlAudio* sdl = audio::SdlAudio::get();
    EXPECT_TRUE(sdl);
    if (!sdl)
        return {};
    SDL_AudioStream* stream =
        sdl->NewAudioStream(AUDIO_S16SYS, Uint8(wave.channels()), wave.sampleRate(), AUDIO_S16SYS,
                            Uint8(audio::kMixerChannels), audio::kMixerSampleRate);
    EXPECT_TRUE(stream);
    if (!stream)
        return {};
    const std::vector<std::int16_t> silence(std::size_t(wave.sampleRate()) * wave.channels(), 0);
    sdl->AudioStreamPut(stream, wave.samples().data(), int(wave.samples().size() * sizeof(std::int16_t)));
    sdl->AudioStreamPut(stream, silence.data(), int(silence.size() * sizeof(std::int16_t)));
    sdl->AudioStreamFlush(stream);
    SampleBuffer out(std::size_t(sdl->AudioStreamAvailable(stream)) / sizeof(std::int16_t));
    sdl->AudioStreamGet(stream, out.data(), int(out.size() * sizeof(std::int16_t)));
    sdl->FreeAudioStream(stream);
    out.resize(AudioConverter::mixerFrameCount(wave), 0);
    return out;
}

WaveFile tone(int rate, int channels, double seconds) {
    std::vector<std::int16_t> samples;
    for (int n = 0; n < int(seconds * rate); ++n)
        for (int c = 0; c < channels; ++c)
            samples.push_back(std::int16_t(
                std::lround(12000 * std::sin(2 * std::numbers::pi * (440.0 + 220 * c) * n / rate))));
    return WaveFile(rate, channels, std::move(samples));
}

} // namespace

// Sounds must sound exactly as they always have: the converted samples, up to the last one and to
// the last bit, are those of a conversion followed by a whole second of silence (the resampler then
// has all it could want after the sound).
TEST(AudioConverter, KeepsEveryLastSampleOfTheSound) {
    std::vector<std::pair<std::string, WaveFile>> cases;
    for (std::size_t i = 0; i < SoundboardClips::kCount; ++i)
        cases.emplace_back(std::string(SoundboardClips::name(i)), SoundboardClips::synthesize(i));
    cases.emplace_back("stereo 11025 Hz", tone(11025, 2, 0.3));
    cases.emplace_back("mono 8000 Hz", tone(8000, 1, 0.25));
    cases.emplace_back("mono 48000 Hz", tone(48000, 1, 0.2));
    cases.emplace_back("a single frame", WaveFile(22050, 1, {20000}));
    for (const auto& [name, wave] : cases) {
        auto converted = AudioConverter::toMixerFormat(wave);
        ASSERT_TRUE(converted) << name;
        const SampleBuffer expected = withLongTail(wave);
        ASSERT_EQ(converted->size(), expected.size()) << name;
        const auto [ours, theirs] = std::mismatch(converted->begin(), converted->end(), expected.begin());
        EXPECT_TRUE(ours == converted->end())
            << name << " differs from its conversion with a long tail from sample "
            << (ours - converted->begin()) << " of " << expected.size();
        // The end of a sound is not silence the resampler held back.
        const bool tailHeard = std::any_of(converted->end() - std::min<std::ptrdiff_t>(converted->size(), 64),
                                           converted->end(), [](std::int16_t s) { return s != 0; });
        EXPECT_TRUE(tailHeard || name == "a single frame") << name;
    }
}
