#include "platform/audio/SoundboardClips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace audio {

namespace {

struct Partial {
    double ratio;     // of the fundamental
    double amplitude; // relative to the fundamental
    double delay;     // seconds before it enters (a strummed chord)
};

struct Timbre {
    std::vector<Partial> partials;
    double attack;         // seconds of raised-cosine rise
    double decay;          // time constant of the fundamental's exponential decay, seconds
    bool upperDecayFaster; // struck sounds: partial n decays n times faster (by ratio)
    double tremoloRate;    // Hz, 0 for none
    double tremoloDepth;
};

const double kThird = std::pow(2.0, 4.0 / 12.0);
const double kMinorThird = std::pow(2.0, 3.0 / 12.0);
const double kFifth = std::pow(2.0, 7.0 / 12.0);

const Timbre kFlute{{{1, 1, 0}}, 0.040, 0.9, false, 5.5, 0.15};
const Timbre kOrgan{{{1, 1, 0}, {2, 0.35, 0}, {4, 0.15, 0}}, 0.025, 1.5, false, 0, 0};
const Timbre kGlass{{{1, 1, 0}, {3, 0.25, 0}, {5, 0.10, 0}}, 0.008, 0.30, true, 0, 0};
const Timbre kBell{{{1, 1, 0}, {2.76, 0.35, 0}, {5.40, 0.12, 0}}, 0.005, 0.45, true, 0, 0};
const Timbre kFifthTimbre{{{1, 1, 0}, {kFifth, 0.45, 0}}, 0.015, 0.40, false, 0, 0};
const Timbre kPluck{{{1, 1, 0}, {2, 0.30, 0}, {3, 0.10, 0}}, 0.005, 0.13, true, 0, 0};
const Timbre kChord{{{1, 1, 0}, {kThird, 0.6, 0.03}, {kFifth, 0.5, 0.06}}, 0.030, 0.6, false, 0, 0};
const Timbre kMinor{{{1, 1, 0}, {kMinorThird, 0.6, 0.03}, {kFifth, 0.5, 0.06}}, 0.030, 0.6, false, 0, 0};

struct Clip {
    std::string_view name;
    double frequency;
    const Timbre* timbre;
    double duration;
};

// Rising in pitch across the board. The fundamentals and timbres were chosen together so that no
// partial of one clip comes within 60 Hz of another clip's fundamental.
const std::array<Clip, SoundboardClips::kCount> kClips{{
    {"Dorvik", 261.63, &kFlute, 0.80},
    {"Tessal", 392.00, &kOrgan, 0.60},
    {"Wimber", 523.25, &kGlass, 0.50},
    {"Quorrel", 587.33, &kBell, 0.90},
    {"Lanmoor", 659.26, &kGlass, 0.40},
    {"Fennix", 880.00, &kGlass, 0.35},
    {"Harnel", 1046.50, &kFifthTimbre, 0.50},
    {"Plovey", 1108.73, &kFlute, 0.30},
    {"Kestrin", 1174.66, &kOrgan, 0.45},
    {"Ondle", 1244.51, &kPluck, 0.40},
    {"Brimsel", 1318.51, &kFlute, 0.25},
    {"Tovath", 1396.91, &kPluck, 0.35},
    {"Mernock", 1479.98, &kFifthTimbre, 0.55},
    {"Silvo", 1760.00, &kOrgan, 0.30},
    {"Pardle", 1864.66, &kChord, 0.65},
    {"Vantry", 2093.00, &kMinor, 0.75},
}};

// Peak of the summed partials: loud enough to hear, with room for a few clips to overlap
// before the mix clips.
constexpr double kLevel = 0.55;
constexpr double kRelease = 0.050; // raised-cosine fade at the end, so the clip ends without a click

double raisedCosine(double x) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0));
}

} // namespace

std::string_view SoundboardClips::name(std::size_t index) {
    return kClips.at(index).name;
}

std::optional<std::size_t> SoundboardClips::indexOf(std::string_view name) {
    for (std::size_t i = 0; i < kClips.size(); ++i)
        if (kClips[i].name == name)
            return i;
    return std::nullopt;
}

double SoundboardClips::signatureFrequency(std::size_t index) {
    return kClips.at(index).frequency;
}

WaveFile SoundboardClips::synthesize(std::size_t index) {
    const Clip& clip = kClips.at(index);
    const Timbre& timbre = *clip.timbre;
    double total = 0;
    for (const Partial& p : timbre.partials)
        total += p.amplitude;
    const double gain = kLevel / total;

    const auto frames = static_cast<std::size_t>(std::lround(clip.duration * kSampleRate));
    std::vector<std::int16_t> samples(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / kSampleRate;
        const double release = raisedCosine((clip.duration - t) / kRelease);
        double tremolo = 1.0;
        if (timbre.tremoloRate > 0)
            tremolo = 1.0 - timbre.tremoloDepth * 0.5 *
                                (1.0 - std::cos(2 * std::numbers::pi * timbre.tremoloRate * t));
        double value = 0;
        for (const Partial& p : timbre.partials) {
            const double local = t - p.delay;
            if (local < 0)
                continue;
            const double decay = timbre.upperDecayFaster ? timbre.decay / p.ratio : timbre.decay;
            const double envelope = raisedCosine(local / timbre.attack) * std::exp(-local / decay);
            value +=
                p.amplitude * envelope * std::sin(2 * std::numbers::pi * clip.frequency * p.ratio * local);
        }
        const double sample = gain * value * tremolo * release * 32767.0;
        samples[n] = static_cast<std::int16_t>(std::clamp(std::lround(sample), -32768L, 32767L));
    }
    return WaveFile(kSampleRate, 1, std::move(samples));
}

} // namespace audio
