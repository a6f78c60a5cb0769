#pragma once

#include "platform/audio/MixerFormat.h"
#include "platform/audio/SoftLimiter.h"
#include "platform/audio/WaveFile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace audio {

// A recording of everything played, for tests and scenarios: each play is placed at its clock
// time relative to the start of the capture, so under a manual or virtual clock the result is the
// same on every run regardless of how fast the machine is. Plays are kept as events and mixed
// only when the file is written, as the device's mixer does: overlapping sounds are summed and
// brought into 16 bits by the same soft limiter.
//
// The file is mixer format (16-bit mono, 44100 Hz) and runs from the start of the capture to its
// end (finish()), so its timeline is the run's; a sound still playing then is kept to its end.
class AudioCapture {
public:
    // Plays placed later than this after the start are dropped, which bounds the file at about
    // 80 MB even when a virtual clock has leapt ahead by hours.
    static constexpr double kMaxSeconds = 15 * 60;

    AudioCapture(std::string path, double startTime);

    const std::string& path() const noexcept { return m_path; }
    double startTime() const noexcept { return m_startTime; }
    // False when the play was dropped (beyond kMaxSeconds).
    bool add(SharedSamples samples, double time);
    // Marks the end of the capture: the file runs at least until `time` (at most kMaxSeconds).
    void finish(double time);
    std::size_t frameCount() const noexcept { return m_frameCount; }

    // The mix, in memory.
    WaveFile render() const;
    // Writes the mix to path() atomically, in slices so a long capture never sits in memory twice.
    bool write(std::string* error = nullptr) const;

private:
    struct Event {
        SharedSamples samples;
        std::size_t offset;
    };
    // Slices are rendered in order through one limiter, whose gain runs on from slice to slice.
    void renderSlice(std::size_t begin, std::size_t count, std::int16_t* out, SoftLimiter& limiter) const;

    std::string m_path;
    double m_startTime;
    std::vector<Event> m_events;
    std::size_t m_frameCount = 0;
};

} // namespace audio
