/*
 * Checks the soundboard clips three ways: the shipped resource files must equal the bytes the
 * synthesizer encodes, each clip played through the shared mixer into one capture must be detected
 * as itself and only in its own time slot, and the detector must report nothing for silence, an
 * empty recording or a lone sample. The playback test runs the main run loop on a manual clock, so
 * each clip's position in the capture is set by advance() and not by wall time.
 */
#include "platform/audio/SoundboardClips.h"

#include "platform/audio/ClipDetector.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/RunLoop.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using audio::ClipDetector;
using audio::SoundboardClips;
using audio::SystemSounds;
using audio::WaveFile;

namespace {

// Path of clip index's shipped file under the resource directory that the build defines; both
// tests read the clips from there rather than synthesizing them.
std::string resource(std::size_t index) {
    return std::string(PELMO_RESOURCES_DIR) + "/" + SoundboardClips::fileName(index);
}

// A file that cannot be opened yields an empty vector, which then fails the byte comparison below
// instead of throwing.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SoundboardClips, ShippedFilesAreTheGeneratorsOutput) {
    const char* names[] = {"Dorvik",  "Tessal", "Wimber",  "Quorrel", "Lanmoor", "Fennix",
                           "Harnel",  "Plovey", "Kestrin", "Ondle",   "Brimsel", "Tovath",
                           "Mernock", "Silvo",  "Pardle",  "Vantry"};
    // The name table must hold exactly kCount entries, or the loop would read past it.
    ASSERT_EQ(std::size(names), SoundboardClips::kCount);
    for (std::size_t i = 0; i < SoundboardClips::kCount; ++i) {
        EXPECT_EQ(SoundboardClips::name(i), names[i]);
        EXPECT_EQ(SoundboardClips::indexOf(names[i]), i);
        const WaveFile clip = SoundboardClips::synthesize(i);
        EXPECT_GE(clip.duration(), 0.2) << names[i];
        EXPECT_LE(clip.duration(), 1.0) << names[i];
        EXPECT_TRUE(fileBytes(resource(i)) == clip.encode())
            << resource(i) << " differs from the generator's output: the bundle was not assembled by this build";
    }
    EXPECT_FALSE(SoundboardClips::indexOf("Nobody"));
}

// Each clip, loaded and played like the soundboard does, in a capture of its own time slot: the
// detector must find that clip in its slot and nothing else anywhere, which is the 16 x 16 table
// of "is clip i heard as clip j" with ones only on the diagonal.
TEST(SoundboardClips, EveryClipIsRecognisedAsItselfAndNoOther) {
    SystemSounds& sounds = SystemSounds::shared();
    sounds.useSilentOutput();
    core::RunLoop::main().useManualClock(5000);
    TempFolder folder;
    // Each clip gets 1.5 seconds of capture; clips are checked above to last at most 1 second, so
    // a clip should end before the next slot starts.
    const double slot = 1.5;

    ASSERT_TRUE(sounds.startCapture(folder.file("all.wav")));
    for (std::size_t i = 0; i < SoundboardClips::kCount; ++i) {
        auto id = sounds.create(resource(i));
        ASSERT_TRUE(id) << resource(i);
        sounds.play(*id);
        // Disposing straight after play must not silence the sound already playing; the clip is
        // still expected to be heard once.
        sounds.dispose(*id);
        core::RunLoop::main().advance(slot);
    }
    ASSERT_TRUE(sounds.stopCapture());
    auto capture = WaveFile::read(folder.file("all.wav"));
    ASSERT_TRUE(capture);

    std::vector<std::vector<int>> heard(SoundboardClips::kCount,
                                        std::vector<int>(SoundboardClips::kCount, 0));
    for (const auto& d : ClipDetector::soundboard().detect(*capture)) {
        // The detection's midpoint picks the slot it was played in: a detection from 3.1 s to 3.6
        // s has midpoint 3.35, and 3.35 / 1.5 truncates to slot 2.
        auto played = static_cast<std::size_t>((d.start + d.end) / 2 / slot);
        ASSERT_LT(played, SoundboardClips::kCount);
        EXPECT_LT(d.end, (played + 1) * slot) << d.name << " runs into the next slot";
        // Counts rather than flags, so a clip detected twice in its slot shows as 2 and fails the
        // diagonal check.
        heard[played][d.clip] += 1;
    }
    for (std::size_t i = 0; i < SoundboardClips::kCount; ++i)
        for (std::size_t j = 0; j < SoundboardClips::kCount; ++j)
            EXPECT_EQ(heard[i][j], i == j ? 1 : 0)
                << SoundboardClips::name(i) << " heard as " << SoundboardClips::name(j);
}

TEST(ClipDetector, HearsNothingInSilenceOrAnEmptyRecording) {
    auto detector = ClipDetector::soundboard();
    EXPECT_TRUE(detector.detect(WaveFile(44100, 1, std::vector<std::int16_t>(44100, 0))).empty());
    EXPECT_TRUE(detector.detect(WaveFile()).empty());
    EXPECT_TRUE(detector.detect(WaveFile(44100, 1, {12000})).empty()) << "one click is no clip";
}
