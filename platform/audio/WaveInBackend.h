// Where the samples of a wave-in device come from on Linux. BELLWICK_AUDIO names the back
// end, as it does for wave-out:
//   sdl   SDL2 audio capture, for people (the default);
//   file  the WAV file state/audio-in.wav of the device (or the one a test names), then
//         silence; without that file, silence;
//   null  silence.
// file and null capture by the host's clock at the sample rate times BELLWICK_AUDIO_SPEED.
// Unlike wave-out, a back end that cannot record here makes the open fail: a recording of
// silence that looks like a memo would hide the missing microphone.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

// One open capture stream, in the format it was opened for.
class AudioInput {
 public:
  virtual ~AudioInput() = default;

  // Capturing runs from start to stop; nothing of the time between a stop and the next
  // start is captured.
  virtual void start() = 0;
  virtual void stop() = 0;
  // Moves captured samples not yet taken into `into`, whole frames only, as many as fit;
  // returns the count of bytes.
  virtual std::size_t read(std::span<std::uint8_t> into) = 0;
  // How many times faster than the sample rate samples arrive.
  virtual double speed() const { return 1.0; }
};

// An input that captures by the host's monotonic clock: while it runs, samples become
// available at the sample rate (times the speed), each made by produce() when taken.
class PacedInput : public AudioInput {
 public:
  PacedInput(const AudioFormat& format, double speed);

  void start() override;
  void stop() override;
  std::size_t read(std::span<std::uint8_t> into) override;
  double speed() const override { return speed_; }

 protected:
  const AudioFormat& format() const { return format_; }
  // Fills `into` (whole frames) with the next samples of the source.
  virtual void produce(std::span<std::uint8_t> into) = 0;
  // Silence in the format: 128 for 8-bit samples, 0 for 16-bit ones.
  void fill_silence(std::span<std::uint8_t> into) const;

 private:
  using Clock = std::chrono::steady_clock;

  const AudioFormat format_;
  const double speed_;
  bool running_ = false;
  // The moment up to which every sample was taken.
  Clock::time_point taken_until_;
};

struct AudioInputEntry {
  std::string_view name;
  // An input for the format, or null with the reason when this back end cannot record here.
  std::unique_ptr<AudioInput> (*open)(const AudioFormat& format, std::string& error);
};

// The capture member of every back end, by the names of audio_backends().
std::span<const AudioInputEntry> audio_inputs();

// Opens capture on the back end BELLWICK_AUDIO names (sdl when unset); null with the
// reason when it cannot record here or the name is unknown.
std::unique_ptr<AudioInput> open_input(const AudioFormat& format, std::string& error);

std::unique_ptr<AudioInput> open_sdl_input(const AudioFormat& format, std::string& error);
std::unique_ptr<AudioInput> open_file_input(const AudioFormat& format, std::string& error);
std::unique_ptr<AudioInput> open_null_input(const AudioFormat& format, std::string& error);

}  // namespace platform::audio
