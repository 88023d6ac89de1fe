// start: starts a device program as the device's shell does.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/kernel/Utf.h"
#include "tools/device/Tool.h"
#include "win32/kernel.h"

namespace device_tool {
namespace {

// Standard input and output lead to /dev/null while it lives, then back.
class DetachedOutput final {
 public:
  DetachedOutput() {
    std::cout.flush();
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      saved_[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (saved_[fd] >= 0) dup2(null, fd);
    }
    close(null);
  }
  ~DetachedOutput() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO})
      if (saved_[fd] >= 0) {
        dup2(saved_[fd], fd);
        close(saved_[fd]);
      }
  }
  DetachedOutput(const DetachedOutput&) = delete;
  DetachedOutput& operator=(const DetachedOutput&) = delete;

 private:
  int saved_[2] = {-1, -1};
};

}  // namespace

int start_command(const Arguments& arguments) {
  // Only before the program: everything after its path is its own word, "-h" included.
  if (!arguments.empty() && wants_help({arguments[0]})) {
    std::cout
        << "usage: bellwick-device start DEVICE-PATH [WORD]\n"
           "Starts the device program at DEVICE-PATH (for example '\\Program Files\\Marn\\Bellwick\\Bellwick.exe')\n"
           "with WORD as its command line (none: an empty one), as the device's shell does, and prints its\n"
           "process id. It does not wait for the program. WORD is passed as it is, also when it looks\n"
           "like an option (-h).\n";
    return 0;
  }
  if (arguments.empty()) return fail(kBadInput, "start: no program given");
  if (arguments.size() > 2) return fail(kBadInput, "start: unexpected argument '" + arguments[2] + "'");
  const std::u16string program = platform::utf8_to_utf16(arguments[0]);
  const std::u16string word = arguments.size() > 1 ? platform::utf8_to_utf16(arguments[1]) : std::u16string();
  PROCESS_INFORMATION started{};
  BOOL created = FALSE;
  {
    // The program outlives the tool: it must not keep the tool's standard output open, or
    // whoever reads that output (a script's $(...)) would wait for the program to end.
    const DetachedOutput detached;
    created = CreateProcessW(program.c_str(), word.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                             &started);
  }
  if (!created) {
    const DWORD error = GetLastError();
    return fail(kFailed, "start: cannot start " + arguments[0] + ": " +
                             (error == ERROR_FILE_NOT_FOUND ? std::string("no program file at that path")
                                                            : "error " + std::to_string(error)));
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::cout << started.dwProcessId << std::endl;
  return 0;
}

}  // namespace device_tool
