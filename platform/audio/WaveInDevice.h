// One open wave-in device: a WaveDevice whose thread fills the queued buffers from a back
// end's input. Each buffer comes back (WHDR_DONE, MM_WIM_DATA) once full, so at the sample
// rate, or when capturing stops.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/WaveDevice.h"
#include "platform/audio/WaveInBackend.h"
#include "win32/audio.h"

namespace platform::audio {

class WaveInDevice final : public WaveDevice {
 public:
  WaveInDevice(HWAVEIN handle, const AudioFormat& format, DWORD callback_thread, std::unique_ptr<AudioInput> input);
  ~WaveInDevice() override;

  // Posts MM_WIM_OPEN (after `delay_ms` when given, from the device's thread) and starts
  // the thread, stopped.
  void open(DWORD delay_ms);

  MMRESULT start();
  // Takes what was captured up to now, stops, and returns the buffer being filled when it
  // holds anything; the empty buffers stay queued for the next start.
  MMRESULT stop();
  // As stop, then returns every queued buffer, in order.
  MMRESULT reset();

 private:
  void run() override;
  void on_queued(WAVEHDR& header) override { header.dwBytesRecorded = 0; }
  void on_close() override { halt(); }
  void close_stream() override { input_.reset(); }
  // With mutex_ held: moves what the input has captured into the queued buffers, returning
  // each one that becomes full; with no buffer queued, what arrives is lost.
  void capture();
  // With mutex_ held: captures what is due, then stops the input.
  void halt();
  // With mutex_ held: the oldest buffer goes back to its owner with what it holds.
  void return_front();

  std::unique_ptr<AudioInput> input_;
  std::vector<std::uint8_t> overflow_;  // where samples go when no buffer waits
  DWORD open_delay_ms_ = 0;
  bool running_ = false;
};

}  // namespace platform::audio
