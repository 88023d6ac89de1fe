#include "platform/audio/SdlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::audio {
namespace {

// ALSA writes its own errors to standard error while SDL looks for a device; on a host
// without a sound card that is a screenful for every program. The reason that counts
// reaches the user as the one line about the fallback or the failed open instead.
void quiet_alsa_library_messages(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(quiet_alsa_library_messages);
  // Kept loaded, so that SDL finds the library with the handler in place.
}

template <class Function>
void resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
}

bool has_calls_for(const SdlLibrary& library, SdlUse use) {
  bool common = library.set_hint && library.init_subsystem && library.get_error && library.open_device &&
                library.close_device && library.pause_device && library.clear_queue;
  if (use == SdlUse::output) return common && library.queue && library.queued_size;
  return common && library.dequeue;
}

}  // namespace

SdlLibrary* sdl_library(SdlUse use, std::string& error) {
  static std::mutex mutex;
  static SdlLibrary library;
  static bool loaded = false;
  static bool initialised = false;
  std::lock_guard lock(mutex);
  if (!loaded) {
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      error = std::string("cannot load SDL2: ") + dlerror();
      return nullptr;
    }
    // Each call is looked up even where an earlier one is missing: the other use may not need it.
    resolve(handle, "SDL_SetHint", library.set_hint);
    resolve(handle, "SDL_InitSubSystem", library.init_subsystem);
    resolve(handle, "SDL_GetError", library.get_error);
    resolve(handle, "SDL_OpenAudioDevice", library.open_device);
    resolve(handle, "SDL_CloseAudioDevice", library.close_device);
    resolve(handle, "SDL_PauseAudioDevice", library.pause_device);
    resolve(handle, "SDL_ClearQueuedAudio", library.clear_queue);
    resolve(handle, "SDL_QueueAudio", library.queue);
    resolve(handle, "SDL_GetQueuedAudioSize", library.queued_size);
    resolve(handle, "SDL_DequeueAudio", library.dequeue);
    loaded = true;
  }
  if (!has_calls_for(library, use)) {
    error = use == SdlUse::output ? "SDL2 lacks an audio call" : "SDL2 lacks an audio capture call";
    return nullptr;
  }
  if (!initialised) {
    // The program's own signal handling stays as it is: SDL must not swallow Ctrl-C.
    library.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    silence_alsa();
    if (library.init_subsystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("no SDL audio: ") + library.get_error();
      return nullptr;
    }
    initialised = true;
  }
  return &library;
}

SDL_AudioDeviceID open_audio_device(SdlLibrary& library, SdlUse use, const AudioFormat& format) {
  SDL_AudioSpec wanted{};
  wanted.freq = format.rate;
  wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  return library.open_device(nullptr, use == SdlUse::capture ? 1 : 0, &wanted, &obtained, 0);
}

}  // namespace platform::audio
