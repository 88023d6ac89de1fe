// A program that uses the device's clipboard on command, for the clipboard tests:
//   clip_user
// Reads one command a line and answers each with one line:
//   open | close | empty       -> "ok" or "fail ERROR"
//   put TEXT                   -> CF_UNICODETEXT set to TEXT (UTF-8, terminated): "ok" or "fail ERROR"
//   get                        -> "text TEXT" (up to the terminator), "none" or "fail ERROR"
// The end of its input ends it, without closing the clipboard.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void answer(bool ok) { say(ok ? "ok" : "fail " + std::to_string(GetLastError())); }

void put(const std::string& utf8) {
  std::u16string text = platform::utf8_to_utf16(utf8);
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (!block) return answer(false);
  std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  if (SetClipboardData(CF_UNICODETEXT, block)) return answer(true);
  DWORD error = GetLastError();
  LocalFree(block);
  SetLastError(error);
  answer(false);
}

void get() {
  SetLastError(0);
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return GetLastError() ? answer(false) : say("none");
  std::u16string text(static_cast<const char16_t*>(block), LocalSize(block) / sizeof(char16_t));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  say("text " + platform::utf16_to_utf8(text));
}

}  // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "open")
      answer(OpenClipboard(nullptr));
    else if (line == "close")
      answer(CloseClipboard());
    else if (line == "empty")
      answer(EmptyClipboard());
    else if (line.starts_with("put "))
      put(line.substr(4));
    else if (line == "get")
      get();
    else
      say("unknown");
  }
  return 0;
}
