// The sdl capture member: SDL2 audio capture, for people. libSDL2 is loaded when first
// needed; without it, or without a capture device, the open fails with the reason.
#include "platform/audio/SdlLibrary.h"
#include "platform/audio/WaveInBackend.h"

namespace platform::audio {
namespace {

class SdlInput final : public AudioInput {
 public:
  SdlInput(SdlLibrary& library, SDL_AudioDeviceID device, std::uint32_t align)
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
  SdlLibrary& library_;
  const SDL_AudioDeviceID device_;
  const std::uint32_t align_;
};

}  // namespace

std::unique_ptr<AudioInput> open_sdl_input(const AudioFormat& format, std::string& error) {
  SdlLibrary* library = sdl_library(SdlUse::capture, error);
  if (!library) return nullptr;
  SDL_AudioDeviceID device = open_audio_device(*library, SdlUse::capture, format);
  if (device == 0) {
    error = std::string("no SDL capture device: ") + library->get_error();
    return nullptr;
  }
  // Opened paused: capturing begins with start.
  return std::make_unique<SdlInput>(*library, device, format.block_align());
}

}  // namespace platform::audio
