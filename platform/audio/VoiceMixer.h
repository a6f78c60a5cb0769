#pragma once

#include "platform/audio/MixerFormat.h"
#include "platform/audio/SoftLimiter.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace audio {

// The sounds currently playing on the output device. The main thread starts voices; the device's
// audio thread pulls mixed samples. Each voice keeps its own reference to its samples, so a sound
// disposed of while playing still finishes.
class VoiceMixer {
public:
    // More simultaneous voices than this and the oldest is cut off: rapid taps on a long clip
    // must not pile up without bound.
    static constexpr std::size_t kMaxVoices = 32;

    void start(SharedSamples samples);
    // Writes `count` mixed samples to `out`: the sum of every voice through the soft limiter,
    // silence where nothing plays. Called on the audio thread.
    void mix(std::int16_t* out, std::size_t count);
    std::size_t activeVoices() const;
    void stopAll();

private:
    struct Voice {
        SharedSamples samples;
        std::size_t position = 0;
    };
    // Drops finished voices; done on the main thread so the audio thread never frees memory.
    void reapLocked();

    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    std::vector<std::int32_t> m_accumulator;
    SoftLimiter m_limiter;
};

} // namespace audio
