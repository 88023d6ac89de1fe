// The sdl capture member: SDL2 audio capture, for people. libSDL2 is loaded when first
// needed; without it, or without a capture device, the open fails with the reason.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <mutex>

#include "platform/audio/WaveInBackend.h"

namespace platform::audio {
namespace {

// The few SDL calls capture makes, resolved from the shared library.
struct SdlCapture {
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_OpenAudioDevice) open_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_device = nullptr;
  decltype(&SDL_DequeueAudio) dequeue = nullptr;
  decltype(&SDL_ClearQueuedAudio) clear_queue = nullptr;
  bool loaded = false;
  bool initialised = false;
};

// ALSA writes its own errors to standard error while SDL looks for a device; on a host
// without a sound card that is a screenful for every program. The reason that counts
// reaches the user as the one line about the failed open instead.
void quiet_alsa_library_messages(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(quiet_alsa_library_messages);
  // Kept loaded, so that SDL finds the library with the handler in place.
}

template <class Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loads SDL and starts its audio once per process; a failed start is tried again at the
// next open.
SdlCapture* sdl(std::string& error) {
  static std::mutex mutex;
  static SdlCapture library;
  std::lock_guard lock(mutex);
  if (!library.loaded) {
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      error = std::string("cannot load SDL2: ") + dlerror();
      return nullptr;
    }
    bool complete = resolve(handle, "SDL_SetHint", library.set_hint) &&
                    resolve(handle, "SDL_InitSubSystem", library.init_subsystem) &&
                    resolve(handle, "SDL_GetError", library.get_error) &&
                    resolve(handle, "SDL_OpenAudioDevice", library.open_device) &&
                    resolve(handle, "SDL_CloseAudioDevice", library.close_device) &&
                    resolve(handle, "SDL_PauseAudioDevice", library.pause_device) &&
                    resolve(handle, "SDL_DequeueAudio", library.dequeue) &&
                    resolve(handle, "SDL_ClearQueuedAudio", library.clear_queue);
    if (!complete) {
      error = "SDL2 lacks an audio capture call";
      dlclose(handle);
      return nullptr;
    }
    library.loaded = true;
  }
  if (!library.initialised) {
    // The program's own signal handling stays as it is: SDL must not swallow Ctrl-C.
    library.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    silence_alsa();
    if (library.init_subsystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("no SDL audio: ") + library.get_error();
      return nullptr;
    }
    library.initialised = true;
  }
  return &library;
}

class SdlInput final : public AudioInput {
 public:
  SdlInput(SdlCapture& library, SDL_AudioDeviceID device, std::uint32_t align)
      : library_(library), device_(device), align_(align) {}
  ~SdlInput() override { library_.close_device(device_); }

  void start() override { library_.pause_device(device_, 0); }

  void stop() override {
    library_.pause_device(device_, 1);
    library_.clear_queue(device_);
  }

  std::size_t read(std::span<std::uint8_t> into) override {
    const auto wanted = static_cast<Uint32>(into.size() - into.size() % align_);
    return wanted == 0 ? 0 : library_.dequeue(device_, into.data(), wanted);
  }

 private:
  SdlCapture& library_;
  const SDL_AudioDeviceID device_;
  const std::uint32_t align_;
};

}  // namespace

std::unique_ptr<AudioInput> open_sdl_input(const AudioFormat& format, std::string& error) {
  SdlCapture* library = sdl(error);
  if (!library) return nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = format.rate;
  wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts, so what is dequeued is in the device's format.
  SDL_AudioDeviceID device = library->open_device(nullptr, 1, &wanted, &obtained, 0);
  if (device == 0) {
    error = std::string("no SDL capture device: ") + library->get_error();
    return nullptr;
  }
  // Opened paused: capturing begins with start.
  return std::make_unique<SdlInput>(*library, device, format.block_align());
}

}  // namespace platform::audio
