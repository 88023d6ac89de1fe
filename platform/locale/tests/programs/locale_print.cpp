// Prints the locale services' answers for fixed inputs, one per line, as UTF-8.
#include <cstdio>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace {

// Converts the UTF-16 text to UTF-8 and prints it as a single line.
void print(std::u16string_view text) { std::printf("%s\n", platform::utf16_to_utf8(text).c_str()); }

}  // namespace

// Each answer is printed on its own line in a fixed order. HostLocaleTest compares this output
// line for line, with and without German host locale variables in the environment.
int main() {
  // Value-initialisation zeroes the fields that are not set, so the minute is 0 and the time
  // prints as 07:00:42.
  SYSTEMTIME time{};
  time.wYear = 2008;
  time.wMonth = 12;
  time.wDay = 12;
  time.wHour = 7;
  time.wSecond = 42;
  WCHAR buffer[128];
  int length = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, buffer, 128);
  // length - 1 drops the counted terminator; a failed call prints an empty line instead.
  print(std::u16string_view(buffer, length > 0 ? length - 1 : 0));
  length = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, buffer, 128);
  print(std::u16string_view(buffer, length > 0 ? length - 1 : 0));
  length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 128);
  print(std::u16string_view(buffer, length > 0 ? length - 1 : 0));

  // ß has no single capital, so it stays ß while the other letters are upper-cased.
  std::u16string text = u"straße ёж ä i";
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  print(text);
  text = u"İI ΣΑΣ";
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  print(text);

  // With an explicit count of 2, the returned length has no terminator in it, so it is printed as
  // is rather than as length - 1.
  length = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "\x80\xE4", 2, buffer, 128);
  print(std::u16string_view(buffer, length > 0 ? length : 0));
  // The zeroed buffer makes a failed conversion print 00.
  char narrow[8] = {};
  WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, u"\u00E9", 1, narrow, 8, nullptr, nullptr);
  std::printf("%02x\n", static_cast<unsigned char>(narrow[0]));
  return 0;
}
