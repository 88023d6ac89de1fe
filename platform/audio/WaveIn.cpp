// Serves: waveInGetNumDevs, waveInOpen, waveInClose, waveInPrepareHeader,
// waveInUnprepareHeader, waveInAddBuffer, waveInStart, waveInStop, waveInReset. One device
// (index 0, also reached through WAVE_MAPPER) captures PCM of 8 or 16 bits, mono or stereo,
// at 1000 to 192000 Hz, from the back end that BELLWICK_AUDIO chooses
// (platform/audio/WaveInBackend.h); buffers are filled in the order they were added, at
// the sample rate, and reported by MM_WIM_* messages posted to the callback thread.
// waveInStop returns the buffer being filled with the bytes it holds.
// Deliberately not supported: callbacks other than CALLBACK_THREAD, WAVE_FORMAT_QUERY and
// the other open flags, formats other than PCM, position queries, device capabilities and
// waveInMessage.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/WaveHandleTable.h"
#include "platform/audio/WaveInBackend.h"
#include "platform/audio/WaveInDevice.h"
#include "platform/audio/WaveInTestHooks.h"
#include "win32/audio.h"

namespace {

using platform::audio::WaveInDevice;

constexpr UINT kDeviceCount = 1;
// Apart from the wave-out handles, so that one is never taken for the other.
constexpr std::uintptr_t kFirstHandle = 0x00B10000;

// Never destroyed: device threads may still post while the process exits.
struct DeviceTable : platform::audio::WaveHandleTable<HWAVEIN, WaveInDevice> {
  DeviceTable() : WaveHandleTable(kFirstHandle) {}
  platform::audio::PlannedFailures start_failures;
  DWORD open_delay_ms = 0;
};

DeviceTable& table() {
  static DeviceTable* devices = new DeviceTable;
  return *devices;
}

// Once per process, so a program without a microphone is told, not flooded.
void report_no_input(const std::string& reason) {
  static std::once_flag reported;
  std::call_once(reported, [&] { std::fprintf(stderr, "bellwick: %s; cannot record\n", reason.c_str()); });
}

}  // namespace

namespace platform::audio::testing {

void fail_input_opens(int count, MMRESULT error, int after) {
  std::lock_guard lock(table().mutex);
  table().open_failures = {count, error, after};
}

void fail_input_starts(int count, MMRESULT error, int after) {
  std::lock_guard lock(table().mutex);
  table().start_failures = {count, error, after};
}

void delay_input_open_messages(DWORD milliseconds) {
  std::lock_guard lock(table().mutex);
  table().open_delay_ms = milliseconds;
}

void reset_input_hooks() {
  {
    std::lock_guard lock(table().mutex);
    table().open_failures = {};
    table().start_failures = {};
    table().open_delay_ms = 0;
  }
  use_input_file(std::nullopt);
}

}  // namespace platform::audio::testing

UINT waveInGetNumDevs() { return kDeviceCount; }

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR,
                    DWORD flags) {
  MMRESULT refused = platform::audio::check_open(device, deviceId, kDeviceCount, format, flags);
  if (refused != MMSYSERR_NOERROR) return refused;
  DeviceTable& devices = table();
  MMRESULT failure;
  if (devices.take_open_failure(failure)) return failure;
  DWORD open_delay_ms = 0;
  {
    std::lock_guard lock(devices.mutex);
    open_delay_ms = devices.open_delay_ms;
  }

  const platform::audio::AudioFormat wanted = platform::audio::audio_format(*format);
  std::string error;
  std::unique_ptr<platform::audio::AudioInput> input = platform::audio::open_input(wanted, error);
  if (!input) {
    report_no_input(error);
    return MMSYSERR_NODRIVER;
  }
  devices.add(*device, wanted, static_cast<DWORD>(callback), std::move(input))->open(open_delay_ms);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) { return table().close(device); }

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT headerSize) {
  return table().with_header(device, header, headerSize, &WaveInDevice::prepare);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT headerSize) {
  return table().with_header(device, header, headerSize, &WaveInDevice::unprepare);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT headerSize) {
  return table().with_header(device, header, headerSize, &WaveInDevice::queue);
}

MMRESULT waveInStart(HWAVEIN device) {
  return table().with_device(device, [](WaveInDevice& open) {
    {
      std::lock_guard lock(table().mutex);
      MMRESULT failure;
      if (table().start_failures.take(failure)) return failure;
    }
    return open.start();
  });
}

MMRESULT waveInStop(HWAVEIN device) {
  return table().with_device(device, [](WaveInDevice& open) { return open.stop(); });
}

MMRESULT waveInReset(HWAVEIN device) {
  return table().with_device(device, [](WaveInDevice& open) { return open.reset(); });
}
