#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

// Brings the sum of the playing voices back into 16 bits without ever clipping it.
//
// Below the threshold (0.8 of full scale) a sample passes through untouched, so one clip at an
// ordinary level comes out bit for bit. Above it, a gain follower turns the whole mix down: it
// falls within about a millisecond when the sum gets louder and recovers over about 150 ms, so
// six or sixteen clips together sound like a louder chord, not a distorted one. A soft knee
// catches what goes past the threshold while the gain is still falling; it bends towards a
// ceiling below full scale and never reaches it.
//
// The gain carries over from one call to the next: the device's buffers and the capture's slices
// are the pieces of one stream.
class SoftLimiter {
public:
    static constexpr double kThreshold = 0.8 * 32767;
    static constexpr double kCeiling = 0.97 * 32767;

    void process(const std::int32_t* in, std::int16_t* out, std::size_t count);
    // Back to unity gain, as for a new stream.
    void reset() noexcept { m_gain = 1; }
    double gain() const noexcept { return m_gain; }

private:
    double m_gain = 1;
};

} // namespace audio
