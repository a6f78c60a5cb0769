#pragma once

#include "platform/audio/MixerFormat.h"
#include "platform/audio/WaveFile.h"

#include <cstddef>
#include <optional>

namespace audio {

// Converts decoded WAV samples to the mixer format (SDL's audio stream does the resampling and
// the down-mix of stereo).
class AudioConverter {
public:
    // Nothing when SDL cannot build a converter for the source format.
    static std::optional<SampleBuffer> toMixerFormat(const WaveFile& wave);
    // The length of `wave` at the mixer's rate, in frames.
    static std::size_t mixerFrameCount(const WaveFile& wave);
};

} // namespace audio
