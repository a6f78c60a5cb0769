#include "platform/audio/AudioConverter.h"

#include "platform/audio/SdlAudio.h"

#include <cstdint>
#include <vector>

namespace audio {

namespace {

// Silence fed after a sound so that the resampler lets go of its tail: more than it holds back at
// any rate a sound may have, and again, a few times at most, should it still hold some.
constexpr int kTailFrames = 2048;
constexpr int kMaxTailSteps = 8;

// SDL turns its float samples back into 16-bit ones with a vector loop over aligned blocks and a
// scalar loop for the rest, which round differently, so where the tail's blocks fall decides the
// last bit of some samples. Sounds used to be followed by a whole second of silence; a tail of the
// same length modulo 64 frames falls the same way and gives every sample exactly as before.
int tailFrames(int sampleRate) {
    return kTailFrames + sampleRate % 64;
}

} // namespace

std::size_t AudioConverter::mixerFrameCount(const WaveFile& wave) {
    if (wave.sampleRate() <= 0)
        return 0;
    return static_cast<std::size_t>(
        (std::uint64_t(wave.frameCount()) * kMixerSampleRate + std::uint64_t(wave.sampleRate()) / 2) /
        std::uint64_t(wave.sampleRate()));
}

std::optional<SampleBuffer> AudioConverter::toMixerFormat(const WaveFile& wave) {
    const auto& in = wave.samples();
    if (wave.sampleRate() == kMixerSampleRate && wave.channels() == kMixerChannels)
        return SampleBuffer(in.begin(), in.end());
    if (in.empty())
        return SampleBuffer();

    const SdlAudio* sdl = SdlAudio::get();
    if (!sdl)
        return std::nullopt;
    SDL_AudioStream* stream = sdl->NewAudioStream(AUDIO_S16SYS, Uint8(wave.channels()), wave.sampleRate(),
                                                  AUDIO_S16SYS, Uint8(kMixerChannels), kMixerSampleRate);
    if (!stream)
        return std::nullopt;
    const std::size_t frames = mixerFrameCount(wave);
    const int wantedBytes = int(frames * kMixerChannels * sizeof(std::int16_t));
    // The resampler holds back the last few hundred frames, waiting for the samples that would
    // follow them. Silence pushes that tail through, in one piece (the resampler rounds each piece
    // it is given to whole frames, so a tail fed in small steps would come out shifted); the
    // result is then cut to the length the sound really has at the mixer's rate, so what follows
    // the sound never shows. A flush would not give every held-back sample back.
    const std::vector<std::int16_t> silence(std::size_t(tailFrames(wave.sampleRate())) * wave.channels(), 0);
    bool ok = sdl->AudioStreamPut(stream, in.data(), int(in.size() * sizeof(std::int16_t))) == 0;
    for (int step = 0; ok && sdl->AudioStreamAvailable(stream) < wantedBytes && step < kMaxTailSteps; ++step)
        ok = sdl->AudioStreamPut(stream, silence.data(), int(silence.size() * sizeof(std::int16_t))) == 0;
    if (ok && sdl->AudioStreamAvailable(stream) < wantedBytes)
        ok = sdl->AudioStreamFlush(stream) == 0;
    SampleBuffer out(frames * kMixerChannels, 0);
    if (ok) {
        const int got = sdl->AudioStreamGet(stream, out.data(), wantedBytes);
        ok = got >= 0;
    }
    sdl->FreeAudioStream(stream);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace audio
