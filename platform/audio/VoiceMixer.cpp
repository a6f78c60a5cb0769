/*
 * Keeps the playing voices behind one mutex shared by start() on the main thread and mix() on the
 * audio thread. Finished voices stay in the list, adding nothing, until the next start() reaps
 * them.
 */
#include "platform/audio/VoiceMixer.h"

#include <algorithm>

namespace audio {

void VoiceMixer::start(SharedSamples samples) {
    if (!samples || samples->empty())
        return;
    std::lock_guard lock(m_mutex);
    reapLocked();
    // At the cap the oldest voice is cut off to make room; it is the front one, since voices are
    // only ever appended.
    if (m_voices.size() >= kMaxVoices)
        m_voices.erase(m_voices.begin());
    m_voices.push_back(Voice{std::move(samples), 0});
}

void VoiceMixer::mix(std::int16_t* out, std::size_t count) {
    std::lock_guard lock(m_mutex);
    if (m_accumulator.size() < count)
        m_accumulator.resize(count);
    std::fill_n(m_accumulator.begin(), count, 0);
    for (Voice& voice : m_voices) {
        const SampleBuffer& samples = *voice.samples;
        // A voice's position never passes its size, so a finished voice gives n = 0 and adds
        // nothing.
        std::size_t n = std::min(count, samples.size() - voice.position);
        for (std::size_t i = 0; i < n; ++i)
            m_accumulator[i] += samples[voice.position + i];
        voice.position += n;
    }
    m_limiter.process(m_accumulator.data(), out, count);
}

std::size_t VoiceMixer::activeVoices() const {
    std::lock_guard lock(m_mutex);
    return std::count_if(m_voices.begin(), m_voices.end(),
                         [](const Voice& v) { return v.position < v.samples->size(); });
}

void VoiceMixer::stopAll() {
    std::lock_guard lock(m_mutex);
    m_voices.clear();
    m_limiter.reset();
}

void VoiceMixer::reapLocked() {
    std::erase_if(m_voices, [](const Voice& v) { return v.position >= v.samples->size(); });
}

} // namespace audio
