// The threads a test starts, told apart from those that were there before it: the test
// takes a snapshot of the process's threads first and checks at the end that every thread
// started since is gone. A sanitizer's own thread is never taken for one the test left
// behind: ThreadSanitizer starts its background thread (under the program's name) beside
// the first thread a program starts and keeps it, so the snapshot starts a thread of its
// own first and sees that one already there. Likewise the platform's clock watcher, which
// the first waiting message loop starts and which stays for the life of the process.
#pragma once

#include <dirent.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "platform/kernel/Clock.h"

namespace platform::testing {

class ThreadSnapshot final {
 public:
  ThreadSnapshot() {
    std::thread([] {}).join();
    clock::watch_jumps([] {});
    before_ = tasks();
  }

  // How many threads started since the snapshot are still there.
  int started_since() const {
    int count = 0;
    for (const std::string& task : tasks()) count += before_.count(task) == 0 ? 1 : 0;
    return count;
  }

  // Threads end a little after they were joined: true once none started since the
  // snapshot is left, false when some still are after the bound.
  bool none_left(std::chrono::milliseconds bound = std::chrono::seconds(3)) const {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (started_since() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  // The ids of the process's threads.
  static std::set<std::string> tasks() {
    std::set<std::string> ids;
    if (DIR* folder = opendir("/proc/self/task")) {
      while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ids.insert(entry->d_name);
      closedir(folder);
    }
    return ids;
  }

  std::set<std::string> before_;
};

}  // namespace platform::testing
