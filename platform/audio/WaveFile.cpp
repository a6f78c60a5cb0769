/*
 * Parses RIFF WAVE bytes into interleaved 16-bit samples, loads them from a size-capped file, and
 * encodes samples back into a 16-bit PCM file. parse() walks the chunks within the bytes present,
 * hands the first format chunk to parseFormat() for its checks and converts the first data chunk.
 * read() only puts the file checks and loading in front of parse(). encode() builds the canonical
 * header, and write() passes its bytes to an atomic file write.
 */
#include "platform/audio/WaveFile.h"

#include "platform/foundation/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace audio {

namespace {

// Little-endian field readers and a writer for the WAV header; every caller checks that the bytes
// lie within the buffer first.
std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint8_t* store16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    return p + 2;
}

// Stores the reason when the caller asked for one and returns false, so each check can end in one
// statement.
bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The sub-format identifier of PCM in an extensible header, after its leading format tag.
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Format {
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// Offsets are those of the standard format chunk: tag, channels, rate at 4, block alignment at 12
// and bits at 14. The extensible form adds an extension size at 16 (at least 22), valid bits at
// 18, and the sub-format identifier from 24, whose first two bytes become the tag.
bool parseFormat(const std::uint8_t* p, std::uint32_t size, Format& format, std::string* error) {
    if (size < 16)
        return fail(error, "The format chunk is too short.");
    std::uint16_t tag = le16(p);
    format.channels = le16(p + 2);
    std::uint32_t rate = le32(p + 4);
    format.blockAlign = le16(p + 12);
    format.bits = le16(p + 14);
    if (tag == kFormatExtensible) {
        if (size < 40 || le16(p + 16) < 22)
            return fail(error, "The extensible format chunk is too short.");
        int validBits = le16(p + 18);
        tag = le16(p + 24);
        // A sub-format other than PCM's identifier sets the tag to 0, which the PCM check below
        // then refuses.
        if (std::memcmp(p + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0)
            tag = 0;
        // Padded samples (for example 12 valid bits in 16) play as their container size.
        if (validBits > format.bits)
            return fail(error, "The format chunk gives more valid bits than the sample holds.");
    }
    if (tag != kFormatPcm)
        return fail(error, "Only uncompressed PCM is supported (encoding " + std::to_string(tag) + ").");
    if (format.channels < 1 || format.channels > 2)
        return fail(error,
                    "Only mono and stereo are supported (" + std::to_string(format.channels) + " channels).");
    if (format.bits != 8 && format.bits != 16)
        return fail(error,
                    "Only 8- and 16-bit samples are supported (" + std::to_string(format.bits) + " bits).");
    if (rate < 1000 || rate > 384000)
        return fail(error, "Unsupported sample rate " + std::to_string(rate) + ".");
    format.sampleRate = static_cast<int>(rate);
    // For example, stereo 16-bit needs 4. Because channels is at least 1 and bits at least 8, the
    // check also keeps blockAlign at least 1, so the frame division in parse() never divides by
    // zero.
    if (format.blockAlign != format.channels * format.bits / 8)
        return fail(error, "The block size does not match the channels and sample size.");
    return true;
}

} // namespace

WaveFile::WaveFile(int sampleRate, int channels, std::vector<std::int16_t> samples)
    : m_sampleRate(sampleRate), m_channels(channels), m_samples(std::move(samples)) {
    // A trailing incomplete frame is dropped: 5 stereo samples become 4. With no channels, nothing
    // is trimmed.
    if (m_channels > 0)
        m_samples.resize(m_samples.size() - m_samples.size() % m_channels); // whole frames only
}

std::optional<WaveFile> WaveFile::parse(std::span<const std::uint8_t> bytes, std::string* error) {
    const std::uint8_t* base = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0) {
        fail(error, "Not a RIFF WAVE file.");
        return std::nullopt;
    }
    // Writers often get the RIFF size wrong (streamed recordings leave it at zero or ~0), so the
    // chunks are walked within the bytes actually present instead.
    std::optional<Format> format;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t offset = 12;
    // Chunks may come in either order. The walk stops once both are found, and later duplicates
    // are ignored. An odd last chunk without its pad byte puts offset past size, which simply ends
    // the loop.
    while (offset + 8 <= size && !(format && data)) {
        const std::uint8_t* header = base + offset;
        std::size_t chunkSize = le32(header + 4);
        std::size_t available = size - offset - 8;
        bool isFormat = std::memcmp(header, "fmt ", 4) == 0;
        bool isData = std::memcmp(header, "data", 4) == 0;
        // Checking against the bytes actually left keeps every later read of this chunk inside the
        // buffer.
        if (chunkSize > available) {
            fail(error, isData ? "The sample data is truncated." : "A chunk runs past the end of the file.");
            return std::nullopt;
        }
        if (isFormat && !format) {
            Format f;
            if (!parseFormat(header + 8, static_cast<std::uint32_t>(chunkSize), f, error))
                return std::nullopt;
            format = f;
        } else if (isData && !data) {
            data = header + 8;
            dataSize = chunkSize;
        }
        offset += 8 + chunkSize + (chunkSize & 1); // chunks are padded to an even size
    }
    if (!format) {
        fail(error, "The file has no format chunk.");
        return std::nullopt;
    }
    if (!data) {
        fail(error, "The file has no sample data.");
        return std::nullopt;
    }

    // frames * blockAlign never exceeds dataSize, so the conversion loops below read only bytes of
    // the data chunk.
    std::size_t frames = dataSize / format->blockAlign; // a trailing partial frame is dropped
    std::vector<std::int16_t> samples(frames * format->channels);
    if (format->bits == 8) {
        // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>((int(data[i]) - 128) * 256);
    } else {
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(le16(data + 2 * i));
    }
    WaveFile wave(format->sampleRate, format->channels, std::move(samples));
    wave.m_sourceBits = format->bits;
    return wave;
}

