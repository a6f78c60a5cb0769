#pragma once

#include "platform/audio/AudioCapture.h"
#include "platform/audio/MixerFormat.h"
#include "platform/audio/VoiceMixer.h"
#include "platform/audio/WaveFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace audio {

// Identifies a created sound; never 0, never reused within the process.
using SoundId = std::uint32_t;

// The process-wide player of short sounds (button clicks, soundboard clips).
//
// create() reads and checks a WAV file once; the sound is converted to the mixer format when it is
// first played (an application creates its sounds at start-up, and a run may play few of them).
// play() starts it and returns at once, and several plays of the same or different sounds overlap and are
// mixed. dispose() forgets the sound: its identifier plays nothing from then on, but an instance already
// playing finishes (the phone's system sounds behave so, and cutting a clip off mid-way clicks).
//
// Output goes to the default SDL audio device, opened on the first play. When no device can be
// opened (no sound card, a CI machine) or the silent output is forced (environment variable
// PELMO_AUDIO_DRIVER=dummy, or useSilentOutput()), playing still takes place, just inaudibly: the
// capture records it all the same.
//
// Capture: between startCapture() and stopCapture() every play is also recorded, at its time on
// core::RunLoop::main()'s clock (see AudioCapture), and stopCapture() writes the WAV file.
//
// Meant for the main thread; the calls are nevertheless serialised by a lock.
class SystemSounds {
public:
    // Values of PELMO_AUDIO_DRIVER that force the silent output.
    static bool isSilentDriverName(const std::string& name);

    // Created on first use, never destroyed (the audio thread may still be running at exit).
    static SystemSounds& shared();

    // Longer files are refused: system sounds are short effects, and a long file at a low rate
    // would grow several-fold in memory once converted to the mixer format.
    static constexpr double kMaxSoundSeconds = 30;

    // Nothing for a missing, unreadable, unsupported or too long file (the reason is logged).
    std::optional<SoundId> create(const std::string& path);
    // Unknown and disposed identifiers play nothing.
    void play(SoundId id);
    void dispose(SoundId id);
    bool contains(SoundId id) const;

    // Starts recording into `path`; a capture already running is written out first. Returns false
    // when that earlier capture could not be written.
    bool startCapture(const std::string& path);
    // Ends the capture now, on the main loop's clock, and writes it; false when nothing was
    // capturing or the file could not be written.
    bool stopCapture(std::string* error = nullptr);
    bool isCapturing() const;

    // Closes the device if one is open and never opens one again.
    void useSilentOutput();
    bool hasOutputDevice() const;
    // Instances still sounding on the device (always 0 on the silent output).
    std::size_t playingCount() const;

    SystemSounds(const SystemSounds&) = delete;
    SystemSounds& operator=(const SystemSounds&) = delete;

private:
    SystemSounds();
    ~SystemSounds() = delete;
    void openDeviceLocked();

    enum class Output { NotOpened, Device, Silent };

    mutable std::mutex m_mutex;
    struct Sound {
        std::shared_ptr<const WaveFile> source; // until the first play converts it
        SharedSamples samples;
    };
    // The mixer-format samples of `sound`, converting it on its first play; null when SDL cannot.
    static SharedSamples samplesLocked(Sound& sound);

    std::map<SoundId, Sound> m_sounds;
    SoundId m_lastId = 0;
    Output m_output = Output::NotOpened;
    std::uint32_t m_device = 0;
    VoiceMixer m_mixer;
    std::unique_ptr<AudioCapture> m_capture;
};

} // namespace audio
