// What the date control tests share: a headless device of a chosen profile and locale with
// the fixed-advance test font and a virtual clock, a shown form window painted in a colour of
// its own, the date classes registered, and input, pixel and value helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Times.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "win32/win32.h"

namespace controls_test {

using platform::testing::system_time;

// The clock's moment in every test: Thursday 14 March 2024, 10:20:30.
inline SYSTEMTIME now() { return system_time(2024, 3, 14, 10, 20, 30); }

// Exact on the 16-bit screen.
constexpr COLORREF form_colour = RGB(0x00, 0xFF, 0x00);

inline constexpr char16_t form_class[] = u"DateControlsTestForm";

// The colour a COLORREF takes on the 16-bit screen, as 0x00RRGGBB.
inline std::uint32_t on_screen(COLORREF colour) {
  std::uint32_t r = GetRValue(colour) >> 3, g = GetGValue(colour) >> 2, b = GetBValue(colour) >> 3;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

// 0x00RRGGBB of the window's pixel (client coordinates).
inline std::uint32_t pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour == CLR_INVALID ? colour : (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// How many pixels of the rectangle show the colour.
inline int count_colour(HWND window, const RECT& area, COLORREF colour) {
  std::uint32_t wanted = on_screen(colour);
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += pixel(window, x, y) == wanted;
  return count;
}

// Runs of the colour along row y from x = left to right: with the test font, one per glyph
// that shows ink.
inline int ink_runs(HWND window, int y, int left, int right, COLORREF colour) {
  std::uint32_t wanted = on_screen(colour);
  int runs = 0;
  bool in_run = false;
  for (int x = left; x < right; ++x) {
    bool ink = pixel(window, x, y) == wanted;
    runs += ink && !in_run;
    in_run = ink;
  }
  return runs;
}

inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline void press(UINT virtual_key) {
  platform::window::input::key(virtual_key, true);
  platform::window::input::key(virtual_key, false);
  pump();
}

inline void press_all(const std::vector<UINT>& keys) {
  for (UINT key : keys) press(key);
}

// A pen tap at a point of the window's client area.
inline void tap(HWND window, POINT at) {
  ClientToScreen(window, &at);
  platform::window::input::pen(platform::window::input::Pen::down, at);
  pump();
  platform::window::input::pen(platform::window::input::Pen::up, at);
  pump();
}

inline RECT screen_rect(HWND window) {
  RECT rect{0, 0, 0, 0};
  GetWindowRect(window, &rect);
  return rect;
}

inline RECT client_rect(HWND window) {
  RECT rect{0, 0, 0, 0};
  GetClientRect(window, &rect);
  return rect;
}

// "2024-03-14 10:20:30.000 (4)": the fields and the weekday.
inline std::string describe(const SYSTEMTIME& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d (%d)", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond, time.wMilliseconds, time.wDayOfWeek);
  return text;
}

inline std::string window_text(HWND window) {
  WCHAR text[128] = {};
  int length = GetWindowTextW(window, text, 128);
  return platform::utf16_to_utf8(std::u16string_view(text, static_cast<std::size_t>(std::max(length, 0))));
}

inline LRESULT form_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class ControlsFixture : public ::testing::Test {
 protected:
  explicit ControlsFixture(const std::string& profile = "pocketpc-240x320", const std::string& locale = "en-GB")
      : device_(profile) {
    set_profile_value("font", "test");
    set_profile_value("locale", locale);
  }

  void SetUp() override {
    static HBRUSH form_brush = CreateSolidBrush(form_colour);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = form_procedure;
    window_class.hbrBackground = form_brush;
    window_class.lpszClassName = form_class;
    RegisterClassW(&window_class);  // once per process; later calls fail harmlessly
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    RECT work = platform::device::profile().work_area();
    form_ = CreateWindowExW(0, form_class, u"form", WS_POPUP | WS_VISIBLE, work.left, work.top, work.right - work.left,
                            work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(form_, nullptr);
    pump();
  }

  void TearDown() override {
    DestroyWindow(form_);
    pump();
  }

  void set_profile_value(const std::string& key, const std::string& value) {
    std::ofstream(device_.root() / "profile.ini", std::ios::app) << key << " = " << value << "\n";
    platform::device::set_root(device_.root());
  }

  // A shown child of the form.
  HWND child(const char16_t* class_name, DWORD style, RECT at) {
    HWND made = CreateWindowExW(0, class_name, u"DateTime", WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                at.right - at.left, at.bottom - at.top, form_, nullptr, nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    pump();
    return made;
  }

  // A calendar at its minimum size at (x, y) of the form.
  HWND calendar_at(int x, int y, DWORD style = WS_BORDER) {
    HWND made = child(MONTHCAL_CLASSW, style, {x, y, x, y});
    RECT need{0, 0, 0, 0};
    EXPECT_TRUE(SendMessageW(made, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need)));
    SetWindowPos(made, nullptr, x, y, need.right, need.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    return made;
  }

  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;
  platform::testing::VirtualClock clock_{now()};
  HWND form_ = nullptr;
};

inline SYSTEMTIME selection(HWND calendar) {
  SYSTEMTIME out{};
  EXPECT_TRUE(SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&out)));
  return out;
}

inline bool select(HWND calendar, const SYSTEMTIME& date) {
  return SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date)) != 0;
}

inline SYSTEMTIME value(HWND picker) {
  SYSTEMTIME out{};
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out)), GDT_VALID);
  return out;
}

