/*
 * Checks the emulated static control: its class answers under any letter case without being
 * registered, it draws its title left-aligned or centred over white and redraws after
 * SetWindowTextW, and a window procedure swapped in with SetWindowLongW takes over what the
 * control shows and the mouse messages it sees. Each test builds windows through the
 * ControlFixture helpers and reads the result back from screen pixels after pump has delivered the
 * pending messages. Each recorder struct keeps the previous procedure in a static, so every
 * message it does not handle still reaches the control.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/tests/EditTestSupport.h"
#include "platform/testing/support/Times.h"
#include "platform/testing/support/VirtualClock.h"

namespace {

using namespace edit_test;

// 60 x 30 at (10, 50) of the form: ten characters to a line with the test font.
constexpr RECT static_rect{10, 50, 70, 80};
// The ink row sits five pixels into the first text line.
constexpr int first_line_ink = 5;
// The ink row of the second line is exactly one line_height lower.
constexpr int second_line_ink = line_height + 5;

class StaticTest : public ControlFixture {};

TEST_F(StaticTest, the_class_is_there_without_registering_under_any_case) {
  for (const char16_t* name : {u"STATIC", u"static", u"Static"}) {
    HWND made = control(name, 0, static_rect);
    ASSERT_NE(made, nullptr);
    WCHAR class_name[16] = {};
    GetClassNameW(made, class_name, 16);
    // The class name comes back in one spelling, whichever case was asked for.
    EXPECT_EQ(std::u16string(class_name), u"Static");
    DestroyWindow(made);
  }
}

TEST_F(StaticTest, it_shows_its_title_left_or_centred_over_white_and_follows_a_new_one) {
  const std::uint32_t black = on_screen(RGB(0, 0, 0)), white = on_screen(RGB(255, 255, 255));
  HWND left = control(u"STATIC", SS_LEFT, static_rect, u"abc");
  // runs counts one run per letter on an ink row, so "abc" gives three.
  EXPECT_EQ(runs(left, first_line_ink, 0, 60, RGB(0, 0, 0)), 3);
  EXPECT_EQ(pixel(left, 1, first_line_ink), black);
  // The bottom-right pixel of the 60 x 30 client shows that the background is white.
  EXPECT_EQ(pixel(left, 59, 29), white);

  SetWindowTextW(left, u"ab cdefgh ijk");  // breaks after "cdefgh"
  pump();
  // The first line holds the eight letters of "ab cdefgh"; the space after them ends the tenth
  // column, so "ijk" moves down and gives three runs on the second line.
  EXPECT_EQ(runs(left, first_line_ink, 0, 60, RGB(0, 0, 0)), 8);
  EXPECT_EQ(runs(left, second_line_ink, 0, 60, RGB(0, 0, 0)), 3);
  DestroyWindow(left);

  HWND centred = control(u"STATIC", SS_CENTER, static_rect, u"ab");
  // Each character is 6 pixels wide (ten to 60 pixels), so "ab" is 12 wide and starts at (60 - 12)
  // / 2 = 24, making column 25 ink and column 23 background.
  EXPECT_EQ(pixel(centred, 24 + 1, first_line_ink), black);  // 12 pixels of text centred in 60
  EXPECT_EQ(pixel(centred, 23, first_line_ink), white);
  EXPECT_EQ(pixel(centred, 1, first_line_ink), white);
}

// Paints the whole window red itself, as a form that draws a drop-down list does.
struct RedPainter {
  static inline WNDPROC original = nullptr;
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Reporting the background as erased keeps default erasing from covering the red fill.
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return CallWindowProcW(original, window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // 1000 x 1000 covers any client this test makes; FillRect is clipped to the window anyway.
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(window, &paint);
    return 0;
  }
};

TEST_F(StaticTest, a_subclass_that_paints_is_what_shows_even_on_its_own_top_level_window) {
  HWND host = CreateWindowExW(0x80, u"STATIC", u"text", WS_CHILD, static_rect.left, static_rect.top, 60, 30, form_,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  // SetWindowLongW returns the replaced procedure, which procedure needs for every message it
  // forwards.
  RedPainter::original =
      reinterpret_cast<WNDPROC>(SetWindowLongW(host, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&RedPainter::procedure)));
  SetParent(host, nullptr);  // a drop-down list leaves its form's window
  ShowWindow(host, SW_SHOW);
  pump();
  const std::uint32_t red = on_screen(RGB(255, 0, 0));
  // The corners, the first ink point and the centre all check that none of the control's own text
  // or white shows through.
  for (POINT at : {POINT{0, 0}, POINT{1, first_line_ink}, POINT{30, 15}, POINT{59, 29}})
    EXPECT_EQ(pixel(host, at.x, at.y), red) << at.x << ", " << at.y;
  // A new title must not bring the control's own drawing back.
  SetWindowTextW(host, u"other");
  pump();
  EXPECT_EQ(pixel(host, 1, first_line_ink), red);
  DestroyWindow(host);
}

// Records the pen messages a subclassed static receives.
struct PenRecorder {
  static inline WNDPROC original = nullptr;
  static inline std::vector<UINT> pen;
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The range takes in down, up and double-click of the left button.
    if (message >= WM_LBUTTONDOWN && message <= WM_LBUTTONDBLCLK) pen.push_back(message);
    return CallWindowProcW(original, window, message, wParam, lParam);
  }
};

TEST_F(StaticTest, a_subclass_gets_a_double_tap_as_such) {
  // A virtual clock makes the time between the two taps exact instead of dependent on how fast the
  // test runs.
  platform::testing::VirtualClock clock(platform::testing::system_time(2024, 3, 14, 10, 20, 30));
  HWND host = control(u"STATIC", 0, static_rect);
  // pen is static, so entries left by an earlier test must be dropped first.
  PenRecorder::pen.clear();
  PenRecorder::original =
      reinterpret_cast<WNDPROC>(SetWindowLongW(host, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&PenRecorder::procedure)));
  POINT at{20, 10};
  ClientToScreen(host, &at);
  for (int tap = 0; tap < 2; ++tap) {
    platform::window::input::pen(platform::window::input::Pen::down, at);
    platform::window::input::pen(platform::window::input::Pen::up, at);
    // The clock moves 100 after each tap; the expected messages show that this gap still counts as
    // a double tap.
    clock.advance(100);
  }
  pump();
  // The second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, while both releases
  // stay WM_LBUTTONUP.
  EXPECT_EQ(PenRecorder::pen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

}  // namespace
