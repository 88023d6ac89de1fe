// A device program for the run-at-time service's tests: appends one line to
// <device>/notify-recorder.txt with what it was started with and when, then ends:
//   <number of arguments> TAB <first argument> TAB <device local time in ticks> TAB
//   <the run-at-time moment it was started for in ticks, empty for none> TAB <module path>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/kernel/Clock.h"
#include "platform/notify/RunAtTimeStart.h"

int main(int argc, char** argv) {
  const std::uint64_t now = platform::clock::local_now();
  const char* device = std::getenv("BELLWICK_DEVICE");
  const char* module = std::getenv("BELLWICK_MODULE");
  if (!device) return 2;
  const std::optional<std::uint64_t> registered = platform::notify::started_for_time();
  std::string line = std::to_string(argc - 1) + "\t" + (argc > 1 ? argv[1] : "") + "\t" + std::to_string(now) + "\t" +
                     (registered ? std::to_string(*registered) : "") + "\t" + (module ? module : "") + "\n";
  // One write to a file opened for appending: lines of programs started together never mix.
  int file = open((std::string(device) + "/notify-recorder.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (file < 0) return 2;
  bool written = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(file);
  return written ? 0 : 2;
}
