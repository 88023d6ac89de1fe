// Serves: waveOutGetNumDevs, waveOutOpen, waveOutClose, waveOutPrepareHeader,
// waveOutUnprepareHeader, waveOutWrite, waveOutReset, waveOutPause, waveOutRestart,
// waveOutGetVolume, waveOutSetVolume. One device (index 0, also reached through
// WAVE_MAPPER) plays PCM of 8 or 16 bits, mono or stereo, through the back end that
// BELLWICK_AUDIO chooses (platform/audio/AudioBackend.h); buffers complete in order at the
// sample rate and are reported by MM_WOM_* messages posted to the callback thread. The
// device volume lives in the device's state/ and is shared by all its processes; each
// handle has its own stream volume, and the two multiply.
// Deliberately not supported: callbacks other than CALLBACK_THREAD, WAVE_FORMAT_QUERY and
// the other open flags, formats other than PCM, buffer loops (WHDR_BEGINLOOP/ENDLOOP are
// played once), pitch, playback rate, position queries and device capabilities.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioTestHooks.h"
#include "platform/audio/DeviceVolume.h"
#include "platform/audio/WaveOutDevice.h"
#include "win32/audio.h"

namespace {

using platform::audio::WaveOutDevice;

constexpr UINT kDeviceCount = 1;
// Handles live far above the device indexes that the volume calls also take.
constexpr std::uintptr_t kFirstHandle = 0x00A10000;

struct Failures {
  int count = 0;
  MMRESULT error = MMSYSERR_NOERROR;
  int after = 0;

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

// Never destroyed: device threads may still post while the process exits.
struct DeviceTable {
  std::mutex mutex;
  std::map<HWAVEOUT, std::shared_ptr<WaveOutDevice>> devices;
  std::uintptr_t next_handle = kFirstHandle;
  Failures open_failures;
  Failures write_failures;
};

DeviceTable& table() {
  static DeviceTable* devices = new DeviceTable;
  return *devices;
}

std::shared_ptr<WaveOutDevice> find(HWAVEOUT handle) {
  DeviceTable& devices = table();
  std::lock_guard lock(devices.mutex);
  auto found = devices.devices.find(handle);
  return found == devices.devices.end() ? nullptr : found->second;
}

bool device_index(HWAVEOUT handle) { return reinterpret_cast<std::uintptr_t>(handle) < kDeviceCount; }

bool playable(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nSamplesPerSec < 100 || format.nSamplesPerSec > 384000) return false;
  DWORD align = format.nChannels * format.wBitsPerSample / 8u;
  return format.nBlockAlign == align && format.nAvgBytesPerSec == align * format.nSamplesPerSec;
}

template <class Call>
MMRESULT with_device(HWAVEOUT handle, Call call) {
  std::shared_ptr<WaveOutDevice> device = find(handle);
  return device ? call(*device) : MMSYSERR_INVALHANDLE;
}

template <class Call>
MMRESULT with_header(HWAVEOUT handle, LPWAVEHDR header, UINT size, Call call) {
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return with_device(handle, [&](WaveOutDevice& device) { return call(device, *header); });
}

}  // namespace

namespace platform::audio::testing {

void fail_opens(int count, MMRESULT error, int after) {
  std::lock_guard lock(table().mutex);
  table().open_failures = {count, error, after};
}

void fail_writes(int count, MMRESULT error, int after) {
  std::lock_guard lock(table().mutex);
  table().write_failures = {count, error, after};
}

void reset_hooks() {
  std::lock_guard lock(table().mutex);
  table().open_failures = {};
  table().write_failures = {};
}

}  // namespace platform::audio::testing

UINT waveOutGetNumDevs() { return kDeviceCount; }

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) {
  if (!device || !format) return MMSYSERR_INVALPARAM;
  *device = nullptr;
  if (deviceId != WAVE_MAPPER && deviceId >= kDeviceCount) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_THREAD) return MMSYSERR_NOTSUPPORTED;
  if (!playable(*format)) return WAVERR_BADFORMAT;
  DeviceTable& devices = table();
  {
    std::lock_guard lock(devices.mutex);
    MMRESULT failure;
    if (devices.open_failures.take(failure)) return failure;
  }

  platform::audio::AudioFormat wanted{format->nChannels, format->wBitsPerSample,
                                      static_cast<int>(format->nSamplesPerSec)};
  std::unique_ptr<platform::audio::AudioOutput> output = platform::audio::open_output(wanted);
  HWAVEOUT handle;
  {
    std::lock_guard lock(devices.mutex);
    handle = reinterpret_cast<HWAVEOUT>(devices.next_handle);
    devices.next_handle += 0x10;
  }
  auto opened = std::make_shared<WaveOutDevice>(handle, wanted, static_cast<DWORD>(callback), std::move(output));
  {
    std::lock_guard lock(devices.mutex);
    devices.devices[handle] = opened;
  }
  *device = handle;
  opened->start();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> open = find(device);
  if (!open) return MMSYSERR_INVALHANDLE;
  MMRESULT result = open->close();
  if (result == MMSYSERR_NOERROR) {
    std::lock_guard lock(table().mutex);
    table().devices.erase(device);
  }
  return result;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize) {
  return with_header(device, header, headerSize, [](WaveOutDevice& open, WAVEHDR& h) { return open.prepare(h); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize) {
  return with_header(device, header, headerSize, [](WaveOutDevice& open, WAVEHDR& h) { return open.unprepare(h); });
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT headerSize) {
  return with_header(device, header, headerSize, [](WaveOutDevice& open, WAVEHDR& h) {
    {
      std::lock_guard lock(table().mutex);
      MMRESULT failure;
      if (table().write_failures.take(failure)) return failure;
    }
    return open.write(h);
  });
}

MMRESULT waveOutReset(HWAVEOUT device) {
  return with_device(device, [](WaveOutDevice& open) { return open.reset(); });
}

MMRESULT waveOutPause(HWAVEOUT device) {
  return with_device(device, [](WaveOutDevice& open) { return open.pause(); });
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  return with_device(device, [](WaveOutDevice& open) { return open.restart(); });
}

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
  if (!volume) return MMSYSERR_INVALPARAM;
  if (device_index(device)) {
    *volume = platform::audio::device_volume();
    return MMSYSERR_NOERROR;
  }
  return with_device(device, [&](WaveOutDevice& open) {
    *volume = open.volume();
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  if (device_index(device)) {
    if (!platform::audio::set_device_volume(volume)) return MMSYSERR_ERROR;
    if (const platform::audio::AudioBackendEntry* entry = platform::audio::selected_backend())
      entry->make()->device_volume_changed(volume);
    return MMSYSERR_NOERROR;
  }
  return with_device(device, [&](WaveOutDevice& open) {
    open.set_volume(volume);
    return MMSYSERR_NOERROR;
  });
}
