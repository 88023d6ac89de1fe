// What the window tests share: a procedure that records every message reaching it, a
// fixture on a fresh device that leaves no window or queued message behind, and a bounded
// wait for work that must not hang.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/ProcessIdentity.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"

namespace window_test {

struct Call {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

class Recorder {
 public:
  static Recorder& get() {
    static Recorder instance;
    return instance;
  }
  void add(const Call& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<UINT> messages(HWND window) {
    std::lock_guard lock(mutex_);
    std::vector<UINT> result;
    for (const Call& call : calls_)
      if (call.window == window) result.push_back(call.message);
    return result;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

// Records the message; WM_USER + n answers n * 2; everything else goes to DefWindowProcW.
inline LRESULT recording_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder::get().add(Call{window, message, wParam, lParam, GetCurrentThreadId()});
  if (message >= WM_USER && message < WM_USER + 0x100) return static_cast<LRESULT>(message - WM_USER) * 2;
  return DefWindowProcW(window, message, wParam, lParam);
}

inline constexpr char16_t recording_class[] = u"WindowTestRecording";

// Classes live as long as the process: each is registered by the first test that needs it.
inline void register_class(const char16_t* name, WNDPROC procedure) {
  WNDCLASSW window_class{};
  window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = name;
  if (!RegisterClassW(&window_class)) {
    ASSERT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  }
}

inline HWND make_window(const char16_t* class_name = recording_class, DWORD style = WS_POPUP, HWND parent = nullptr,
                        const char16_t* title = u"test") {
  return CreateWindowExW(0, class_name, title, style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, parent, nullptr, nullptr,
                         nullptr);
}

// A paint message stays until its window is validated, so it is validated here; otherwise a
// shown window (the shell's title bar, say) would hand out the same paint forever.
inline void drain_queue() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
}

// Runs the work on the calling thread while a watchdog gives up on the whole test binary
// when it has not finished in time: a fault here is a deadlock, which would otherwise hang
// the run.
template <class Work>
auto within_seconds(int seconds, Work&& work) {
  std::promise<void> finished;
  std::thread watchdog([seconds, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
      ADD_FAILURE() << "did not finish within " << seconds << " s";
      std::fflush(nullptr);
      std::_Exit(1);
    }
  });
  struct Finish {
    std::promise<void>& finished;
    std::thread& watchdog;
    ~Finish() {
      finished.set_value();
      watchdog.join();
    }
  } finish{finished, watchdog};
  return work();
}

// How often a thread of this process gave up the processor of its own accord: each time it
// blocked, however briefly. An idle loop that polls shows up here; one that sleeps does not.
inline long voluntary_switches(DWORD thread_id) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread_id) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  ADD_FAILURE() << "no switch count for thread " << thread_id;
  return 0;
}

// Waits (a few seconds at most) until the thread is blocked.
inline bool asleep(DWORD thread_id) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // A thread's id names it as a process's does.
    const std::optional<platform::kernel::ProcessStatus> status =
        platform::kernel::process_status(static_cast<int>(thread_id));
    if (status && status->state == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    register_class(recording_class, recording_procedure);
    Recorder::get().clear();
    drain_queue();
  }
  void TearDown() override {
    for (HWND window : windows_) DestroyWindow(window);
    drain_queue();
  }

  HWND window(DWORD style = WS_POPUP, HWND parent = nullptr, const char16_t* title = u"test",
              const char16_t* class_name = recording_class) {
    HWND made = make_window(class_name, style, parent, title);
    EXPECT_NE(made, nullptr);
    windows_.push_back(made);
    return made;
  }
  // Destroyed at the end of the test.
  void own(HWND made) { windows_.push_back(made); }

  // Shown windows would open a window on the test's display otherwise.
  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;

 private:
  std::vector<HWND> windows_;
};

}  // namespace window_test
