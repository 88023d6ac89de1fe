// What the shell tests share: a headless device of a chosen profile with the shell's hooks
// reset around each test, an owner window that records what reaches it, and a driver that
// operates a shell window's nested loop (a popup menu, a message box) from a thread of its
// own, as the presenter's thread does for a person.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "win32/win32.h"

namespace shell_test {

using window_test::Recorder;

// The owner's messages the driver itself causes.
constexpr UINT start_message = WM_USER + 0x300;
constexpr UINT_PTR settle_timer = 0x5E77;

// What the owner window does on the driver's behalf.
class Stage {
 public:
  static Stage& get() {
    static Stage instance;
    return instance;
  }
  void expect_start(std::promise<void>* started) {
    std::lock_guard lock(mutex_);
    started_ = started;
  }
  void expect_settle(std::promise<void>* settled) {
    std::lock_guard lock(mutex_);
    settled_ = settled;
  }
  void started() { fulfil(started_); }
  void settled() { fulfil(settled_); }

 private:
  void fulfil(std::promise<void>*& promise) {
    std::lock_guard lock(mutex_);
    if (promise) promise->set_value();
    promise = nullptr;
  }
  std::mutex mutex_;
  std::promise<void>* started_ = nullptr;
  std::promise<void>* settled_ = nullptr;
};

inline LRESULT owner_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder::get().add({window, message, wParam, lParam, GetCurrentThreadId()});
  if (message == start_message) {
    Stage::get().started();
    return 0;
  }
  if (message == WM_TIMER && wParam == settle_timer) {
    KillTimer(window, settle_timer);
    Stage::get().settled();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

inline constexpr char16_t owner_class[] = u"ShellTestOwner";

// The messages the window got that the driver did not cause, painting aside.
inline std::vector<UINT> messages_to(HWND window) {
  std::vector<UINT> result;
  for (const window_test::Call& call : Recorder::get().calls()) {
    if (call.window != window || call.message == start_message || call.message == WM_PAINT ||
        call.message == WM_ERASEBKGND || (call.message == WM_TIMER && call.wParam == settle_timer))
      continue;
    result.push_back(call.message);
  }
  return result;
}

inline bool wait_for(std::future<void>& done) {
  return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// Runs `work` on a thread of its own once the nested loop of the call the test makes next
// dispatches: the message posted to the owner now comes out of that loop only.
class Driver {
 public:
  Driver(HWND owner, std::function<void(Driver&)> work) : owner_(owner) {
    Stage::get().expect_start(&started_);
    PostMessageW(owner, start_message, 0, 0);
    thread_ = std::thread([this, work = std::move(work)] {
      std::future<void> started = started_.get_future();
      if (!wait_for(started)) {
        ADD_FAILURE() << "the nested loop never dispatched";
        return;
      }
      work(*this);
    });
  }
  ~Driver() { thread_.join(); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Returns once the loop has handled every input given so far and repainted: a timer's
  // message comes only when nothing else waits.
  void settle() {
    std::promise<void> settled;
    std::future<void> done = settled.get_future();
    Stage::get().expect_settle(&settled);
    SetTimer(owner_, settle_timer, 10, nullptr);
    if (!wait_for(done)) ADD_FAILURE() << "the nested loop did not settle";
    Stage::get().expect_settle(nullptr);
  }

 private:
  HWND owner_;
  std::promise<void> started_;
  std::thread thread_;
};

inline void press(UINT virtual_key) {
  platform::window::input::key(virtual_key, true);
  platform::window::input::key(virtual_key, false);
}

inline void tap(POINT at) {
  platform::window::input::pen(platform::window::input::Pen::down, at);
  platform::window::input::pen(platform::window::input::Pen::up, at);
}

inline std::u16string class_of(HWND window) {
  WCHAR name[64] = {};
  int length = GetClassNameW(window, name, 64);
  return std::u16string(name, static_cast<std::size_t>(std::max(length, 0)));
}

inline std::u16string title_of(HWND window) {
  WCHAR text[256] = {};
  int length = GetWindowTextW(window, text, 256);
  return std::u16string(text, static_cast<std::size_t>(std::max(length, 0)));
}

// The shown top-level windows of the device with that class, the top of the z-order first.
inline std::vector<HWND> shown_windows_of_class(const std::u16string& name) {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND window, LPARAM lParam) {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> found;
  for (HWND window : all)
    if (IsWindowVisible(window) && class_of(window) == name) found.push_back(window);
  return found;
}

inline RECT rect_of(HWND window) {
  RECT rect{0, 0, 0, 0};
  GetWindowRect(window, &rect);
  return rect;
}

// 0x00RRGGBB of the process's screen.
inline std::uint32_t screen_pixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// 0x00RRGGBB of what a window drew at a point of its own, shown or not.
inline std::uint32_t window_pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// The colour a COLORREF takes on the 16-bit screen, as 0x00RRGGBB.
inline std::uint32_t on_screen(COLORREF colour) {
  std::uint32_t r = GetRValue(colour) >> 3, g = GetGValue(colour) >> 2, b = GetBValue(colour) >> 3;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A headless device of the profile, the shell's hooks reset before and after each test, and
// top-level windows of the recording owner class that go with the test.
class ShellFixture : public ::testing::Test {
 protected:
  explicit ShellFixture(const std::string& profile = "pocketpc-240x320") : device_(profile) {}

  void SetUp() override {
    window_test::register_class(owner_class, owner_procedure);
    platform::shell::testing::reset_hooks();
    window_test::drain_queue();
    Recorder::get().clear();
  }
  void TearDown() override {
    platform::shell::testing::reset_hooks();
    for (HWND window : windows_) DestroyWindow(window);
    window_test::drain_queue();
  }

  // A shown top-level window of the owner class covering the work area: the active window.
  HWND owner(const char16_t* title = u"owner") {
    RECT work = platform::device::profile().work_area();
    HWND made = CreateWindowExW(0, owner_class, title, WS_POPUP | WS_VISIBLE, work.left, work.top,
                                work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    windows_.push_back(made);
    pump();
    Recorder::get().clear();
    return made;
  }
  void own(HWND made) { windows_.push_back(made); }

  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;

 private:
  std::vector<HWND> windows_;
};

}  // namespace shell_test
