#include "platform/audio/SdlBackend.h"

#include <algorithm>

#include "platform/audio/SdlLibrary.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL keeps a few small allocations of its own when no audio device opens; in a sanitizer
// build they would fail every program that falls back to silence.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace platform::audio {
namespace {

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
  SdlLibrary* library = sdl_library(SdlUse::output, error);
  if (!library) return nullptr;
  SDL_AudioDeviceID device = open_audio_device(*library, SdlUse::output, format);
  if (device == 0) {
    error = std::string("no SDL audio device: ") + library->get_error();
    return nullptr;
  }
  return std::make_unique<SdlOutput>(*library, device);
}

}  // namespace platform::audio
