// What the wave-out and wave-in devices share: the flags of the buffers their owners hand
// them, preparing and unpreparing a buffer, and posting to the owner's callback thread.
#pragma once

#include <atomic>

#include "win32/audio.h"
#include "win32/window.h"

namespace platform::audio {

// The flags are also read by the owner's thread without the device's lock.
inline void set_flags(WAVEHDR& header, DWORD flags) {
  std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}

inline DWORD flags_of(WAVEHDR& header) {
  return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire);
}

// With the device's lock held, on a device that is not closing.
inline MMRESULT prepare_buffer(WAVEHDR& header) {
  DWORD flags = flags_of(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (!header.lpData && header.dwBufferLength > 0) return MMSYSERR_INVALPARAM;
  set_flags(header, flags | WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// With the device's lock held, on a device that is not closing.
inline MMRESULT unprepare_buffer(WAVEHDR& header) {
  DWORD flags = flags_of(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  set_flags(header, flags & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

template <class Handle>
void post_to_callback_thread(DWORD thread, Handle device, UINT message, LPARAM lParam) {
  // A callback thread that has gone away simply misses the message, as on the device.
  PostThreadMessageW(thread, message, reinterpret_cast<WPARAM>(device), lParam);
}

}  // namespace platform::audio
