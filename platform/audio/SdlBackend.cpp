#include "platform/audio/SdlBackend.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// SDL keeps a few small allocations of its own when no audio device opens; in a sanitizer
// build they would fail every program that falls back to silence.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace platform::audio {
namespace {

// The few SDL calls the back end makes, resolved from the shared library.
struct SdlLibrary {
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_OpenAudioDevice) open_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_device = nullptr;
  decltype(&SDL_QueueAudio) queue = nullptr;
  decltype(&SDL_GetQueuedAudioSize) queued_size = nullptr;
  decltype(&SDL_ClearQueuedAudio) clear_queue = nullptr;
  bool loaded = false;
  bool initialised = false;
};

// ALSA writes its own errors to standard error while SDL looks for a device; on a host
// without a sound card that is a screenful for every program. The reason that counts
// reaches the user as the one fallback line instead.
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
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loads SDL and starts its audio once per process; a failed start is tried again at the
// next open (an audio server may have come up meanwhile).
SdlLibrary* sdl(std::string& error) {
  static std::mutex mutex;
  static SdlLibrary library;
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
                    resolve(handle, "SDL_QueueAudio", library.queue) &&
                    resolve(handle, "SDL_GetQueuedAudioSize", library.queued_size) &&
                    resolve(handle, "SDL_ClearQueuedAudio", library.clear_queue);
    if (!complete) {
      error = "SDL2 lacks an audio call";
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

class SdlOutput final : public AudioOutput {
 public:
  SdlOutput(SdlLibrary& library, SDL_AudioDeviceID device) : library_(library), device_(device) {
    library_.pause_device(device_, 0);
  }
  ~SdlOutput() override { library_.close_device(device_); }

  void write(std::span<const std::uint8_t> samples) override {
    if (library_.queue(device_, samples.data(), static_cast<Uint32>(samples.size())) != 0) lost_ += samples.size();
    written_ += samples.size();
  }

  // What left SDL's queue has reached the device; SDL keeps the queue in our format.
  std::uint64_t played() override {
    std::uint64_t queued = library_.queued_size(device_);
    std::uint64_t queued_writes = written_ - lost_;
    std::uint64_t position = written_ - std::min(queued, queued_writes);
    if (position > played_) played_ = position;
    return played_;
  }

  void set_paused(bool paused) override { library_.pause_device(device_, paused ? 1 : 0); }

  void discard() override {
    library_.clear_queue(device_);
    played_ = written_;
  }

 private:
  SdlLibrary& library_;
  const SDL_AudioDeviceID device_;
  std::uint64_t written_ = 0;
  std::uint64_t lost_ = 0;
  std::uint64_t played_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> SdlBackend::open(const AudioFormat& format, std::string& error) {
  SdlLibrary* library = sdl(error);
  if (!library) return nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = format.rate;
  wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts, so the queue stays in the device's format.
  SDL_AudioDeviceID device = library->open_device(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    error = std::string("no SDL audio device: ") + library->get_error();
    return nullptr;
  }
  return std::make_unique<SdlOutput>(*library, device);
}

}  // namespace platform::audio
