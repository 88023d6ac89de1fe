// Waiting across processes, for the tests and benchmarks that drive whole programs on a
// device: what they wait for happens in another process, so they look again and again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/kernel/ProcessIdentity.h"

namespace platform::testing {

// Looks every `poll` until done; false once `limit` has passed. The limits only bound a
// hang, on a loaded machine and under the sanitizers.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20),
                       std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

// Whether the process runs: there, and not a zombie waiting to be reaped.
inline bool process_alive(pid_t pid) { return kernel::running_process(static_cast<int>(pid)).has_value(); }

}  // namespace platform::testing
