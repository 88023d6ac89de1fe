// One open wave-out device: its queue of buffers and the thread that plays them through a
// back end's output. Buffers are played and returned strictly in the order written; each
// comes back (WHDR_DONE, MM_WOM_DONE) only once its last sample was played. The thread
// reads a buffer's memory only under the device's lock, so once reset or close returned,
// no buffer is touched again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "win32/audio.h"

namespace platform::audio {

class WaveOutDevice final {
 public:
  WaveOutDevice(HWAVEOUT handle, const AudioFormat& format, DWORD callback_thread, std::unique_ptr<AudioOutput> output);
  ~WaveOutDevice();
  WaveOutDevice(const WaveOutDevice&) = delete;
  WaveOutDevice& operator=(const WaveOutDevice&) = delete;

  // Posts MM_WOM_OPEN and starts playing what is written.
  void start();

  MMRESULT prepare(WAVEHDR& header);
  MMRESULT unprepare(WAVEHDR& header);
  MMRESULT write(WAVEHDR& header);
  // Stops at once and returns every queued buffer, in order.
  MMRESULT reset();
  MMRESULT pause();
  MMRESULT restart();
  // WAVERR_STILLPLAYING while buffers are queued; otherwise stops the thread, closes the
  // output and posts MM_WOM_CLOSE. A device is closed once.
  MMRESULT close();

  DWORD volume();
  void set_volume(DWORD volume);

 private:
  struct Queued {
    WAVEHDR* header;
    std::uint32_t offset;  // bytes of it given to the output
    std::uint64_t end;     // the output position after its last byte, once all were given
  };

  void run();
  // With mutex_ held: gives the output the next piece of the buffer at write_index_.
  void write_piece();
  void complete_front();
  void post(UINT message, LPARAM lParam);
  std::uint32_t playable_length(const WAVEHDR& header) const;

  const HWAVEOUT handle_;
  const AudioFormat format_;
  const DWORD callback_thread_;
  const std::uint32_t piece_bytes_;  // what is written at a time: 20 ms
  const std::uint32_t lead_bytes_;   // how far writing runs ahead of playing: 100 ms

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<AudioOutput> output_;
  std::deque<Queued> queue_;
  std::size_t write_index_ = 0;  // the first queued buffer not wholly given to the output
  std::uint64_t written_ = 0;    // bytes given to the output
  std::vector<std::uint8_t> piece_;
  DWORD stream_volume_ = 0xFFFFFFFF;
  DWORD device_volume_ = 0xFFFFFFFF;  // read again as each buffer starts
  bool paused_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace platform::audio
