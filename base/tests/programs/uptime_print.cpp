// Sleeps for the milliseconds given, then prints os::seconds_since_start(): the program's
// uptime, which must count the sleep even though nothing asked for it earlier.
#include <cstdio>
#include <cstdlib>

#include "base/FileSystem.h"
#include "win32/kernel.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Sleep(static_cast<DWORD>(std::atoi(argv[1])));
  std::printf("%.3f\n", os::seconds_since_start());
  return 0;
}
