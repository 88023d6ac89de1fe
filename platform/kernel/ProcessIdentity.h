// Who a process of the host is, as /proc tells it: its id, and the moment it started, which
// tells it apart from a later process that got the same id. Every reading of /proc/PID/stat
// is here.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::kernel {

struct ProcessId {
  int pid = 0;
  std::uint64_t start_time = 0;  // clock ticks after the host's boot

  bool operator==(const ProcessId&) const = default;
};

// What /proc/PID/stat says of a process.
struct ProcessStatus {
  char state = '?';  // 'R', 'S', 'Z' (ended, not yet reaped), ...
  int parent = 0;
  std::uint64_t start_time = 0;
  std::uint64_t cpu_ticks = 0;  // user and system time, in clock ticks
};

// None when no process has that id (or /proc cannot be read). A thread's id names the thread
// as a process's names the process.
std::optional<ProcessStatus> process_status(int pid);

ProcessId this_process();
// The process still runs: the id is there with the same start, and it has not ended.
bool is_alive(const ProcessId& process);
// The process that runs with that id now (one that has ended but is not yet reaped does not).
std::optional<ProcessId> running_process(int pid);

}  // namespace platform::kernel
