// Prints the device's local time, as another program of the device sees it.
#include <cstdio>

#include "win32/kernel.h"

int main() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::printf("%04u-%02u-%02u %02u:%02u:%02u\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return 0;
}
