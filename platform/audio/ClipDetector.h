#pragma once

#include "platform/audio/WaveFile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace audio {

// Finds known clips in a recording by the strength of each clip's signature frequency, measured
// with a Hann-windowed Goertzel filter in windows of about 93 ms that advance by a quarter
// window. A clip counts as sounding in a window when its signature's amplitude reaches the
// threshold (a fraction of full scale); consecutive such windows make one detection.
//
// It tells clips apart only when no clip has energy near another's signature frequency, as the
// soundboard clips are built (SoundboardClips).
class ClipDetector {
public:
    struct Signature {
        std::string name;
        double frequency; // Hz
    };
    struct Detection {
        std::size_t clip; // index into the signatures
        std::string name;
        double start; // seconds from the start of the recording
        double end;
        double peak; // largest amplitude seen, as a fraction of full scale
    };

    static constexpr double kDefaultThreshold = 0.03;

    explicit ClipDetector(std::vector<Signature> signatures, double threshold = kDefaultThreshold);
    // The sixteen soundboard clips.
    static ClipDetector soundboard();

    // Ordered by start time, then clip.
    std::vector<Detection> detect(const WaveFile& recording) const;
    // The names of the clips found, each once, in order of first appearance.
    std::vector<std::string> detectedNames(const WaveFile& recording) const;

private:
    std::vector<Signature> m_signatures;
    double m_threshold;
};

} // namespace audio
