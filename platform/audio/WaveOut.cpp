// Serves: waveOutGetNumDevs, waveOutOpen, waveOutClose, waveOutPrepareHeader,
// waveOutUnprepareHeader, waveOutWrite, waveOutReset, waveOutPause, waveOutRestart,
// waveOutGetVolume, waveOutSetVolume. One device (index 0, also reached through
// WAVE_MAPPER) plays PCM of 8 or 16 bits, mono or stereo, at 1000 to 192000 Hz (any other
// format is WAVERR_BADFORMAT at open), through the back end that BELLWICK_AUDIO chooses
// (platform/audio/AudioBackend.h); buffers complete in order at the sample rate and are
// reported by MM_WOM_* messages posted to the callback thread. The
// device volume lives in the device's state/ and is shared by all its processes; each
// handle has its own stream volume, and the two multiply.
// Deliberately not supported: callbacks other than CALLBACK_THREAD, WAVE_FORMAT_QUERY and
// the other open flags, formats other than PCM, buffer loops (WHDR_BEGINLOOP/ENDLOOP are
// played once), pitch, playback rate, position queries and device capabilities.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioTestHooks.h"
#include "platform/audio/DeviceVolume.h"
#include "platform/audio/WaveHandleTable.h"
#include "platform/audio/WaveOutDevice.h"
#include "win32/audio.h"

namespace {

using platform::audio::WaveOutDevice;

constexpr UINT kDeviceCount = 1;
// Handles live far above the device indexes that the volume calls also take.
constexpr std::uintptr_t kFirstHandle = 0x00A10000;

// Never destroyed: device threads may still post while the process exits.
struct DeviceTable : platform::audio::WaveHandleTable<HWAVEOUT, WaveOutDevice> {
  DeviceTable() : WaveHandleTable(kFirstHandle) {}
  platform::audio::PlannedFailures write_failures;
};

DeviceTable& table() {
  static DeviceTable* devices = new DeviceTable;
  return *devices;
}

bool device_index(HWAVEOUT handle) { return reinterpret_cast<std::uintptr_t>(handle) < kDeviceCount; }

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
  MMRESULT refused = platform::audio::check_open(device, deviceId, kDeviceCount, format, flags);
  if (refused != MMSYSERR_NOERROR) return refused;
  DeviceTable& devices = table();
  MMRESULT failure;
  if (devices.take_open_failure(failure)) return failure;

  const platform::audio::AudioFormat wanted = platform::audio::audio_format(*format);
  std::unique_ptr<platform::audio::AudioOutput> output = platform::audio::open_output(wanted);
  devices.add(*device, wanted, static_cast<DWORD>(callback), std::move(output))->start();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) { return table().close(device); }

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize) {
  return table().with_header(device, header, headerSize, &WaveOutDevice::prepare);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize) {
  return table().with_header(device, header, headerSize, &WaveOutDevice::unprepare);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT headerSize) {
  return table().with_header(device, header, headerSize, [](WaveOutDevice& open, WAVEHDR& h) {
    {
      std::lock_guard lock(table().mutex);
      MMRESULT failure;
      if (table().write_failures.take(failure)) return failure;
    }
    return open.queue(h);
  });
}

MMRESULT waveOutReset(HWAVEOUT device) {
  return table().with_device(device, [](WaveOutDevice& open) { return open.reset(); });
}

MMRESULT waveOutPause(HWAVEOUT device) {
  return table().with_device(device, [](WaveOutDevice& open) { return open.pause(); });
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  return table().with_device(device, [](WaveOutDevice& open) { return open.restart(); });
}

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
  if (!volume) return MMSYSERR_INVALPARAM;
  if (device_index(device)) {
    *volume = platform::audio::device_volume();
    return MMSYSERR_NOERROR;
  }
  return table().with_device(device, [&](WaveOutDevice& open) {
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
  return table().with_device(device, [&](WaveOutDevice& open) {
    open.set_volume(volume);
    return MMSYSERR_NOERROR;
  });
}
