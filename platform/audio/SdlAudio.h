#pragma once

#include <SDL.h>

namespace audio {

// The SDL functions the audio module calls, looked up in SDL's shared library when sound is first
// needed (the first conversion or the first play) rather than linked: SDL brings some forty
// libraries (sound servers, codecs, windowing) whose loading would otherwise be paid by every run
// at start-up, including the many that never play a sound.
struct SdlAudio {
    // Loads SDL on the first call; null when its library or one of the functions is missing (the
    // reason is logged once). Never unloaded.
    static const SdlAudio* get();

    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&::SDL_NewAudioStream) NewAudioStream = nullptr;
    decltype(&::SDL_AudioStreamPut) AudioStreamPut = nullptr;
    decltype(&::SDL_AudioStreamFlush) AudioStreamFlush = nullptr;
    decltype(&::SDL_AudioStreamAvailable) AudioStreamAvailable = nullptr;
    decltype(&::SDL_AudioStreamGet) AudioStreamGet = nullptr;
    decltype(&::SDL_FreeAudioStream) FreeAudioStream = nullptr;

    // ALSA's error handler hook, from the ALSA library SDL itself loads; null without ALSA.
    using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                      const char* format, ...);
    int (*setAlsaErrorHandler)(AlsaErrorHandler) = nullptr;
    const char* (*alsaErrorText)(int) = nullptr;
};

} // namespace audio
