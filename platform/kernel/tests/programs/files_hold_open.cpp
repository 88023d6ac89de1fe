// Opens a device file and keeps it open until its standard input closes.
// Usage: files_hold_open DEVICE-PATH ACCESS SHARE, where ACCESS and SHARE are made of the
// letters r and w ("-" for none). Prints "open" or "error N" on a line of its own.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

namespace {

DWORD letters(std::string_view text, DWORD read, DWORD write) {
  return (text.find('r') != std::string_view::npos ? read : 0) | (text.find('w') != std::string_view::npos ? write : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::u16string path = platform::utf8_to_utf16(argv[1]);
  HANDLE file = CreateFileW(path.c_str(), letters(argv[2], GENERIC_READ, GENERIC_WRITE),
                            letters(argv[3], FILE_SHARE_READ, FILE_SHARE_WRITE), nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("error %u\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);
  char ignored;
  while (::read(0, &ignored, 1) > 0) {
  }
  CloseHandle(file);
  return 0;
}
