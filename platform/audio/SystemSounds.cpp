/*
 * Manages the application's sounds. create() decodes a WAV file into a table keyed by id, and the
 * first play() of each sound converts it to mixer format. Each play feeds any running capture and,
 * once an SDL device is open, the VoiceMixer that SDL's audio thread calls through mixCallback.
 * Output moves from NotOpened to Silent or Device on the first play, or to Silent through the
 * environment or useSilentOutput(). One mutex guards the table, the capture and the output state.
 */
#include "platform/audio/SystemSounds.h"

#include "platform/audio/AudioConverter.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/WaveFile.h"
#include "platform/foundation/RunLoop.h"

#include <cstdarg>
#include <cstdlib>
#include <glib.h>

namespace audio {

namespace {

// SDL gives the buffer length in bytes and the mixer counts 16-bit samples, so 1024 bytes become
// 512 samples.
void mixCallback(void* userdata, Uint8* stream, int length) {
    static_cast<VoiceMixer*>(userdata)->mix(reinterpret_cast<std::int16_t*>(stream),
                                            std::size_t(length) / sizeof(std::int16_t));
}

// ALSA writes its own diagnostics to standard error while SDL looks for a device: eight lines on
// a machine without a sound card, ahead of our one line that says so. They go to the debug log
// instead (G_MESSAGES_DEBUG=all shows them). SDL loads the same libasound, so the handler holds
// for its calls too.
const char* alsaErrorText(int error) {
    const SdlAudio* sdl = SdlAudio::get();
    // Falls back to a fixed text when SDL or ALSA's error text function did not load.
    return sdl && sdl->alsaErrorText ? sdl->alsaErrorText(error) : "unknown error";
}

void alsaErrorToDebugLog(const char* file, int line, const char* function, int error, const char* format,
                         ...) {
    va_list args;
    va_start(args, format);
    gchar* text = g_strdup_vprintf(format, args);
    va_end(args);
    // Appends ": " and ALSA's text for the code only when the error is nonzero.
    g_debug("ALSA %s:%d (%s): %s%s%s", file, line, function, text, error ? ": " : "",
            error ? alsaErrorText(error) : "");
    g_free(text);
}

} // namespace

bool SystemSounds::isSilentDriverName(const std::string& name) {
    return name == "dummy" || name == "silent" || name == "none";
}

SystemSounds& SystemSounds::shared() {
    // The instance is allocated once and never deleted, so it is not destroyed at exit.
    static SystemSounds* instance = new SystemSounds();
    return *instance;
}

SystemSounds::SystemSounds() {
    const char* driver = std::getenv("PELMO_AUDIO_DRIVER");
    // Any other value, or no value, leaves the device to be opened on the first play.
    if (driver && isSilentDriverName(driver))
        m_output = Output::Silent;
}

std::optional<SoundId> SystemSounds::create(const std::string& path) {
    // The file is read and checked before the lock is taken, so a slow disk read does not hold up
    // plays.
    std::string error;
    auto wave = WaveFile::read(path, &error);
    if (!wave) {
        g_message("Cannot make a sound of %s: %s", path.c_str(), error.c_str());
        return std::nullopt;
    }
    if (wave->duration() > kMaxSoundSeconds) {
        g_message("Cannot make a sound of %s: it lasts longer than %.0f seconds.", path.c_str(),
                  kMaxSoundSeconds);
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    SoundId id = ++m_lastId;
    // The sound is stored unconverted, and samplesLocked converts it on its first play.
    m_sounds.emplace(id, Sound{std::make_shared<const WaveFile>(std::move(*wave)), nullptr});
    return id;
}

SharedSamples SystemSounds::samplesLocked(Sound& sound) {
    // Conversion happens once. On success the decoded wave is dropped and later plays reuse the
    // samples; on failure both stay as they are, so the next play tries again and logs again.
    if (!sound.samples && sound.source) {
        auto samples = AudioConverter::toMixerFormat(*sound.source);
        if (!samples) {
            const SdlAudio* sdl = SdlAudio::get();
            g_message("Cannot convert a sound to the mixer format: %s",
                      sdl ? sdl->GetError() : "SDL is not available");
            return nullptr;
        }
        sound.samples = std::make_shared<const SampleBuffer>(std::move(*samples));
        sound.source.reset();
    }
    return sound.samples;
}

void SystemSounds::play(SoundId id) {
    std::lock_guard lock(m_mutex);
    auto it = m_sounds.find(id);
    if (it == m_sounds.end())
        return;
    SharedSamples samples = samplesLocked(it->second);
    if (!samples)
        return;
    // The capture records the play before the output is checked, so a silent output still produces
    // a capture.
    if (m_capture && !m_capture->add(samples, core::RunLoop::main().now()))
        g_message("The audio capture is full; a sound played later than %.0f seconds is not recorded.",
                  AudioCapture::kMaxSeconds);
    if (m_output == Output::NotOpened)
        openDeviceLocked();
    // The mixer holds its own reference, so dispose() can remove the sound while it is still
    // playing.
    if (m_output == Output::Device)
        m_mixer.start(std::move(samples));
}

void SystemSounds::dispose(SoundId id) {
    std::lock_guard lock(m_mutex);
    m_sounds.erase(id);
}

bool SystemSounds::contains(SoundId id) const {
    std::lock_guard lock(m_mutex);
    return m_sounds.count(id) != 0;
}

bool SystemSounds::startCapture(const std::string& path) {
    // Returns true when no capture was running, otherwise whether the previous capture was
    // written.
    bool previousWritten = true;
    if (isCapturing())
        previousWritten = stopCapture();
    std::lock_guard lock(m_mutex);
    m_capture = std::make_unique<AudioCapture>(path, core::RunLoop::main().now());
    return previousWritten;
}

bool SystemSounds::stopCapture(std::string* error) {
    std::unique_ptr<AudioCapture> capture;
    {
        std::lock_guard lock(m_mutex);
        // The capture is taken under the lock but written after the lock is released, so plays are
        // not blocked by the file write.
        capture = std::move(m_capture);
    }
    if (!capture) {
        if (error)
            *error = "No capture is running.";
        return false;
    }
    capture->finish(core::RunLoop::main().now());
    std::string why;
    if (capture->write(&why))
        return true;
    g_message("Cannot write the audio capture: %s", why.c_str());
    if (error)
        *error = why;
    return false;
}

bool SystemSounds::isCapturing() const {
    std::lock_guard lock(m_mutex);
    return m_capture != nullptr;
}

void SystemSounds::useSilentOutput() {
    std::lock_guard lock(m_mutex);
    if (m_output == Output::Device) {
        // No callback runs after the close, so the mixer's voices can be cleared. Starting from
        // NotOpened, the state also becomes Silent, so play() does not open a device.
        SdlAudio::get()->CloseAudioDevice(m_device); // waits for the audio thread to finish its callback
        m_device = 0;
        m_mixer.stopAll();
    }
    m_output = Output::Silent;
}

bool SystemSounds::hasOutputDevice() const {
    std::lock_guard lock(m_mutex);
    return m_output == Output::Device;
}

std::size_t SystemSounds::playingCount() const {
    // Asks the mixer directly, without taking the mutex.
    return m_mixer.activeVoices();
}

void SystemSounds::openDeviceLocked() {
    // The state is set first, so every early return below leaves the output Silent and later plays
    // do not try again.
    m_output = Output::Silent;
    const SdlAudio* sdl = SdlAudio::get();
    if (!sdl) {
        g_message("No audio output (SDL is not available); sounds play silently.");
        return;
    }
    if (sdl->setAlsaErrorHandler)
        sdl->setAlsaErrorHandler(alsaErrorToDebugLog);
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g_message("No audio output (%s); sounds play silently.", sdl->GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kMixerSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixerChannels;
    // 512 frames at 44100 Hz is about 11.6 ms per callback.
    want.samples = 512; // about 12 ms: a tap is heard at once
    want.callback = mixCallback;
    want.userdata = &m_mixer;
    // No allowed changes: SDL converts our format to whatever the device wants.
    SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        g_message("No audio device could be opened (%s); sounds play silently.", sdl->GetError());
        // Undoes the subsystem initialisation when no device opens.
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_device = device;
    m_output = Output::Device;
    // Unpausing the device starts SDL's calls to mixCallback.
    sdl->PauseAudioDevice(device, 0);
}

} // namespace audio
