// Another program of the device that uses its clipboard, for the demonstration program's tests:
//   demo_clipboard put TEXT    puts TEXT (UTF-8) on the clipboard as Unicode text
//   demo_clipboard get         prints the clipboard's Unicode text up to its terminator
// Exit status 0 done; 1 the clipboard could not be had or holds no Unicode text; 2 bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

int put(const std::string& utf8) {
  std::u16string text = platform::utf8_to_utf16(utf8);
  SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes);
  if (!block) return 1;
  std::memcpy(block, text.c_str(), bytes);
  bool put = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block);
  if (!put) LocalFree(block);
  return put ? 0 : 1;
}

int get() {
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return 1;
  std::u16string text(static_cast<const char16_t*>(block), LocalSize(block) / sizeof(char16_t));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  std::printf("%s\n", platform::utf16_to_utf8(text).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool putting = argc == 3 && std::string_view(argv[1]) == "put";
  bool getting = argc == 2 && std::string_view(argv[1]) == "get";
  if (!putting && !getting) {
    std::fprintf(stderr, "usage: demo_clipboard put TEXT | get\n");
    return 2;
  }
  if (!OpenClipboard(nullptr)) return 1;
  int status = putting ? put(argv[2]) : get();
  CloseClipboard();
  return status;
}
