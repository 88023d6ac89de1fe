// A device program for the named-mutex tests. Its command line is "NAME READY_FD
// COMMAND_FD" (two pipe ends it inherited). It opens the named mutex and reports 'N'
// (new) or 'E' (already existed), takes it and reports 'H', then obeys one-byte commands:
// 'R' releases it (reply 'r'), 'W' takes it again (reply 'H'); anything else or the end
// of the pipe ends the program.
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

namespace {

int ready_fd = -1;

void reply(char code) {
  while (write(ready_fd, &code, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::istringstream words(argv[1]);
  std::string name;
  int command_fd = -1;
  if (!(words >> name >> ready_fd >> command_fd)) return 2;
  std::u16string wide = platform::utf8_to_utf16(name);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
  if (!mutex) return 3;
  reply(GetLastError() == ERROR_ALREADY_EXISTS ? 'E' : 'N');
  if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) return 4;
  reply('H');
  char command = 0;
  while (read(command_fd, &command, 1) == 1) {
    if (command == 'R') {
      reply(ReleaseMutex(mutex) ? 'r' : '!');
    } else if (command == 'W') {
      reply(WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 ? 'H' : '!');
    } else {
      break;
    }
  }
  CloseHandle(mutex);
  return 0;
}
