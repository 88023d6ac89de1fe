// A second process of the device for the wave-out tests.
//   wave_out_child play          twice: opens, plays two 50 ms buffers through the chosen
//                                back end, waits for both to come back, closes
//   wave_out_child set-volume V  sets the device volume to V (hexadecimal)
//   wave_out_child get-volume    prints the device volume as 0xXXXXXXXX
// Standard error joins standard output. Exits 0 when everything happened, 1 otherwise;
// every wait is bounded.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

bool wait_for(UINT message) {
  UINT_PTR timer = SetTimer(nullptr, 0, 5000, nullptr);
  MSG received{};
  bool found = false;
  while (GetMessageW(&received, nullptr, 0, 0) > 0) {
    if (received.message == WM_TIMER && received.wParam == timer) break;
    if (received.message == message) {
      found = true;
      break;
    }
  }
  KillTimer(nullptr, timer);
  return found;
}

bool play_once() {
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD) != MMSYSERR_NOERROR)
    return false;
  if (!wait_for(MM_WOM_OPEN)) return false;
  std::vector<char> samples(800, 0);
  WAVEHDR headers[2]{};
  for (WAVEHDR& header : headers) {
    header.lpData = samples.data();
    header.dwBufferLength = static_cast<DWORD>(samples.size());
    if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR) return false;
    if (waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR) return false;
  }
  if (!wait_for(MM_WOM_DONE) || !wait_for(MM_WOM_DONE)) return false;
  for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
  if (waveOutClose(device) != MMSYSERR_NOERROR) return false;
  return wait_for(MM_WOM_CLOSE);
}

int play() {
  MSG created;
  PeekMessageW(&created, nullptr, 0, 0, PM_NOREMOVE);
  return play_once() && play_once() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  dup2(1, 2);
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc == 2 && std::strcmp(argv[1], "play") == 0) return play();
  if (argc == 3 && std::strcmp(argv[1], "set-volume") == 0)
    return waveOutSetVolume(nullptr, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 16))) == MMSYSERR_NOERROR ? 0
                                                                                                                 : 1;
  if (argc == 2 && std::strcmp(argv[1], "get-volume") == 0) {
    DWORD volume = 0;
    if (waveOutGetVolume(nullptr, &volume) != MMSYSERR_NOERROR) return 1;
    std::printf("0x%08X\n", static_cast<unsigned>(volume));
    return 0;
  }
  return 2;
}
