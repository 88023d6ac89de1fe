// What the menu-bar and title-bar tests share: a fresh device of a chosen profile, forms
// that record what reaches them, a program module with a resource table, BMP bytes made in
// the test, and the shell's state put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/shell/Resources.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "win32/win32.h"

namespace menu_bar_test {

using window_test::Call;
using window_test::Recorder;

// A 24-bit bottom-up BMP file of 0x00RRGGBB pixels, the top row first.
inline std::vector<std::uint8_t> bmp_file(int width, int height, const std::vector<std::uint32_t>& pixels) {
  int stride = (width * 3 + 3) / 4 * 4;
  std::uint32_t image = static_cast<std::uint32_t>(stride * height);
  std::vector<std::uint8_t> bytes(54 + image, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, image);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t colour = pixels[static_cast<std::size_t>(y) * width + x];
      std::size_t at = 54 + static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
      bytes[at] = static_cast<std::uint8_t>(colour);
      bytes[at + 1] = static_cast<std::uint8_t>(colour >> 8);
      bytes[at + 2] = static_cast<std::uint8_t>(colour >> 16);
    }
  return bytes;
}

// The module handle the tests register their program's resources under.
inline HINSTANCE program_module() {
  static char marker;
  return reinterpret_cast<HINSTANCE>(&marker);
}

inline std::uint32_t rgb(COLORREF colour) {
  return colour == CLR_INVALID ? colour : (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// The screen as a screen DC reads it.
inline std::uint32_t screen_pixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return rgb(colour);
}

class MenuBarFixture : public ::testing::Test {
 protected:
  void SetUp() override { window_test::register_class(window_test::recording_class, window_test::recording_procedure); }

  void TearDown() override {
    platform::shell::testing::reset_menu_bars();
    for (HWND window : windows_) DestroyWindow(window);
    windows_.clear();
    platform::resources::unregister_table(program_module());
    pump();
    device_.reset();
  }

  // A fresh device of the preset with `extra` profile lines (such as "font = test").
  void start(const std::string& profile, const std::string& extra = {}) {
    device_.reset();
    device_ = std::make_unique<platform::testing::TempDevice>(profile);
    if (!extra.empty()) {
      std::ofstream(device_->root() / "profile.ini", std::ios::app) << extra << "\n";
      platform::device::set_root(device_->root());
    }
    Recorder::get().clear();
    window_test::drain_queue();
  }

  const platform::device::Profile& profile() const { return platform::device::profile(); }

  // A shown form over the work area, made the foreground window.
  HWND form(const char16_t* title = u"form", HWND owner = nullptr) {
    RECT work = profile().work_area();
    HWND made = CreateWindowExW(0, window_test::recording_class, title, WS_POPUP | WS_VISIBLE, work.left, work.top,
                                work.right - work.left, work.bottom - work.top, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    windows_.push_back(made);
    SetForegroundWindow(made);
    return made;
  }

  // A bar for the window from the template; null when SHCreateMenuBar fails.
  HWND bar(HWND parent, HINSTANCE module, UINT id) {
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = parent;
    info.nToolBarId = id;
    info.hInstRes = module;
    if (!SHCreateMenuBar(&info)) {
      EXPECT_EQ(info.hwndMB, nullptr);
      return nullptr;
    }
    return info.hwndMB;
  }

  // A Smartphone's two soft keys, as the device makes them: tapres.dll loaded for the
  // creation and freed again.
  HWND soft_key_bar(HWND parent) {
    HMODULE tapres = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HWND made = bar(parent, tapres, platform::resources::tapres_soft_keys);
    FreeLibrary(tapres);
    return made;
  }

  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  static void press(UINT virtual_key) {
    platform::window::input::key(virtual_key, true);
    platform::window::input::key(virtual_key, false);
    pump();
  }

  // Pressed and released, and not yet taken by the program.
  static void press_typed_ahead(UINT virtual_key) {
    platform::window::input::key(virtual_key, true);
    platform::window::input::key(virtual_key, false);
  }

  static void tap(POINT at) {
    platform::window::input::pen(platform::window::input::Pen::down, at);
    platform::window::input::pen(platform::window::input::Pen::up, at);
    pump();
  }

  // The messages of one kind the window got, in order.
  static std::vector<Call> received(HWND window, UINT message) {
    std::vector<Call> found;
    for (const Call& call : Recorder::get().calls())
      if (call.window == window && call.message == message) found.push_back(call);
    return found;
  }
  static std::vector<WPARAM> commands(HWND window) {
    std::vector<WPARAM> ids;
    for (const Call& call : received(window, WM_COMMAND)) ids.push_back(call.wParam);
    return ids;
  }

  static RECT window_rect(HWND window) {
    RECT rect{0, 0, 0, 0};
    GetWindowRect(window, &rect);
    return rect;
  }

  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  std::unique_ptr<platform::testing::TempDevice> device_;
  std::vector<HWND> windows_;
};

}  // namespace menu_bar_test
