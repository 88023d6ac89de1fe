#include "platform/audio/WaveInDevice.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/WaveBuffers.h"

namespace platform::audio {

WaveInDevice::WaveInDevice(HWAVEIN handle, const AudioFormat& format, DWORD callback_thread,
                           std::unique_ptr<AudioInput> input)
    : handle_(handle), format_(format), callback_thread_(callback_thread), input_(std::move(input)) {
  // A tenth of a second of what arrives while no buffer waits is dropped at a time.
  const std::uint32_t align = std::max<std::uint32_t>(format_.block_align(), 1);
  overflow_.resize(std::max(format_.bytes_per_second() / 10 / align, 1u) * align);
}

WaveInDevice::~WaveInDevice() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WaveInDevice::open(DWORD delay_ms) {
  open_delay_ms_ = delay_ms;
  if (delay_ms == 0) post(MM_WIM_OPEN, 0);
  thread_ = std::thread([this] { run(); });
}

void WaveInDevice::post(UINT message, LPARAM lParam) {
  post_to_callback_thread(callback_thread_, handle_, message, lParam);
}

std::uint32_t WaveInDevice::capacity(const WAVEHDR& header) const {
  // Only whole frames are captured into a buffer.
  return header.dwBufferLength - header.dwBufferLength % format_.block_align();
}

MMRESULT WaveInDevice::prepare(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  return prepare_buffer(header);
}

MMRESULT WaveInDevice::unprepare(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  return unprepare_buffer(header);
}

MMRESULT WaveInDevice::add(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  DWORD flags = flags_of(header);
  if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // A buffer already queued would be filled twice over memory its owner may be reading.
  bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.header == &header; });
  if ((flags & WHDR_INQUEUE) || queued) return WAVERR_STILLPLAYING;
  header.dwBytesRecorded = 0;
  set_flags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
  queue_.push_back(Queued{&header, 0});
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::start() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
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
  if (!queue_.empty() && queue_.front().filled > 0) complete_front();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::reset() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  halt();
  while (!queue_.empty()) complete_front();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDevice::close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    halt();
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    input_.reset();
  }
  post(MM_WIM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}

void WaveInDevice::halt() {
  if (!running_) return;
  capture();
  input_->stop();
  running_ = false;
}

void WaveInDevice::complete_front() {
  Queued done = queue_.front();
  queue_.pop_front();
  done.header->dwBytesRecorded = done.filled;
  set_flags(*done.header, (flags_of(*done.header) & ~WHDR_INQUEUE) | WHDR_DONE);
  post(MM_WIM_DATA, reinterpret_cast<LPARAM>(done.header));
}

void WaveInDevice::capture() {
  while (!queue_.empty()) {
    Queued& front = queue_.front();
    const std::uint32_t room = capacity(*front.header) - front.filled;
    if (room > 0) {
      auto* at = reinterpret_cast<std::uint8_t*>(front.header->lpData) + front.filled;
      front.filled += static_cast<std::uint32_t>(input_->read(std::span<std::uint8_t>(at, room)));
      if (front.filled < capacity(*front.header)) return;
    }
    complete_front();
  }
  while (input_->read(overflow_) == overflow_.size()) {
  }
}

void WaveInDevice::run() {
  std::unique_lock lock(mutex_);
  if (open_delay_ms_ > 0) {
    if (changed_.wait_for(lock, std::chrono::milliseconds(open_delay_ms_), [this] { return closing_; })) return;
    post(MM_WIM_OPEN, 0);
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
      seconds = (capacity(*front.header) - front.filled) / (bytes_per_second * input_->speed());
    }
    changed_.wait_for(lock, std::chrono::duration<double>(std::clamp(seconds, 0.0001, 0.02)));
  }
}

}  // namespace platform::audio
