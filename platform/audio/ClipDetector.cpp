/*
 * Scans a recording for known clips by the amplitude at each clip's signature frequency. detect()
 * slides a Hann window over the mono samples a quarter window at a time and measures every
 * signature with goertzelAmplitude. It keeps one open detection per signature, which grows while
 * the amplitude stays at or above the threshold and is emitted when it drops. detectedNames()
 * reduces the sorted detections to distinct names.
 */
#include "platform/audio/ClipDetector.h"

#include "platform/audio/SoundboardClips.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace audio {

namespace {

// Amplitude of the component at `frequency` in `window` (already multiplied by the Hann window).
double goertzelAmplitude(const std::vector<double>& window, double frequency, int sampleRate,
                         double windowGain) {
    // This is the Goertzel recurrence. After the loop, s1 and s2 give the real and imaginary parts
    // of the single DFT bin at w radians per sample.
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double x : window) {
        double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double real = s1 - s2 * std::cos(w);
    const double imaginary = s2 * std::sin(w);
    // A sine of amplitude A gives a magnitude of A times half the window's sum.
    return 2 * std::sqrt(real * real + imaginary * imaginary) / windowGain;
}

} // namespace

ClipDetector::ClipDetector(std::vector<Signature> signatures, double threshold)
    : m_signatures(std::move(signatures)), m_threshold(threshold) {}

ClipDetector ClipDetector::soundboard() {
    std::vector<Signature> signatures;
    for (std::size_t i = 0; i < SoundboardClips::kCount; ++i)
        signatures.push_back({std::string(SoundboardClips::name(i)), SoundboardClips::signatureFrequency(i)});
    return ClipDetector(std::move(signatures));
}

std::vector<ClipDetector::Detection> ClipDetector::detect(const WaveFile& recording) const {
    const int rate = recording.sampleRate();
    const std::vector<float> mono = recording.monoFloat();
    std::vector<Detection> found;
    if (rate <= 0 || mono.empty())
        return found;

    // 4096 samples at 44100 Hz: fine enough to resolve signatures 60 Hz apart.
    const std::size_t size = std::max<std::size_t>(64, std::size_t(std::lround(0.0929 * rate)));
    const std::size_t hop = size / 4;
    std::vector<double> hann(size);
    // The window's sum scales the Goertzel magnitude back to the amplitude of a sine.
    double hannSum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size - 1));
        hannSum += hann[i];
    }

    // Holds one in-progress detection per signature, indexed like m_signatures.
    std::vector<std::optional<Detection>> open(m_signatures.size());
    std::vector<double> window(size);
    // The last window may run past the end; the missing samples count as silence.
    for (std::size_t begin = 0;; begin += hop) {
        for (std::size_t i = 0; i < size; ++i)
            window[i] = begin + i < mono.size() ? mono[begin + i] * hann[i] : 0.0;
        // Times cover only real samples, so a zero-padded last window ends at the recording's end.
        const double start = double(begin) / rate;
        const double end = double(std::min(begin + size, mono.size())) / rate;
        for (std::size_t s = 0; s < m_signatures.size(); ++s) {
            double amplitude = goertzelAmplitude(window, m_signatures[s].frequency, rate, hannSum);
            auto& current = open[s];
            if (amplitude >= m_threshold) {
                if (!current)
                    current = Detection{s, m_signatures[s].name, start, end, amplitude};
                current->end = end;
                current->peak = std::max(current->peak, amplitude);
            } else if (current) {
                found.push_back(*current);
                current.reset();
            }
        }
        // The loop stops once a window has covered the last sample, so every sample is seen even
        // when the length is not a multiple of the hop.
        if (begin + size >= mono.size())
            break;
    }
    // Detections still open here last until the end of the recording.
    for (auto& current : open)
        if (current)
            found.push_back(*current);
    std::sort(found.begin(), found.end(), [](const Detection& a, const Detection& b) {
        return a.start != b.start ? a.start < b.start : a.clip < b.clip;
    });
    return found;
}

std::vector<std::string> ClipDetector::detectedNames(const WaveFile& recording) const {
    std::vector<std::string> names;
    // A linear search keeps names in the order they first appear among the sorted detections.
    for (const Detection& d : detect(recording))
        if (std::find(names.begin(), names.end(), d.name) == names.end())
            names.push_back(d.name);
    return names;
}

} // namespace audio