inline bool set_value(HWND picker, const SYSTEMTIME& time, LRESULT flag = GDT_VALID) {
  return SendMessageW(picker, DTM_SETSYSTEMTIME, static_cast<WPARAM>(flag), reinterpret_cast<LPARAM>(&time)) != 0;
}

// The time described with the weekday it falls on, as the controls answer it.
inline std::string expected(SYSTEMTIME time) {
  FILETIME ticks{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &ticks));
  FileTimeToSystemTime(&ticks, &time);
  return describe(time);
}

// A procedure put in front of a control's: it records every message and keeps back the
// key given in `swallowed`, handing the rest on with CallWindowProcW.
struct Spy {
  static inline WNDPROC original = nullptr;
  static inline std::vector<UINT> messages;
  static inline UINT swallowed = 0;

  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messages.push_back(message);
    if (message == WM_KEYDOWN && wParam == swallowed) return 0;
    return CallWindowProcW(original, window, message, wParam, lParam);
  }
  static void install(HWND window, UINT swallow) {
    messages.clear();
    swallowed = swallow;
    original =
        reinterpret_cast<WNDPROC>(SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Spy::procedure)));
  }
  static bool saw(UINT message) { return std::find(messages.begin(), messages.end(), message) != messages.end(); }
};

// Where a calendar with a border draws its rows and columns, worked out from the size it asks
// for: nine rows of one height (title, day names, six weeks, today) and seven columns.
struct Grid {
  int column = 0;
  int row = 0;
  static constexpr int border = 1;

  RECT cell(int row_index, int column_index) const {
    int x = border + column_index * column, y = border + row_index * row;
    return {x, y, x + column, y + row};
  }
  POINT centre(int row_index, int column_index) const {
    RECT r = cell(row_index, column_index);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A day of the grid: week 0..5, column 0..6.
  POINT day(int week, int column_index) const { return centre(2 + week, column_index); }
  POINT previous_arrow() const { return centre(0, 0); }
  POINT next_arrow() const { return centre(0, 6); }
  POINT today_row() const { return centre(8, 3); }
};

inline Grid grid_of(HWND calendar) {
  RECT need{0, 0, 0, 0};
  EXPECT_TRUE(SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need)));
  return {(need.right - 2 * Grid::border) / 7, (need.bottom - 2 * Grid::border) / 9};
}

}  // namespace controls_test
