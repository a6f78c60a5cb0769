#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

// Every sound is converted once, when it is created, to the single format the mixer and the
// capture work in: signed 16-bit mono at 44100 Hz. Mixing is then plain addition of samples, and
// a capture is exactly what the mixer would have produced.
inline constexpr int kMixerSampleRate = 44100;
inline constexpr int kMixerChannels = 1;

// Mixer-format samples of one sound, shared by the sound table, the voices playing it and the
// capture, so disposing of a sound never pulls the samples from under a voice still sounding.
using SampleBuffer = std::vector<std::int16_t>;
using SharedSamples = std::shared_ptr<const SampleBuffer>;

} // namespace audio
