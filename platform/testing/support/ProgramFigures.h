// For the benchmarks that time whole programs on a device: series of samples in
// milliseconds, the start of a bare host program to compare them with, a running program's
// screen as the device shows it, and what a process has cost so far in time and processor time.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/support/Polling.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/WindowTable.h"

namespace platform::testing {

// The value at fraction `at` (0 the least, 0.5 the median, 1 the most) of the sorted samples,
// between two neighbours where it falls between them.
inline double quantile(std::vector<double> values, double at) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double place = at * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(place);
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (values[below + 1] - values[below]) * (place - static_cast<double>(below));
}

inline double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

// One line: the count, median, the middle half (first to third quartile), least and most of the
// samples.
inline void print_series(const std::string& name, const std::vector<double>& values, const char* unit) {
  if (values.empty()) {
    std::printf("%-34s no samples\n", name.c_str());
    return;
  }
  std::printf("%-34s n=%zu median %8.2f %s  quartiles %8.2f %8.2f  min %8.2f  max %8.2f\n", name.c_str(), values.size(),
              median(values), unit, quantile(values, 0.25), quantile(values, 0.75),
              *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

// What a run of a process cost: the time from its start to its end, and the processor time
// (user and system) it and the children it waited for took, both in milliseconds.
struct RunCost {
  double wall_ms = -1;
  double cpu_ms = -1;
};

inline double milliseconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

// A start of /bin/true to its end: what starting any process costs here.
inline RunCost true_run() {
  const auto begin = std::chrono::steady_clock::now();
  char program[] = "/bin/true";
  char* arguments[] = {program, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0) return {};
  rusage used{};
  if (wait4(pid, nullptr, 0, &used) != pid) return {};
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
          milliseconds_of(used.ru_utime) + milliseconds_of(used.ru_stime)};
}

// The processor time (user and system, of all its threads, ended ones included) a running
// process has taken so far, in milliseconds, as precisely as the kernel counts it; -1 when the
// process cannot be read.
inline double process_cpu_ms(pid_t pid) {
  clockid_t clock{};
  timespec time{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) return -1;
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// The time and the processor time of runs, sample by sample.
struct CostSeries {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;

  void add(const RunCost& cost) {
    wall_ms.push_back(cost.wall_ms);
    cpu_ms.push_back(cost.cpu_ms);
  }
  // Two lines: the times under `name`, then their processor times.
  void print(const std::string& name) const {
    print_series(name, wall_ms, "ms");
    print_series("  its CPU, user and system", cpu_ms, "ms");
  }
};

// The processor time (user and system) of the children this process has waited for, in
// milliseconds: taken before a start and after its end, the difference is what that process and
// the children it waited for cost.
inline double waited_children_cpu_ms() {
  rusage used{};
  getrusage(RUSAGE_CHILDREN, &used);
  return milliseconds_of(used.ru_utime) + milliseconds_of(used.ru_stime);
}

// The screen of the process's shown window, as the device shows it; none without one.
inline std::optional<window::screen::ScreenImage> visible_screen(pid_t pid) {
  for (const window::WindowRecord& record : window::table::list())
    if (record.process.pid == pid && record.visible) return window::remote::fetch_screen(record);
  return std::nullopt;
}

// Fetches the process's shown screen until `awaited` holds for it, finely so that the figures
// measure the program rather than the polling; false once `limit` has passed. `fetched` counts
// the screens fetched.
inline bool wait_for_screen(pid_t pid, int& fetched,
                            const std::function<bool(const std::optional<window::screen::ScreenImage>&)>& awaited,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return wait_until(
      [&] {
        const std::optional<window::screen::ScreenImage> image = visible_screen(pid);
        fetched += image ? 1 : 0;
        return awaited(image);
      },
      limit, std::chrono::milliseconds(1));
}

// The processor time a running program spends answering one fetch of its shown screen, as the
// figures that wait for a screen by fetching it count that too: measured over many fetches, on
// a screen that has settled.
inline double screen_fetch_cpu_ms(pid_t pid, int fetches = 200) {
  const double before = process_cpu_ms(pid);
  for (int i = 0; i < fetches; ++i) visible_screen(pid);
  return (process_cpu_ms(pid) - before) / fetches;
}

// Context switches of each thread of the process by its id and name: each one is a wake-up
// after a block or a turn taken away.
inline std::map<std::string, long> switches_by_thread(pid_t pid) {
  std::map<std::string, long> counts;
  std::error_code failure;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", failure)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    long& count = counts[task.path().filename().string() + " " + name];
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
        count += std::stol(line.substr(line.find(':') + 1));
  }
  return counts;
}

}  // namespace platform::testing
