// With no usable ALSA device, the one line that says sounds play silently is all that reaches
// standard error: none of ALSA's own diagnostics. A binary of its own, because the device is
// looked for once per process. ALSA is pointed at a configuration whose default device cannot
// open, so the outcome is the same with or without a sound card.
#include "platform/audio/SystemSounds.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Collects what is written to file descriptor 2 while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::string path) : m_path(std::move(path)) {
        std::fflush(stderr);
        m_saved = dup(2);
        int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    std::string finish() {
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
    int m_saved = -1;
};

} // namespace

TEST(QuietAlsa, OnlyOurLineWhenNoDeviceOpens) {
    TempFolder folder;
    const std::string config = folder.file("asound.conf");
    std::ofstream(config) << "pcm.!default { type plug slave.pcm \"no_such_pcm\" }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    unsetenv("PELMO_AUDIO_DRIVER");
    unsetenv("G_MESSAGES_DEBUG");

    const std::string path = folder.file("click.wav");
    ASSERT_TRUE(
        audio::WaveFile(audio::kMixerSampleRate, 1, std::vector<std::int16_t>(441, 1000)).write(path));
    auto& sounds = audio::SystemSounds::shared();
    auto id = sounds.create(path);
    ASSERT_TRUE(id);

    StandardErrorCapture capture(folder.file("stderr.txt"));
    sounds.play(*id);
    const std::string written = capture.finish();

    EXPECT_FALSE(sounds.hasOutputDevice());
    EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
    std::istringstream lines(written);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
        count += !line.empty();
    EXPECT_EQ(count, 1) << written;
    EXPECT_NE(written.find("sounds play silently"), std::string::npos) << written;
}
