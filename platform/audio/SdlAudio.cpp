/*
 * Loads SDL's audio functions, and ALSA's error hook when present, from shared libraries at run
 * time, once per process. get() caches the result of load(), including a null failure, so the
 * reason is logged only on the first call and later calls never retry.
 */
#include "platform/audio/SdlAudio.h"

#include <glib.h>

#include <dlfcn.h>

namespace audio {

namespace {

// Converts the dlsym result to the member's pointer type and returns false when the symbol is
// missing.
template <typename Function> bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const SdlAudio* load() {
    static SdlAudio sdl;
    // ALSA first, so its diagnostics can be redirected before SDL probes for a device.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        // If either ALSA symbol is missing, the handler pointer is cleared, so callers need to
        // test only that pointer.
        if (!bind(alsa, "snd_lib_error_set_handler", sdl.setAlsaErrorHandler) ||
            !bind(alsa, "snd_strerror", sdl.alsaErrorText))
            sdl.setAlsaErrorHandler = nullptr;
    }
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        g_message("No sound: cannot load SDL (%s).", dlerror());
        return nullptr;
    }
    // Binding stops at the first missing function, so dlerror below reports that symbol.
    const bool complete = bind(library, "SDL_GetError", sdl.GetError) &&
                          bind(library, "SDL_InitSubSystem", sdl.InitSubSystem) &&
                          bind(library, "SDL_QuitSubSystem", sdl.QuitSubSystem) &&
                          bind(library, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
                          bind(library, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
                          bind(library, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) &&
                          bind(library, "SDL_NewAudioStream", sdl.NewAudioStream) &&
                          bind(library, "SDL_AudioStreamPut", sdl.AudioStreamPut) &&
                          bind(library, "SDL_AudioStreamFlush", sdl.AudioStreamFlush) &&
                          bind(library, "SDL_AudioStreamAvailable", sdl.AudioStreamAvailable) &&
                          bind(library, "SDL_AudioStreamGet", sdl.AudioStreamGet) &&
                          bind(library, "SDL_FreeAudioStream", sdl.FreeAudioStream);
    if (!complete) {
        g_message("No sound: the SDL library lacks a function (%s).", dlerror());
        return nullptr;
    }
    return &sdl;
}

} // namespace

const SdlAudio* SdlAudio::get() {
    // Initialised once through the language's thread-safe static initialisation.
    static const SdlAudio* sdl = load();
    return sdl;
}

} // namespace audio
