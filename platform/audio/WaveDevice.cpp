/*
 * Keeps the buffer queue that wave-out and wave-in devices share. prepare, unprepare and queue
 * check and set a buffer's flags under mutex_; queue wakes the thread through changed_, and
 * complete_front hands back the oldest buffer and posts the done message. close refuses while
 * buffers are queued. Otherwise it sets closing_, joins the thread, closes the stream and posts
 * the closed message, in that order, so the stream is closed only after the thread that uses it
 * has ended.
 */
#include "platform/audio/WaveDevice.h"

#include <algorithm>
#include <atomic>

#include "win32/window.h"

namespace platform::audio {
namespace {

// The flags are also read by the owner's thread without the device's lock.
void set_flags(WAVEHDR& header, DWORD flags) {
  std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}

DWORD flags_of(WAVEHDR& header) { return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire); }

}  // namespace

WaveDevice::WaveDevice(WPARAM handle, const AudioFormat& format, DWORD callback_thread, Messages messages)
    : format_(format), handle_(handle), callback_thread_(callback_thread), messages_(messages) {}

WaveDevice::~WaveDevice() = default;

void WaveDevice::start_thread() {
  thread_ = std::thread([this] { run(); });
}

void WaveDevice::stop_thread() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock before the notify, so a thread waiting on changed_ cannot miss it.
    closing_ = true;
  }
  changed_.notify_all();
  // joinable covers a device whose thread was never started.
  if (thread_.joinable()) thread_.join();
}

void WaveDevice::post(UINT message, LPARAM lParam) {
  // A callback thread that has gone away simply misses the message, as on the device.
  PostThreadMessageW(callback_thread_, message, handle_, lParam);
}

std::uint32_t WaveDevice::whole_frames(const WAVEHDR& header) const {
  // Drops a trailing partial frame: with a block align of 4, 1023 bytes give 1020.
  return header.dwBufferLength - header.dwBufferLength % format_.block_align();
}

MMRESULT WaveDevice::prepare(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  const DWORD flags = flags_of(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (!header.lpData && header.dwBufferLength > 0) return MMSYSERR_INVALPARAM;
  set_flags(header, flags | WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::unprepare(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  const DWORD flags = flags_of(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  set_flags(header, flags & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::queue(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  const DWORD flags = flags_of(header);
  if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // A buffer queued twice would be played or filled twice over memory its owner may be
  // using again.
  const bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.header == &header; });
  if ((flags & WHDR_INQUEUE) || queued) return WAVERR_STILLPLAYING;
  on_queued(header);
  // Clearing WHDR_DONE makes a requeued buffer read as pending again until complete_front sets it.
  set_flags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
  queue_.push_back(Queued{&header, 0});
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

void WaveDevice::complete_front() {
  WAVEHDR* header = queue_.front().header;
  queue_.pop_front();
  // The flags change before the post, so an owner handling the done message already sees
  // WHDR_DONE.
  set_flags(*header, (flags_of(*header) & ~WHDR_INQUEUE) | WHDR_DONE);
  post(messages_.done, reinterpret_cast<LPARAM>(header));
}

MMRESULT WaveDevice::close() {
  {
    std::lock_guard lock(mutex_);
    // A second close finds closing_ set and fails, so the thread is joined and the stream closed
    // once.
    if (closing_) return MMSYSERR_INVALHANDLE;
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    on_close();
    closing_ = true;
  }
  stop_thread();
  {
    std::lock_guard lock(mutex_);
    close_stream();
  }
  post(messages_.closed);
  return MMSYSERR_NOERROR;
}

}  // namespace platform::audio
