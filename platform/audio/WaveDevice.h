// What an open wave-out or wave-in device is, whichever way its samples go: the format it
// was opened for, its owner's callback thread, the queue of buffers the owner handed it
// (prepared, queued, then returned strictly in the order queued) and the thread that
// serves them. WaveOutDevice and WaveInDevice add their back end's stream and the
// thread's body. The thread touches a buffer's memory only under the device's lock, so
// once a call that returns buffers has returned, no returned buffer is touched again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio/AudioBackend.h"
#include "win32/audio.h"

namespace platform::audio {

class WaveDevice {
 public:
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;

  MMRESULT prepare(WAVEHDR& header);
  MMRESULT unprepare(WAVEHDR& header);
  // Puts a prepared buffer behind those queued (waveOutWrite, waveInAddBuffer).
  MMRESULT queue(WAVEHDR& header);
  // WAVERR_STILLPLAYING while buffers are queued; otherwise stops the thread, closes the
  // back end's stream and posts the close message. A device is closed once.
  MMRESULT close();

 protected:
  // What the device posts as it returns a buffer and as it closes.
  struct Messages {
    UINT done;
    UINT closed;
  };

  // A queued buffer and how far the device has got with it.
  struct Queued {
    WAVEHDR* header;
    std::uint32_t done;     // bytes given to the output, or captured into it
    std::uint64_t end = 0;  // wave-out: the output's position after its last byte
  };

  WaveDevice(WPARAM handle, const AudioFormat& format, DWORD callback_thread, Messages messages);
  // The thread must have stopped already (stop_thread), since its body uses what the
  // derived device holds.
  virtual ~WaveDevice();

  // The thread's body; it returns once closing_ is set.
  virtual void run() = 0;
  // Under the lock, as a buffer joins the queue.
  virtual void on_queued(WAVEHDR&) {}
  // Under the lock, as a close begins, the queue being empty.
  virtual void on_close() {}
  // Under the lock, once the thread has ended: closes the back end's stream.
  virtual void close_stream() = 0;

  void start_thread();
  // Makes the thread return and waits for it.
  void stop_thread();
  void post(UINT message, LPARAM lParam = 0);
  // With the lock held: hands the oldest queued buffer back to its owner, done.
  void complete_front();
  // A buffer's bytes in whole frames: the trailing part of a frame is neither played nor
  // filled.
  std::uint32_t whole_frames(const WAVEHDR& header) const;

  const AudioFormat format_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  bool closing_ = false;

 private:
  const WPARAM handle_;
  const DWORD callback_thread_;
  const Messages messages_;
  std::thread thread_;
};

}  // namespace platform::audio
