/*
 * Fills the queued WAVEHDR buffers of one wave-in handle from an AudioInput, on the WaveDevice
 * thread and under mutex_. start, stop and reset change running_ and wake run through changed_.
 * run captures while running, then sleeps until the front buffer should be full. capture fills
 * buffers in queue order and returns each full one through return_front, which sets
 * dwBytesRecorded before complete_front. When no buffer waits, whatever the input has is read into
 * overflow_ and dropped.
 */
#include "platform/audio/WaveInDevice.h"

#include <algorithm>
#include <chrono>

namespace platform::audio {

WaveInDevice::WaveInDevice(HWAVEIN handle, const AudioFormat& format, DWORD callback_thread,
                           std::unique_ptr<AudioInput> input)
    : WaveDevice(reinterpret_cast<WPARAM>(handle), format, callback_thread, {MM_WIM_DATA, MM_WIM_CLOSE}),
      input_(std::move(input)) {
  // A tenth of a second of what arrives while no buffer waits is dropped at a time.
  const std::uint32_t align = std::max<std::uint32_t>(format_.block_align(), 1);
  // For example, with bytes_per_second 44100 and block_align 2: 44100 / 10 / 2 = 2205 frames,
  // times 2 is 4410 bytes; the max keeps at least one frame.
  overflow_.resize(std::max(format_.bytes_per_second() / 10 / align, 1u) * align);
}

WaveInDevice::~WaveInDevice() { stop_thread(); }

void WaveInDevice::open(DWORD delay_ms) {
  open_delay_ms_ = delay_ms;
  // Without a delay the message is posted before the thread starts; otherwise run posts it.
  if (delay_ms == 0) post(MM_WIM_OPEN);
  start_thread();
}

MMRESULT WaveInDevice::start() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  // A second start leaves the running input untouched; the notify wakes run from its stopped wait.
  if (!running_) {
    input_->start();
    running_ = true;
    changed_.notify_all();
  }
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::stop() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  halt();
  // Only a partly filled front buffer goes back; untouched buffers stay for the next start.
  if (!queue_.empty() && queue_.front().done > 0) return_front();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::reset() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  halt();
  while (!queue_.empty()) return_front();
  return MMSYSERR_NOERROR;
}

void WaveInDevice::halt() {
  if (!running_) return;
  // Capturing before the input stops keeps the samples due up to this moment.
  capture();
  input_->stop();
  running_ = false;
}

void WaveInDevice::return_front() {
  Queued& front = queue_.front();
  front.header->dwBytesRecorded = front.done;
  complete_front();
}

void WaveInDevice::capture() {
  while (!queue_.empty()) {
    Queued& front = queue_.front();
    // Only whole frames are captured into a buffer.
    const std::uint32_t room = whole_frames(*front.header) - front.done;
    if (room > 0) {
      auto* at = reinterpret_cast<std::uint8_t*>(front.header->lpData) + front.done;
      front.done += static_cast<std::uint32_t>(input_->read(std::span<std::uint8_t>(at, room)));
      // The input has nothing more for now, so later buffers are left alone.
      if (front.done < whole_frames(*front.header)) return;
    }
    // Reached when the buffer is full, or holds less than one whole frame and so can take nothing.
    return_front();
  }
  // A short read means the input is caught up, which ends the draining.
  while (input_->read(overflow_) == overflow_.size()) {
  }
}

void WaveInDevice::run() {
  std::unique_lock lock(mutex_);
  if (open_delay_ms_ > 0) {
    // A true result means the device is closing, so MM_WIM_OPEN is never posted.
    if (changed_.wait_for(lock, std::chrono::milliseconds(open_delay_ms_), [this] { return closing_; })) return;
    post(MM_WIM_OPEN);
  }
  const double bytes_per_second = static_cast<double>(format_.bytes_per_second());
  while (!closing_) {
    if (running_) capture();
    if (!running_) {
      changed_.wait(lock);
      continue;
    }
    // Sleep until the buffer being filled should be full; the wait is capped, since a
    // host device keeps its own time.
    double seconds = 0.02;
    if (!queue_.empty()) {
      const Queued& front = queue_.front();
      // For example, 4410 bytes of room at 44100 bytes per second and speed 1 is 0.1 s, which the
      // clamp cuts to 0.02 s.
      seconds = (whole_frames(*front.header) - front.done) / (bytes_per_second * input_->speed());
    }
    changed_.wait_for(lock, std::chrono::duration<double>(std::clamp(seconds, 0.0001, 0.02)));
  }
}

}  // namespace platform::audio
