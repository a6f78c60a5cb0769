// Plays through a real SDL output device: SDL's "dummy" driver, which consumes samples in real
// time like a sound card but needs none. Kept in a binary of its own because the other audio
// tests force the silent output for the whole process.
#include "platform/audio/SoundboardClips.h"
#include "platform/audio/SystemSounds.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using audio::SystemSounds;

TEST(DeviceOutput, PlaysOverlappingSoundsToTheEndAndDisposedOnesFinish) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("PELMO_AUDIO_DRIVER");
    SystemSounds& sounds = SystemSounds::shared();
    TempFolder folder;
    const std::string path = folder.file("short.wav");
    ASSERT_TRUE(
        audio::WaveFile(audio::kMixerSampleRate, 1, std::vector<std::int16_t>(4410, 1000)).write(path));
    auto id = sounds.create(path);
    ASSERT_TRUE(id);

    sounds.play(*id);
    ASSERT_TRUE(sounds.hasOutputDevice());
    sounds.play(*id);
    sounds.dispose(*id);
    sounds.play(*id); // disposed: nothing more starts
    EXPECT_EQ(sounds.playingCount(), 2u);

    // 0.1 s of sound; the dummy device drains it in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sounds.playingCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sounds.playingCount(), 0u);

    sounds.useSilentOutput();
    EXPECT_FALSE(sounds.hasOutputDevice());
}
