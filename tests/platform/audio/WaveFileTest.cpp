/*
 * Checks the WAVE reader and writer against byte images built by hand. Small helpers write
 * little-endian integers, four-letter tags and chunks, and riff wraps chunks into a whole file, so
 * each test can place, pad, leave out or damage any part. Round trips through encode and parse,
 * and through write and read on disk in a TempFolder, confirm that samples, rate and channel count
 * come back. Files it cannot play, and every truncated prefix of a valid file, must fail to parse,
 * and where an error string is passed it must be filled.
 */
#include "platform/audio/WaveFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using audio::WaveFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as the RIFF format stores integers.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
// Appended byte by byte: GCC 12 warns falsely about range inserts into a vector of bytes.
void append(Bytes& b, const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        b.push_back(static_cast<const std::uint8_t*>(bytes)[i]);
}
void tag(Bytes& b, const char* t) {
    append(b, t, 4);
}

// Builds id, 32-bit body size and body. An odd body gets one zero pad byte that the size field
// does not count, so a 3-byte body takes 4 bytes after the header.
Bytes chunk(const char* id, const Bytes& body) {
    Bytes b;
    tag(b, id);
    put32(b, std::uint32_t(body.size()));
    append(b, body.data(), body.size());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// A blockAlign of -1 means derive it; any other value forces the field so a header can disagree
// with itself.
Bytes fmtBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
              int blockAlign = -1) {
    Bytes b;
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    // Derived as channels × bits / 8; stereo 16-bit gives 4 bytes per frame.
    std::uint16_t align = blockAlign >= 0 ? std::uint16_t(blockAlign) : std::uint16_t(channels * bits / 8);
    // The byte-rate field is rate × align, e.g. 8000 × 4 = 32000.
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    return b;
}

// Extensible header whose sub-format is PCM (tag 1) or IEEE float (tag 3).
Bytes extensibleBody(std::uint16_t subFormat, std::uint16_t channels, std::uint32_t rate,
                     std::uint16_t bits) {
    Bytes b = fmtBody(0xFFFE, channels, rate, bits);
    // The extension size 22 counts what follows: 2 bytes of bits, 4 of channel mask, 2 of
    // sub-format and the 14-byte tail.
    put16(b, 22);
    put16(b, bits);
    // The channel mask written depends only on whether the file is mono.
    put32(b, channels == 1 ? 4 : 3);
    put16(b, subFormat);
    const std::uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    append(b, tail, sizeof tail);
    return b;
}

Bytes riff(std::initializer_list<Bytes> chunks) {
    Bytes body;
    tag(body, "WAVE");
    for (const Bytes& c : chunks)
        append(body, c.data(), c.size());
    Bytes b;
    tag(b, "RIFF");
    // The RIFF size covers the WAVE tag and every chunk, but not the 8-byte RIFF header itself.
    put32(b, std::uint32_t(body.size()));
    append(b, body.data(), body.size());
    return b;
}

Bytes pcm16(std::initializer_list<std::int16_t> samples) {
    Bytes b;
    for (auto s : samples)
        put16(b, std::uint16_t(s));
    return b;
}

} // namespace

TEST(WaveFile, EncodesAndParsesBack) {
    for (int channels : {1, 2}) {
        WaveFile original(22050, channels, {0, 1, -1, 32767, -32768, 1234});
        std::string error;
        auto parsed = WaveFile::parse(original.encode(), &error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->sampleRate(), 22050);
        EXPECT_EQ(parsed->channels(), channels);
        EXPECT_EQ(parsed->samples(), original.samples());
        // Six samples make 6 mono frames or 3 stereo frames.
        EXPECT_EQ(parsed->frameCount(), 6u / channels);
        // A 44-byte header plus 6 samples × 2 bytes.
        EXPECT_EQ(original.encode().size(), 44u + 12u);
    }
}

