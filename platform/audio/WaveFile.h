#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

// A PCM WAV file held in memory as interleaved signed 16-bit samples.
//
// Reading accepts what system sounds are made from: uncompressed PCM (plain or in the extensible
// header), 8 or 16 bits, mono or stereo, 1000 to 384000 frames a second. 8-bit samples are widened
// to 16 bits. Anything else (compressed encodings, truncated or malformed chunks) is refused with a
// one-sentence reason; a parse never reads outside the given bytes.
//
// Writing always produces the canonical 44-byte-header 16-bit PCM form.
class WaveFile {
public:
    // Files above this size are refused without being read: a system sound is a short clip, and a
    // stray multi-gigabyte file must not be loaded into memory.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

    WaveFile() = default;
    // `samples` are interleaved, `channels` per frame (1 or 2).
    WaveFile(int sampleRate, int channels, std::vector<std::int16_t> samples);

    static std::optional<WaveFile> parse(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    static std::optional<WaveFile> read(const std::string& path, std::string* error = nullptr);

    std::vector<std::uint8_t> encode() const;
    // Writes the encoded file next to `path` under a temporary name and renames it into place, so
    // a reader never sees a partial file and a failed write leaves any earlier file untouched.
    bool write(const std::string& path, std::string* error = nullptr) const;

    int sampleRate() const noexcept { return m_sampleRate; }
    int channels() const noexcept { return m_channels; }
    // Bits per sample of the file this was read from (16 for one built in memory).
    int sourceBits() const noexcept { return m_sourceBits; }
    const std::vector<std::int16_t>& samples() const noexcept { return m_samples; }
    std::size_t frameCount() const noexcept { return m_channels ? m_samples.size() / m_channels : 0; }
    double duration() const noexcept { return m_sampleRate ? double(frameCount()) / m_sampleRate : 0.0; }
    // The channels averaged into one, scaled to [-1, 1).
    std::vector<float> monoFloat() const;

private:
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_sourceBits = 16;
    std::vector<std::int16_t> m_samples;
};

} // namespace audio
