/*
 * Checks the shell's title bar window, class and title "tray", as seen through the test hooks'
 * tray_view snapshot. It appears at the first shell call, stays one per process, follows the
 * active window's title, shows an OK button that sends IDOK, hides for full screen and shows a
 * clock. Each step pumps messages so the tray has handled the change before the view is read.
 */
#include <gtest/gtest.h>

#include "platform/shell/tests/MenuBarTestSupport.h"
#include "platform/testing/support/VirtualClock.h"

namespace {

using namespace menu_bar_test;
using platform::shell::testing::tray_view;
using platform::shell::testing::TrayView;

class TrayTest : public MenuBarFixture {};

TEST_F(TrayTest, the_title_bar_is_found_by_class_and_title_and_covers_the_top_bar) {
  start("pocketpc-240x320");
  HWND parent = form(u"Alarms");
  EXPECT_EQ(tray_view().window, nullptr) << "no shell call yet";
  ASSERT_TRUE(SHDoneButton(parent, SHDB_HIDE));
  HWND tray = FindWindowW(u"tray", u"tray");
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray, tray_view().window);
  // On the 240x320 profile it spans the full width and the top 26 pixels.
  RECT at = window_rect(tray);
  EXPECT_EQ(at.top, 0);
  EXPECT_EQ(at.bottom, 26);
  EXPECT_EQ(at.right, 240);
  EXPECT_EQ(GetForegroundWindow(), parent) << "it takes no activation";

  soft_key_bar(parent);
  // A second shell call reuses the same window.
  EXPECT_EQ(FindWindowW(u"tray", u"tray"), tray) << "one per process";
}

TEST_F(TrayTest, it_shows_the_active_windows_title_and_reads_it_again_when_asked) {
  start("smartphone-240x320");
  HWND parent = form(u"Alarms");
  soft_key_bar(parent);
  pump();
  EXPECT_EQ(tray_view().title, u"Alarms");
  EXPECT_EQ(tray_view().target, parent);

  SetWindowTextW(parent, u"Edit alarm");
  pump();
  // Changing the title alone is not picked up; posting WM_USER with wParam 4 to the tray makes it
  // read the title again.
  EXPECT_EQ(tray_view().title, u"Alarms") << "not asked yet";
  PostMessageW(FindWindowW(u"tray", u"tray"), WM_USER, 4, 0);
  pump();
  EXPECT_EQ(tray_view().title, u"Edit alarm");

  HWND other = form(u"Settings");
  pump();
  // A change of active window makes it re-read the title and the target.
  EXPECT_EQ(tray_view().title, u"Settings") << "the active window changed";
  EXPECT_EQ(tray_view().target, other);
}

TEST_F(TrayTest, the_ok_button_shows_for_its_window_and_a_tap_on_it_sends_idok) {
  start("pocketpc-240x320");
  HWND parent = form(u"Options");
  ASSERT_TRUE(SHDoneButton(parent, SHDB_SHOW));
  pump();
  EXPECT_TRUE(tray_view().ok_shown);
  RECT ok = platform::shell::testing::tray_ok_button();
  ASSERT_LT(ok.left, ok.right);
  // On a 240-wide screen, a left edge past 120 puts the button in the right half; a tap at its
  // centre reaches the parent as a WM_COMMAND of IDOK.
  EXPECT_GT(ok.left, 120) << "at the right";
  tap({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{IDOK}));

  HWND other = form(u"Other");
  pump();
  // The button follows the active window's request: hidden for "Other", shown again once the
  // parent is active.
  EXPECT_FALSE(tray_view().ok_shown) << "the active window asked for none";
  DestroyWindow(other);
  SetForegroundWindow(parent);
  pump();
  EXPECT_TRUE(tray_view().ok_shown);
  SHDoneButton(parent, SHDB_HIDE);
  pump();
  EXPECT_FALSE(tray_view().ok_shown);
  // SHDB_HIDE clears the request itself as well as the button, and a null window is refused.
  EXPECT_FALSE(platform::shell::testing::done_button_requested(parent));
  EXPECT_FALSE(SHDoneButton(nullptr, SHDB_SHOW));
}

TEST_F(TrayTest, a_smartphone_has_no_ok_button) {
  start("smartphone-176x220");
  HWND parent = form();
  SHDoneButton(parent, SHDB_SHOW);
  pump();
  // The request is still recorded on a smartphone, though no button is drawn.
  EXPECT_TRUE(platform::shell::testing::done_button_requested(parent));
  EXPECT_FALSE(tray_view().ok_shown);
}

TEST_F(TrayTest, full_screen_hides_the_title_bar_while_its_window_is_active) {
  start("pocketpc-240x320");
  HWND game = form(u"Full");
  ASSERT_TRUE(SHFullScreen(game, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
  pump();
  EXPECT_FALSE(tray_view().visible);
  form(u"Other");
  pump();
  EXPECT_TRUE(tray_view().visible) << "another window is active";
  SetForegroundWindow(game);
  pump();
  EXPECT_FALSE(tray_view().visible);
  SHFullScreen(game, SHFS_SHOWTASKBAR);
  pump();
  EXPECT_TRUE(tray_view().visible);
  // The failed call with a null window is not recorded, which is why only two calls are listed.
  EXPECT_FALSE(SHFullScreen(nullptr, SHFS_HIDETASKBAR));
  std::vector<platform::shell::testing::FullScreenCall> calls = platform::shell::testing::full_screen_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].window, game);
  EXPECT_EQ(calls[0].state, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  EXPECT_EQ(calls[1].state, SHFS_SHOWTASKBAR);
}

TEST_F(TrayTest, the_smartphone_clock_moves_on_at_the_minute_and_not_before) {
  start("smartphone-240x320");
  // The clock starts at 09:59:30.000: 29,900 ms later it is 09:59:59.900 and still shows 09:59,
  // and 100 ms more reaches 10:00 exactly.
  platform::testing::VirtualClock clock(SYSTEMTIME{2026, 12, 6, 12, 9, 59, 30, 0});
  HWND parent = form();
  soft_key_bar(parent);
  pump();
  EXPECT_EQ(tray_view().clock, u"09:59");
  clock.advance(29'900);
  pump();
  EXPECT_EQ(tray_view().clock, u"09:59");
  clock.advance(100);
  pump();
  EXPECT_EQ(tray_view().clock, u"10:00");
  clock.advance(60'000);
  pump();
  EXPECT_EQ(tray_view().clock, u"10:01");
}

}  // namespace
