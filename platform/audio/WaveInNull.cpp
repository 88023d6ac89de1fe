// The null capture member: paced silence.
#include "platform/audio/WaveInBackend.h"

namespace platform::audio {
namespace {

class NullInput final : public PacedInput {
 public:
  using PacedInput::PacedInput;

 protected:
  void produce(std::span<std::uint8_t> into) override { fill_silence(into); }
};

}  // namespace

std::unique_ptr<AudioInput> open_null_input(const AudioFormat& format, std::string&) {
  return std::make_unique<NullInput>(format, pacing_speed());
}

}  // namespace platform::audio
