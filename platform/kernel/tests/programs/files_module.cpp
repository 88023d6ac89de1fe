// Prints the module path that GetModuleFileNameW reports for this program.
#include <cstdio>

#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

int main() {
  WCHAR path[2048];
  DWORD length = GetModuleFileNameW(nullptr, path, 2048);
  if (length == 0 || length >= 2048) return 1;
  std::printf("%s\n", platform::utf16_to_utf8(std::u16string_view(path, length)).c_str());
  return 0;
}
