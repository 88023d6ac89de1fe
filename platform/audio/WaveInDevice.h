// One open wave-in device: its queue of buffers and the thread that fills them from a back
// end's input. Buffers are filled and returned strictly in the order they were added; each
// comes back (WHDR_DONE, MM_WIM_DATA) once full, so at the sample rate. The thread writes a
// buffer's memory only under the device's lock, so once stop, reset or close returned, no
// returned buffer is touched again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/WaveInBackend.h"
#include "win32/audio.h"

namespace platform::audio {

class WaveInDevice final {
 public:
  WaveInDevice(HWAVEIN handle, const AudioFormat& format, DWORD callback_thread, std::unique_ptr<AudioInput> input);
  ~WaveInDevice();
  WaveInDevice(const WaveInDevice&) = delete;
  WaveInDevice& operator=(const WaveInDevice&) = delete;

  // Posts MM_WIM_OPEN (after `delay_ms` when given, from the device's thread) and starts
  // the thread, stopped.
  void open(DWORD delay_ms);

  MMRESULT prepare(WAVEHDR& header);
  MMRESULT unprepare(WAVEHDR& header);
  MMRESULT add(WAVEHDR& header);
  MMRESULT start();
  // Takes what was captured up to now, stops, and returns the buffer being filled when it
  // holds anything; the empty buffers stay queued for the next start.
  MMRESULT stop();
  // As stop, then returns every queued buffer, in order.
  MMRESULT reset();
  // WAVERR_STILLPLAYING while buffers are queued; otherwise stops the thread, closes the
  // input and posts MM_WIM_CLOSE. A device is closed once.
  MMRESULT close();

 private:
  struct Queued {
    WAVEHDR* header;
    std::uint32_t filled;  // bytes captured into it
  };

  void run();
  // With mutex_ held: moves what the input has captured into the queued buffers, returning
  // each one that becomes full; with no buffer queued, what arrives is lost.
  void capture();
  // With mutex_ held: captures what is due, then stops the input.
  void halt();
  void complete_front();
  std::uint32_t capacity(const WAVEHDR& header) const;
  void post(UINT message, LPARAM lParam);

  const HWAVEIN handle_;
  const AudioFormat format_;
  const DWORD callback_thread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<AudioInput> input_;
  std::deque<Queued> queue_;
  std::vector<std::uint8_t> overflow_;  // where samples go when no buffer waits
  DWORD open_delay_ms_ = 0;
  bool running_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace platform::audio