TEST(WaveFile, ReadsEightBitExtensibleAndPaddedChunks) {
    // 8-bit samples are unsigned around 128.
    auto eight = WaveFile::parse(riff({chunk("fmt ", fmtBody(1, 1, 8000, 8)), chunk("data", {0, 128, 255})}));
    ASSERT_TRUE(eight);
    // Each byte has 128 subtracted and is shifted up 8 bits: 0 → -32768, 128 → 0, 255 → 127 × 256
    // = 32512.
    EXPECT_EQ(eight->samples(), (std::vector<std::int16_t>{-32768, 0, 32512}));
    EXPECT_EQ(eight->sourceBits(), 8);

    // An odd-sized chunk before the format is padded to an even size; data may come first; a
    // trailing partial frame is dropped.
    auto padded = WaveFile::parse(riff({chunk("LIST", {1, 2, 3}), chunk("data", pcm16({5, 6, 7})),
                                        chunk("fmt ", fmtBody(1, 2, 44100, 16))}));
    ASSERT_TRUE(padded);
    // Three samples in stereo make one whole frame (5, 6); the 7 is half a frame and is dropped.
    EXPECT_EQ(padded->samples(), (std::vector<std::int16_t>{5, 6}));

    auto extensible = WaveFile::parse(
        riff({chunk("fmt ", extensibleBody(1, 2, 48000, 16)), chunk("data", pcm16({-3, 4}))}));
    ASSERT_TRUE(extensible);
    EXPECT_EQ(extensible->sampleRate(), 48000);
    EXPECT_EQ(extensible->samples(), (std::vector<std::int16_t>{-3, 4}));
}

TEST(WaveFile, RefusesWhatItCannotPlay) {
    const Bytes data = chunk("data", pcm16({1, 2}));
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"no format", riff({data})},
        {"no data", riff({chunk("fmt ", fmtBody(1, 1, 8000, 16))})},
        {"short format", riff({chunk("fmt ", Bytes(12, 0)), data})},
        {"float", riff({chunk("fmt ", fmtBody(3, 1, 8000, 32)), data})},
        {"ADPCM", riff({chunk("fmt ", fmtBody(2, 1, 8000, 4)), data})},
        {"extensible float", riff({chunk("fmt ", extensibleBody(3, 1, 8000, 16)), data})},
        {"24-bit", riff({chunk("fmt ", fmtBody(1, 1, 8000, 24)), data})},
        {"no channels", riff({chunk("fmt ", fmtBody(1, 0, 8000, 16)), data})},
        {"six channels", riff({chunk("fmt ", fmtBody(1, 6, 8000, 16)), data})},
        {"zero rate", riff({chunk("fmt ", fmtBody(1, 1, 0, 16)), data})},
        {"absurd rate", riff({chunk("fmt ", fmtBody(1, 1, 0xFFFFFFFF, 16)), data})},
        {"block size mismatch", riff({chunk("fmt ", fmtBody(1, 2, 8000, 16, 2)), data})},
    };
    // Each case must fail and must leave a message, so no refusal goes unexplained.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WaveFile::parse(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(WaveFile, RefusesEveryTruncationOfAValidFile) {
    const Bytes whole = riff({chunk("fmt ", fmtBody(1, 2, 8000, 16)), chunk("data", pcm16({1, 2, 3, 4}))});
    ASSERT_TRUE(WaveFile::parse(whole));
    // Tries every prefix length from 0 bytes up to one short of the whole file.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // A copy of exactly `size` bytes, so the sanitizer sees any read past the end.
        Bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(WaveFile::parse(part)) << size << " bytes";
    }
    // A data chunk claiming more than the file holds, as a streamed recording leaves it.
    Bytes lying = whole;
    // The file is 12 bytes of RIFF header, 24 of fmt chunk and then the data chunk at offset 36,
    // so this byte is the low byte of the data size: 8 becomes 255 while only 8 bytes follow.
    lying[lying.size() - 12] = 0xFF;
    std::string error;
    EXPECT_FALSE(WaveFile::parse(lying, &error));
    // The exact wording is checked, so changing the message breaks this test.
    EXPECT_EQ(error, "The sample data is truncated.");
}

TEST(WaveFile, ReadsAndWritesFiles) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(WaveFile::read(folder.file("missing.wav"), &error));
    // A directory path must be refused, not read as empty sound data.
    EXPECT_FALSE(WaveFile::read(folder.path().string(), &error)) << "a folder is not a sound";

    const std::string path = folder.file("tone.wav");
    { std::ofstream(path) << "an older file"; }
    WaveFile wave(11025, 1, {1, 2, 3});
    ASSERT_TRUE(wave.write(path, &error)) << error;
    auto back = WaveFile::read(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->samples(), wave.samples());
    // Nothing is left behind besides the file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // Writing into a folder that does not exist must fail and fill the error.
    EXPECT_FALSE(wave.write(folder.file("no-such-folder/tone.wav"), &error));
    EXPECT_FALSE(error.empty());
}
