// What the game application tests share: a game that records what reaches it and can be
// scripted per frame, a fixture on a fresh device and a virtual clock, and a thread that runs
// a game's whole life as the program's main thread would, for tests that must act while the
// game waits for messages.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "clock_ui/GameWithDisplay.h"
#include "clock_ui/RenderSurface.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "platform/kernel/SystemStatus.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Threads.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/win32.h"

namespace game_test {

struct PenEvent {
  UINT message;
  int x;
  int y;
  DWORD time;
};

// What a probe saw. Counters may be read while the game runs; the lists only once it ended.
struct Record {
  std::atomic<int> frames{0};
  std::atomic<int> suspends{0};
  std::atomic<int> resumes{0};
  std::vector<double> steps;          // per drawn frame
  std::vector<DWORD> frame_ticks;     // GetTickCount at the end of every frame
  std::vector<std::uint64_t> resets;  // idle-timer resets so far, at the end of every frame
  std::vector<int> keys_down;
  std::vector<int> keys_up;
  std::u16string characters;
  std::vector<PenEvent> pens;
  std::vector<std::u16string> command_lines;
};

class Probe final : public skinner::GameWithDisplay {
 public:
  Probe(const Descriptor& descriptor, Record& record) : GameWithDisplay(descriptor), record_(record) {}

  // Called at the end of every frame with the number of frames so far.
  std::function<void(Probe&, int)> after_frame;
  // Draws the frame; none leaves the back buffer alone.
  std::function<void(skinner::RenderSurface&)> draw;
  // Called for a handed-over line after it was recorded; none brings the window to the front
  // as the application does.
  std::function<void(Probe&, const std::u16string&)> on_line;
  std::promise<void> suspended;

  void minimize_self() { PostMessageW(window(), WM_CANCELMODE, 0, 0); }

 protected:
  void draw_frame(skinner::RenderSurface& back_buffer, double step) override {
    record_.steps.push_back(step);
    if (draw) draw(back_buffer);
  }
  void frame_done() override {
    record_.frame_ticks.push_back(GetTickCount());
    record_.resets.push_back(platform::kernel::idle_timer_resets());
    const int frames = ++record_.frames;
    if (after_frame) after_frame(*this, frames);
  }
  void OnSuspend() override {
    GameWithDisplay::OnSuspend();
    if (++record_.suspends == 1) suspended.set_value();
  }
  void OnResume() override {
    GameWithDisplay::OnResume();
    ++record_.resumes;
  }
  void on_key_down(int key) override { record_.keys_down.push_back(key); }
  void on_key_up(int key) override { record_.keys_up.push_back(key); }
  void on_char(char16_t character) override { record_.characters += character; }
  void on_pen_down(int x, int y, DWORD time) override { record_.pens.push_back({WM_LBUTTONDOWN, x, y, time}); }
  void on_pen_move(int x, int y, DWORD time) override { record_.pens.push_back({WM_MOUSEMOVE, x, y, time}); }
  void on_pen_up(int x, int y, DWORD time) override { record_.pens.push_back({WM_LBUTTONUP, x, y, time}); }
  void on_other_instance_started(const std::u16string& line) override {
    record_.command_lines.push_back(line);
    if (on_line)
      on_line(*this, line);
    else
      GameWithDisplay::on_other_instance_started(line);
  }

 private:
  Record& record_;
};

inline SYSTEMTIME morning() { return SYSTEMTIME{2007, 3, 1, 5, 6, 0, 0, 0}; }

// A fresh device with the display layer bound to it, and a virtual clock.
class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(const std::string& profile = "pocketpc-240x320") : device_(profile), clock_(morning(), 1000) {}
  void SetUp() override {
    display::VideoDetect::reset();
    display::rebind_functions();
    platform::kernel::reset_idle_timer_record();
  }
  void TearDown() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The device's libraries go with the device, not at the process's exit.
    display::rebind_functions();
  }

  skinner::GameWithDisplay::Descriptor descriptor(const std::u16string& name = u"GameProbe") const {
    return {name, display::ORIENTATION_ANY, nullptr};
  }

  platform::testing::ScopedVariable display_variable_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;
  platform::testing::VirtualClock clock_;
};

// Runs a probe from construction to destruction on a thread of its own. `prepare` runs on that
// thread before the loop starts.
class GameThread final {
 public:
  GameThread(skinner::GameWithDisplay::Descriptor descriptor, Record& record, std::function<void(Probe&)> prepare) {
    auto started = std::make_shared<std::promise<Started>>();
    std::future<Started> ready = started->get_future();
    handle_ = platform::testing::start_thread([descriptor, &record, prepare, started, this]() -> DWORD {
      Probe probe(descriptor, record);
      suspended_ = probe.suspended.get_future();
      if (prepare) prepare(probe);
      started->set_value(Started{probe.window(), GetCurrentThreadId()});
      result_ = probe.run();
      return 0;
    });
    if (handle_ && ready.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
      Started values = ready.get();
      window_ = values.window;
      thread_id_ = values.thread_id;
    }
  }
  ~GameThread() {
    if (handle_) end();
  }
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  HWND window() const { return window_; }
  DWORD thread_id() const { return thread_id_; }
  // True once the game deactivated for the first time (within a few seconds).
  bool wait_suspended() {
    return suspended_.valid() && suspended_.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }
  // True when the game's loop ended by itself within a few seconds; otherwise the window is
  // closed so that the thread ends before the test's objects go.
  bool ended() {
    if (!handle_) return true;
    HANDLE handle = handle_;
    handle_ = nullptr;
    if (WaitForSingleObject(handle, 5000) == WAIT_OBJECT_0) {
      CloseHandle(handle);
      return true;
    }
    PostMessageW(window_, WM_CLOSE, 0, 0);
    platform::testing::finish(handle);
    return false;
  }
  int result() const { return result_; }

 private:
  struct Started {
    HWND window;
    DWORD thread_id;
  };
  void end() { ended(); }

  HANDLE handle_ = nullptr;
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::future<void> suspended_;
  int result_ = -1;
};

}  // namespace game_test
