// The host's disk full under the device folder, for the platform's own files (the window
// table, the registry, the clock): the host refuses every file of this process, or of a
// program started through host_disk_full_command, to grow, as a full disk does.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

namespace platform::testing {

// For one scope of this process: no file grows beyond `room` bytes. Pipes and terminals are
// not files: the test still reports.
class HostDiskFull final {
 public:
  explicit HostDiskFull(rlim_t room = 0) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = previous_;
    lowered.rlim_cur = room;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~HostDiskFull() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_handler_);
  }
  HostDiskFull(const HostDiskFull&) = delete;
  HostDiskFull& operator=(const HostDiskFull&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

// The arguments that run `arguments` (a program and its own arguments) with the host's disk
// full for it and its children, its standard error joined to its standard output.
inline std::vector<std::string> host_disk_full_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$@\" 2>&1", "sh"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace platform::testing
