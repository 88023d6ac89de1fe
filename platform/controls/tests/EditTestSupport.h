// What the edit and static tests share: a headless device with the fixed-advance test font,
// a shown form window that records the notifications its children send, and input and pixel
// helpers.
// With the test font the controls' nine-point face is 12 pixels high at 96 dpi: every
// character advances 6 pixels and shows a solid box 5 pixels wide over its 9-pixel ascent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/Input.h"
#include "win32/win32.h"

namespace edit_test {

constexpr int advance = 6;
constexpr int glyph_width = 5;
constexpr int ascent = 9;
constexpr int line_height = 12;

// Exact on the 16-bit screen.
constexpr COLORREF form_colour = RGB(0x00, 0xFF, 0x00);

// The colour a COLORREF takes on the 16-bit screen, as 0x00RRGGBB.
inline std::uint32_t on_screen(COLORREF colour) {
  std::uint32_t r = GetRValue(colour) >> 3, g = GetGValue(colour) >> 2, b = GetBValue(colour) >> 3;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// 0x00RRGGBB of the window's pixel (client coordinates).
inline std::uint32_t pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour == CLR_INVALID ? colour : (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Runs of the colour along row y from x = left to right: with the test font, one per
// character that shows ink.
inline int runs(HWND window, int y, int left, int right, COLORREF colour) {
  const std::uint32_t wanted = on_screen(colour);
  int count = 0;
  bool inside = false;
  for (int x = left; x < right; ++x) {
    const bool match = pixel(window, x, y) == wanted;
    count += match && !inside;
    inside = match;
  }
  return count;
}

inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key pressed and released, with Shift held around it when asked; the messages are handled
// while Shift is still down, as GetKeyState reads the state of the moment.
inline void press(UINT key, bool shift = false) {
  namespace input = platform::window::input;
  if (shift) input::key(VK_SHIFT, true);
  input::key(key, true);
  pump();
  input::key(key, false);
  if (shift) input::key(VK_SHIFT, false);
  pump();
}

// One WM_CHAR a UTF-16 unit, as an input panel types.
inline void type(std::u16string_view text) {
  for (char16_t unit : text) platform::window::input::character(unit);
  pump();
}

inline std::u16string text_of(HWND window) {
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A WM_COMMAND the form received, with the sender's text at that moment.
struct Notification {
  WORD code;
  WORD id;
  HWND from;
  std::u16string text;

  bool operator==(const Notification&) const = default;
};

inline std::vector<Notification>& notifications() {
  static std::vector<Notification> all;
  return all;
}

inline std::vector<WORD> codes() {
  std::vector<WORD> result;
  for (const Notification& n : notifications()) result.push_back(n.code);
  return result;
}

inline LRESULT form_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    HWND from = reinterpret_cast<HWND>(lParam);
    notifications().push_back(
        {static_cast<WORD>(wParam >> 16), static_cast<WORD>(wParam & 0xFFFF), from, text_of(from)});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

inline constexpr char16_t form_class[] = u"EditTestForm";

class ControlFixture : public ::testing::Test {
 protected:
  explicit ControlFixture(const std::string& profile = "pocketpc-240x320") : device_(profile) {
    std::ofstream(device_.root() / "profile.ini", std::ios::app) << "font = test\n";
    platform::device::set_root(device_.root());
  }

  void SetUp() override {
    static HBRUSH form_brush = CreateSolidBrush(form_colour);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = form_procedure;
    window_class.hbrBackground = form_brush;
    window_class.lpszClassName = form_class;
    RegisterClassW(&window_class);  // once per process; later calls fail harmlessly
    RECT work = platform::device::profile().work_area();
    form_ = CreateWindowExW(0, form_class, u"form", WS_POPUP | WS_VISIBLE, work.left, work.top, work.right - work.left,
                            work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(form_, nullptr);
    pump();
    notifications().clear();
  }

  void TearDown() override {
    DestroyWindow(form_);
    pump();
  }

  // A shown child of the form with the control id 7.
  HWND control(const char16_t* class_name, DWORD style, RECT at, const char16_t* text = u"") {
    HWND made =
        CreateWindowExW(0, class_name, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top, at.right - at.left,
                        at.bottom - at.top, form_, reinterpret_cast<HMENU>(std::uintptr_t{7}), nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    pump();
    return made;
  }

  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;
  HWND form_ = nullptr;
};

}  // namespace edit_test
