// A later start of a program as the game tests see it:
//   second_start NAME COMMAND_LINE
// Hands COMMAND_LINE to the running instance of NAME the way every program start does, says
// "handed over" and exits with 5; exits with 1 when no instance runs.
#include <cstdio>

#include "base/Application.h"
#include "platform/kernel/Utf.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  os::Application application(nullptr);
  if (!application.show_running_instance_open_bracket(platform::utf8_to_utf16(argv[2]),
                                                      platform::utf8_to_utf16(argv[1])))
    return 1;
  std::printf("handed over\n");
  std::fflush(stdout);
  return 5;
}
