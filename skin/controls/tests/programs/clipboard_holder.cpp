// Another program of the device that holds the clipboard open until its standard input
// closes. Prints "open", or "error N" when the clipboard could not be had.
#include <unistd.h>

#include <cstdio>

#include "win32/clipboard.h"

int main() {
  if (!OpenClipboard(nullptr)) {
    std::printf("error %u\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);
  char ignored;
  while (::read(0, &ignored, 1) > 0) {
  }
  CloseClipboard();
  return 0;
}
