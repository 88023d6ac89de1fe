// The wave-in recorder: captures PCM from the device's wave-in on a thread of its own and
// pushes every filled buffer, as a block, to the sink it is linked to (a recording writer).
// Ten buffers of 200 ms are kept queued on the device; the thread polls them every
// millisecond and hands them on in the order they were queued, so encoding and writing
// run on that thread.
//
// One recording runs start, pause (optional), destroy: nothing restarts a paused device.
// Device failures are logged and otherwise leave a recorder that records nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/AudioBlock.h"
#include "audio/AudioSource.h"

class RecorderPCMImpl;

class RecorderPCM final : public AudioSource {
 public:
  // Opens the wave-in device for the format; capturing waits for start.
  RecorderPCM(std::int32_t channels, std::int32_t rate, std::int32_t bits);
  // Whatever was captured before is pushed on first (as by pause), then the device is
  // reset and closed and the thread ends.
  ~RecorderPCM() override;

  // A recorder pushes and is never pulled: a pull is a programming error that ends the
  // process through the fatal-error routine.
  AudioBlock get_data(std::uint32_t frames) override;

  // Asks the thread to start capturing, at once or as soon as the device reports it is
  // open; true when a device is open.
  bool start();
  // Stops the device and pushes everything captured up to now, the partly filled buffer
  // included, before it returns; true when the device is stopped. A pause before capturing
  // began cancels the pending start (a later start asks again).
  bool pause();
  bool is_stopped();
  // A device is open and the recorder has not ended.
  bool is_open();
  std::int32_t get_channels();
  std::int32_t get_bits();
  std::int32_t get_rate();
  // Bits per second of the captured PCM.
  std::int32_t get_bitrate();

 private:
  std::unique_ptr<RecorderPCMImpl> impl_;
};
