// A device program for the registration store's tests. Its one argument is "PREFIX COUNT": it
// registers COUNT programs "\Programs\PREFIX<n>.exe" for a time and for the wake-up event, one call
// after another, and ends with 0 when every call succeeded, 1 otherwise.
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/kernel.h"
#include "win32/notify.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string argument = argv[1];
  std::size_t blank = argument.find(' ');
  if (blank == std::string::npos) return 2;
  std::u16string prefix = platform::utf8_to_utf16(argument.substr(0, blank));
  int count = std::stoi(argument.substr(blank + 1));
  bool all = true;
  for (int n = 0; n < count; ++n) {
    std::u16string program = u"\\Programs\\" + prefix + platform::utf8_to_utf16(std::to_string(n)) + u".exe";
    SYSTEMTIME moment{2030, 1, 0, 1, 7, static_cast<WORD>(n % 60), 0, 0};
    all = CeRunAppAtTime(program.c_str(), &moment) && all;
    all = CeRunAppAtEvent(program.c_str(), NOTIFICATION_EVENT_WAKEUP) && all;
  }
  return all ? 0 : 1;
}
