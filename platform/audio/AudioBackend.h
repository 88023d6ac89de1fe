// Where the samples of a wave-out device go on Linux. BELLWICK_AUDIO names the back end:
//   sdl   SDL2 audio output, for people (the default; falls back to null when no audio
//         device opens);
//   file  each open writes its own WAV file state/audio-out/NNNN.wav, logged in
//         state/audio-log.txt;
//   null  paced silence.
// The test members (file, null) are chosen only when asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace platform::audio {

// PCM as the device plays it: interleaved little-endian, 8-bit unsigned or 16-bit signed.
struct AudioFormat {
  int channels = 0;
  int bits = 0;
  int rate = 0;

  std::uint32_t block_align() const { return static_cast<std::uint32_t>(channels * bits / 8); }
  std::uint32_t bytes_per_second() const { return block_align() * static_cast<std::uint32_t>(rate); }
};

// One open stream of a back end. The wave-out device writes the samples (gain applied)
// a little ahead of playing and learns from played() how far the stream has got; buffers
// are completed from that, so they come back only once their samples were heard.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Takes samples to play after those taken before. Samples the host device refuses
  // count as played at once, so buffers still come back.
  virtual void write(std::span<const std::uint8_t> samples) = 0;
  // How many of the bytes written so far have been played; it never goes back.
  virtual std::uint64_t played() = 0;
  virtual void set_paused(bool paused) = 0;
  // Drops what was written and not yet played, so played() catches up with the writes.
  virtual void discard() = 0;
  // How many times faster than the sample rate the stream plays (only ever 1 for sound
  // that people hear).
  virtual double speed() const { return 1.0; }
  // The stream's own volume was set; the base ignores it.
  virtual void volume_changed(DWORD) {}
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // An output for the format, or null with the reason when this back end cannot play here.
  virtual std::unique_ptr<AudioOutput> open(const AudioFormat& format, std::string& error) = 0;
  // The device volume was set; the base ignores it.
  virtual void device_volume_changed(DWORD) {}
};

struct AudioBackendEntry {
  std::string_view name;
  // Tried when BELLWICK_AUDIO is not set; the test members are not.
  bool probed_by_default;
  std::unique_ptr<AudioBackend> (*make)();
};

// Every back end, in probe order.
std::span<const AudioBackendEntry> audio_backends();

// The back end BELLWICK_AUDIO names (sdl when unset), null for an unknown name.
const AudioBackendEntry* selected_backend();

// Opens an output on the selected back end. When it cannot play here (no audio device, an
// unknown name) the stream plays paced silence instead and the reason is written to
// standard error, once per process, so a missing device never hangs or fails a program.
std::unique_ptr<AudioOutput> open_output(const AudioFormat& format);

// BELLWICK_AUDIO_SPEED (tests only): how many times faster than the sample rate the
// paced back ends play; 1 when unset or not a positive number.
double pacing_speed();

}  // namespace platform::audio
