// A second process for the wave-in tests.
//   wave_in_child open   opens wave-in twice (22050 Hz, 16-bit mono) and prints each
//                        result as "result N"; standard error joins standard output
// Exits 0 once both opens were tried.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "open") != 0) return 2;
  dup2(1, 2);
  setvbuf(stdout, nullptr, _IONBF, 0);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  for (int attempt = 0; attempt < 2; ++attempt) {
    HWAVEIN device = nullptr;
    MMRESULT result = waveInOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD);
    std::printf("result %u\n", result);
    if (device) waveInClose(device);
  }
  return 0;
}
