// One open wave-out device: a WaveDevice whose thread plays the queued buffers through a
// back end's output. Each buffer comes back (WHDR_DONE, MM_WOM_DONE) only once its last
// sample was played.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/WaveDevice.h"
#include "win32/audio.h"

namespace platform::audio {

class WaveOutDevice final : public WaveDevice {
 public:
  WaveOutDevice(HWAVEOUT handle, const AudioFormat& format, DWORD callback_thread, std::unique_ptr<AudioOutput> output);
  ~WaveOutDevice() override;

  // Posts MM_WOM_OPEN and starts playing what is written.
  void start();

  // Stops at once and returns every queued buffer, in order.
  MMRESULT reset();
  MMRESULT pause();
  MMRESULT restart();

  DWORD volume();
  void set_volume(DWORD volume);

 private:
  void run() override;
  void close_stream() override { output_.reset(); }
  // With mutex_ held: gives the output the next piece of the buffer at write_index_.
  void write_piece();
  // With mutex_ held: the oldest buffer goes back to its owner.
  void return_front();

  const std::uint32_t piece_bytes_;  // what is written at a time: 20 ms
  const std::uint32_t lead_bytes_;   // how far writing runs ahead of playing: 100 ms

  std::unique_ptr<AudioOutput> output_;
  std::size_t write_index_ = 0;  // the first queued buffer not wholly given to the output
  std::uint64_t written_ = 0;    // bytes given to the output
  std::vector<std::uint8_t> piece_;
  DWORD stream_volume_ = 0xFFFFFFFF;
  DWORD device_volume_ = 0xFFFFFFFF;  // read again as each buffer starts
  bool paused_ = false;
};

}  // namespace platform::audio