std::optional<WaveFile> WaveFile::read(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(error, "No such file: " + path);
        return std::nullopt;
    }
    auto fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        fail(error, "Cannot read " + path + ": " + ec.message());
        return std::nullopt;
    }
    if (fileSize > kMaxFileBytes) {
        fail(error, "The file is too large for a sound: " + path);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized from file_size(). A file that shrank before the read makes the read fail
    // rather than parse zeros.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        fail(error, "Cannot read " + path);
        return std::nullopt;
    }
    return parse(bytes, error);
}

std::vector<std::uint8_t> WaveFile::encode() const {
    // The output is always 16-bit, two bytes per sample, so the data chunk is twice the sample
    // count.
    const auto dataSize = static_cast<std::uint32_t>(m_samples.size() * 2);
    std::vector<std::uint8_t> out(44 + std::size_t(dataSize));
    std::uint8_t* p = out.data();
    auto tag = [&](const char* t) { p = std::copy_n(t, 4, p); };
    auto u16 = [&](std::uint16_t v) { p = store16(p, v); };
    auto u32 = [&](std::uint32_t v) {
        p = store16(p, std::uint16_t(v));
        p = store16(p, std::uint16_t(v >> 16));
    };
    tag("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(kFormatPcm);
    u16(std::uint16_t(m_channels));
    u32(std::uint32_t(m_sampleRate));
    // Byte rate and block alignment for 16-bit samples; for example, 44100 Hz stereo gives 176400
    // and 4.
    u32(std::uint32_t(m_sampleRate * m_channels * 2));
    u16(std::uint16_t(m_channels * 2));
    u16(16);
    tag("data");
    u32(dataSize);
    for (std::int16_t s : m_samples)
        p = store16(p, std::uint16_t(s));
    return out;
}

bool WaveFile::write(const std::string& path, std::string* error) const {
    std::string why;
    if (core::FileSystem::writeAtomically(path, core::Data(encode()), &why))
        return true;
    return fail(error, why);
}

std::vector<float> WaveFile::monoFloat() const {
    std::vector<float> out(frameCount());
    for (std::size_t f = 0; f < out.size(); ++f) {
        int sum = 0;
        for (int c = 0; c < m_channels; ++c)
            sum += m_samples[f * m_channels + c];
        // Dividing the channel average by 32768 maps -32768 to -1 and 32767 to just under 1.
        out[f] = float(sum) / float(m_channels) / 32768.0f;
    }
    return out;
}

} // namespace audio
