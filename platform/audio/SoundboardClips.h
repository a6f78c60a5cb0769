#pragma once

#include "platform/audio/WaveFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace audio {

// The soundboard's sixteen clips, synthesised: each a short note or chord with a soft attack and
// a decay, of its own pitch and timbre (flute, organ, glass, bell, fifth, pluck, major and minor
// chord). The application ships the output of this synthesis as <Name>.wav in its resources; the
// generator tool writes them and a test checks the shipped files are byte for byte its output.
//
// Every clip's fundamental is at least 60 Hz away from every partial of every other clip, so a
// capture can be searched for each clip by the energy at its fundamental (ClipDetector).
class SoundboardClips {
public:
    static constexpr std::size_t kCount = 16;
    static constexpr int kSampleRate = 22050;

    // In soundboard order: "Dorvik", "Tessal", ... "Vantry".
    static std::string_view name(std::size_t index);
    static std::optional<std::size_t> indexOf(std::string_view name);
    static std::string fileName(std::size_t index) { return std::string(name(index)) + ".wav"; }
    // The frequency that identifies the clip (its fundamental), in Hz.
    static double signatureFrequency(std::size_t index);
    // Deterministic: the same samples on every call and every run.
    static WaveFile synthesize(std::size_t index);
};

} // namespace audio
