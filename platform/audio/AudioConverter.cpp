#include "platform/audio/AudioConverter.h"

#include <SDL.h>
#include <cstdint>
#include <vector>

namespace audio {

std::optional<SampleBuffer> AudioConverter::toMixerFormat(const WaveFile& wave) {
    const auto& in = wave.samples();
    if (wave.sampleRate() == kMixerSampleRate && wave.channels() == kMixerChannels)
        return SampleBuffer(in.begin(), in.end());
    if (in.empty())
        return SampleBuffer();

    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(wave.channels()), wave.sampleRate(),
                                                 AUDIO_S16SYS, Uint8(kMixerChannels), kMixerSampleRate);
    if (!stream)
        return std::nullopt;
    // The resampler holds back the last few milliseconds, waiting for samples that would follow,
    // and a flush does not give them all back; a second of silence pushes the tail through, and the
    // result is then cut to the length the sound really has at the mixer's rate.
    const std::vector<std::int16_t> silence(std::size_t(wave.sampleRate()) * wave.channels(), 0);
    bool ok = SDL_AudioStreamPut(stream, in.data(), int(in.size() * sizeof(std::int16_t))) == 0 &&
              SDL_AudioStreamPut(stream, silence.data(), int(silence.size() * sizeof(std::int16_t))) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    SampleBuffer out;
    if (ok) {
        int available = SDL_AudioStreamAvailable(stream);
        out.resize(std::size_t(available) / sizeof(std::int16_t));
        int got = SDL_AudioStreamGet(stream, out.data(), int(out.size() * sizeof(std::int16_t)));
        ok = got >= 0;
        if (ok)
            out.resize(std::size_t(got) / sizeof(std::int16_t));
    }
    SDL_FreeAudioStream(stream);
    if (!ok)
        return std::nullopt;
    const auto frames = static_cast<std::size_t>(
        (std::uint64_t(wave.frameCount()) * kMixerSampleRate + std::uint64_t(wave.sampleRate()) / 2) /
        std::uint64_t(wave.sampleRate()));
    out.resize(frames, 0);
    return out;
}

} // namespace audio
