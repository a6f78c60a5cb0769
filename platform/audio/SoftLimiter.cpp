#include "platform/audio/SoftLimiter.h"

#include "platform/audio/MixerFormat.h"

#include <cmath>

namespace audio {

namespace {

// One-pole smoothing coefficients for a time constant in seconds at the mixer rate.
double coefficient(double seconds) {
    return 1 - std::exp(-1 / (seconds * kMixerSampleRate));
}

const double kAttack = coefficient(0.001);
const double kRelease = coefficient(0.150);

// Identity up to the threshold, then a tanh bend that approaches the ceiling without reaching it.
double knee(double value) {
    const double magnitude = std::abs(value);
    if (magnitude <= SoftLimiter::kThreshold)
        return value;
    constexpr double range = SoftLimiter::kCeiling - SoftLimiter::kThreshold;
    const double bent =
        SoftLimiter::kThreshold + range * std::tanh((magnitude - SoftLimiter::kThreshold) / range);
    return std::copysign(bent, value);
}

} // namespace

void SoftLimiter::process(const std::int32_t* in, std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const double sample = in[i];
        const double magnitude = std::abs(sample);
        const double wanted = magnitude > kThreshold ? kThreshold / magnitude : 1.0;
        m_gain += (wanted - m_gain) * (wanted < m_gain ? kAttack : kRelease);
        // Once the gain is back within rounding of unity it is unity, so a quiet mix after a
        // loud one is again bit for bit.
        if (m_gain > 1 - 1e-5)
            m_gain = 1;
        out[i] = static_cast<std::int16_t>(std::lround(knee(sample * m_gain)));
    }
}

} // namespace audio
