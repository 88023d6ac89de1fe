// What the waveOut* and waveIn* calls share: their table of open handles, the failures a
// test may plan for a call, and the checks of an open's arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/audio/AudioBackend.h"
#include "win32/audio.h"

namespace platform::audio {

// Failures a test plans: after the next `after` calls succeed, `count` calls fail with `error`.
struct PlannedFailures {
  int count = 0;
  MMRESULT error = MMSYSERR_NOERROR;
  int after = 0;

  // True, with the error in `result`, when this call is to fail.
  bool take(MMRESULT& result) {
    if (count <= 0) return false;
    if (after > 0) {
      --after;
      return false;
    }
    --count;
    result = error;
    return true;
  }
};

// The sample rates the devices take, in Hz: from well below the telephone rate (8000) to
// the highest rate a host sound card plays. Everything a caller sizes by the rate (a
// buffer of some milliseconds, bytes per second) stays a sensible number inside them.
inline constexpr DWORD kLowestRate = 1000;
inline constexpr DWORD kHighestRate = 192000;

// PCM of 8 or 16 bits, mono or stereo, at a rate from kLowestRate to kHighestRate, whose
// block align and byte rate agree with it.
inline bool supported_pcm(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nSamplesPerSec < kLowestRate || format.nSamplesPerSec > kHighestRate) return false;
  DWORD align = format.nChannels * format.wBitsPerSample / 8u;
  return format.nBlockAlign == align && format.nAvgBytesPerSec == align * format.nSamplesPerSec;
}

// The format of the samples as the back ends take it, from a format that supported_pcm
// accepted.
inline AudioFormat audio_format(const WAVEFORMATEX& format) {
  return AudioFormat{format.nChannels, format.wBitsPerSample, static_cast<int>(format.nSamplesPerSec)};
}

// The checks of an open's arguments, made before anything is opened; clears the handle
// once there is one to clear.
template <class Handle>
MMRESULT check_open(Handle* device, UINT device_id, UINT device_count, LPCWAVEFORMATEX format, DWORD flags) {
  if (!device || !format) return MMSYSERR_INVALPARAM;
  *device = nullptr;
  if (device_id != WAVE_MAPPER && device_id >= device_count) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_THREAD) return MMSYSERR_NOTSUPPORTED;
  if (!supported_pcm(*format)) return WAVERR_BADFORMAT;
  return MMSYSERR_NOERROR;
}

// The open devices of one family by handle. `mutex` also guards what the family keeps
// beside them; no call on a device is made with it held.
template <class Handle, class Device>
struct WaveHandleTable {
  explicit WaveHandleTable(std::uintptr_t first_handle) : next_handle(first_handle) {}

  std::mutex mutex;
  std::map<Handle, std::shared_ptr<Device>> devices;
  std::uintptr_t next_handle;
  // The opens a test has planned to fail.
  PlannedFailures open_failures;

  // True, with the error, when this open is one a test planned to fail.
  bool take_open_failure(MMRESULT& error) {
    std::lock_guard lock(mutex);
    return open_failures.take(error);
  }

  std::shared_ptr<Device> find(Handle handle) {
    std::lock_guard lock(mutex);
    auto found = devices.find(handle);
    return found == devices.end() ? nullptr : found->second;
  }

  // A device made for a new handle from the handle and `arguments`, registered under it;
  // the handle goes to `handle`.
  template <class... Arguments>
  std::shared_ptr<Device> add(Handle& handle, Arguments&&... arguments) {
    Handle fresh;
    {
      std::lock_guard lock(mutex);
      fresh = reinterpret_cast<Handle>(next_handle);
      next_handle += 0x10;
    }
    auto device = std::make_shared<Device>(fresh, std::forward<Arguments>(arguments)...);
    {
      std::lock_guard lock(mutex);
      devices[fresh] = device;
    }
    handle = fresh;
    return device;
  }

  // Closes the device; its handle is forgotten only once the close succeeded.
  MMRESULT close(Handle handle) {
    std::shared_ptr<Device> open = find(handle);
    if (!open) return MMSYSERR_INVALHANDLE;
    MMRESULT result = open->close();
    if (result == MMSYSERR_NOERROR) {
      std::lock_guard lock(mutex);
      devices.erase(handle);
    }
    return result;
  }

  template <class Call>
  MMRESULT with_device(Handle handle, Call call) {
    std::shared_ptr<Device> device = find(handle);
    return device ? call(*device) : MMSYSERR_INVALHANDLE;
  }

  // `call` is a member of the device (prepare, unprepare, queue) or a function of the
  // device and the header.
  template <class Call>
  MMRESULT with_header(Handle handle, LPWAVEHDR header, UINT size, Call call) {
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    return with_device(handle, [&](Device& device) { return std::invoke(call, device, *header); });
  }
};

}  // namespace platform::audio
