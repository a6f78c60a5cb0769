/*
 * Records timed plays and mixes them into a mono 16-bit WAV at the mixer rate. add() turns each
 * play's clock time into a frame offset kept with its shared samples, and finish() stretches the
 * length to the end time. render() and write() mix the stored events through renderSlice, which
 * sums overlaps in 32 bits and passes them through one SoftLimiter. write() streams the mix in
 * slices after a header patched with the final sizes.
 */
#include "platform/audio/AudioCapture.h"

#include "platform/foundation/AtomicFile.h"

#include <algorithm>
#include <cmath>

namespace audio {

AudioCapture::AudioCapture(std::string path, double startTime)
    : m_path(std::move(path)), m_startTime(startTime) {}

// Null or empty samples are accepted without adding an event. Example: 1000 samples played 2.5 s
// after the start get offset llround(2.5 × 44100) = 110250 and raise the frame count to at least
// 111250.
bool AudioCapture::add(SharedSamples samples, double time) {
    if (!samples || samples->empty())
        return true;
    // A clock set back after the capture began places the play at the very start.
    double seconds = std::max(0.0, time - m_startTime);
    // The negated comparison rejects a NaN time as well as any time past kMaxSeconds.
    if (!(seconds <= kMaxSeconds))
        return false;
    auto offset = static_cast<std::size_t>(std::llround(seconds * kMixerSampleRate));
    m_frameCount = std::max(m_frameCount, offset + samples->size());
    m_events.push_back(Event{std::move(samples), offset});
    return true;
}

void AudioCapture::finish(double time) {
    const double seconds = std::clamp(time - m_startTime, 0.0, kMaxSeconds);
    // std::clamp leaves a NaN as NaN, which this check skips, so the length stays unchanged.
    if (std::isfinite(seconds))
        m_frameCount =
            std::max(m_frameCount, static_cast<std::size_t>(std::llround(seconds * kMixerSampleRate)));
}

void AudioCapture::renderSlice(std::size_t begin, std::size_t count, std::int16_t* out,
                               SoftLimiter& limiter) const {
    // 32-bit sums hold many overlapping 16-bit voices until the limiter brings them back. Example:
    // an event at offset 100 with 50 samples, against a slice of 10 frames starting at 120,
    // contributes its samples 20 to 29.
    std::vector<std::int32_t> sum(count, 0);
    const std::size_t end = begin + count;
    for (const Event& event : m_events) {
        const std::size_t eventEnd = event.offset + event.samples->size();
        if (eventEnd <= begin || event.offset >= end)
            continue;
        const std::size_t from = std::max(begin, event.offset);
        const std::size_t to = std::min(end, eventEnd);
        for (std::size_t i = from; i < to; ++i)
            sum[i - begin] += (*event.samples)[i - event.offset];
    }
    limiter.process(sum.data(), out, count);
}

WaveFile AudioCapture::render() const {
    std::vector<std::int16_t> samples(m_frameCount);
    SoftLimiter limiter;
    renderSlice(0, m_frameCount, samples.data(), limiter);
    return WaveFile(kMixerSampleRate, kMixerChannels, std::move(samples));
}

bool AudioCapture::write(std::string* error) const {
    // The header is that of an empty file of the same format, with the sizes filled in.
    std::vector<std::uint8_t> header = WaveFile(kMixerSampleRate, kMixerChannels, {}).encode();
    // Bytes 4 and 40 are the RIFF size (the file length minus 8, hence 36 plus the data) and the
    // data chunk size of the 44-byte canonical WAV header, written little-endian.
    const auto dataSize = static_cast<std::uint32_t>(m_frameCount * sizeof(std::int16_t));
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = std::uint8_t(v >> (8 * i));
    };
    put32(4, 36 + dataSize);
    put32(40, dataSize);

    core::AtomicFile file(m_path);
    bool ok = file.open() && file.write(header.data(), header.size());
    constexpr std::size_t kSlice = 1 << 16;
    std::vector<std::int16_t> slice(kSlice);
    std::vector<std::uint8_t> bytes(kSlice * 2);
    SoftLimiter limiter;
    // Samples go out little-endian. A failed open or write ends the loop and skips the commit, and
    // the file's error is reported.
    for (std::size_t begin = 0; ok && begin < m_frameCount; begin += kSlice) {
        std::size_t count = std::min(kSlice, m_frameCount - begin);
        renderSlice(begin, count, slice.data(), limiter);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[2 * i] = std::uint8_t(std::uint16_t(slice[i]));
            bytes[2 * i + 1] = std::uint8_t(std::uint16_t(slice[i]) >> 8);
        }
        ok = file.write(bytes.data(), count * 2);
    }
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

} // namespace audio
