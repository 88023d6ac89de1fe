// The real popup menu: windows of class "#32768" operated by injected keys and pen from a
// thread of the test's own, while TrackPopupMenuEx runs its nested loop on the test's thread.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell/PopupMenu.h"
#include "platform/shell/ShellLook.h"
#include "platform/shell/tests/ShellTestSupport.h"
#include "platform/testing/support/Polling.h"
#include "platform/window/Screen.h"

namespace {

using namespace shell_test;
namespace look = platform::shell::look;

// Class name by which the popup menu windows are found among shown windows.
constexpr char16_t menu_class[] = u"#32768";

// Open (10), Greyed (11, grayed), Save (12), Edit > [Cut (20), Copy (21)]: no separators, so
// every entry is as tall as the next.
struct Menus {
  // Four entries in the top menu and two in Edit; the tests pass these counts to entry_point.
  HMENU menu = CreatePopupMenu();
  HMENU edit = CreatePopupMenu();
  Menus() {
    AppendMenuW(edit, MF_STRING, 20, u"Cut");
    AppendMenuW(edit, MF_STRING, 21, u"Copy");
    AppendMenuW(menu, MF_STRING, 10, u"Open\tCtrl+O");
    AppendMenuW(menu, MF_GRAYED, 11, u"Greyed");
    AppendMenuW(menu, MF_CHECKED, 12, u"Save");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"Edit");
  }
  // DestroyMenu on the top menu also destroys the attached Edit sub-menu.
  ~Menus() { DestroyMenu(menu); }
};

// The middle of entry `index` of a menu window with `count` entries of one height.
POINT entry_point(HWND menu_window, int index, int count) {
  RECT rect = rect_of(menu_window);
  // inner is one pixel plus look::scaled(2), taken off both top and bottom before the rest is
  // split evenly. For example, a window 100 tall with inner 3 and 4 entries gives height (100 - 6)
  // / 4 = 23, and entry 2's middle lies at top + 3 + 46 + 11 = top + 60.
  int inner = 1 + look::scaled(2);
  int height = (rect.bottom - rect.top - 2 * inner) / count;
  return {(rect.left + rect.right) / 2, rect.top + inner + height * index + height / 2};
}

HWND top_menu_window() {
  // The first listed window is taken as the topmost menu; with a sub-menu open, the tests expect
  // it to be the sub-menu.
  std::vector<HWND> menus = shown_windows_of_class(menu_class);
  // nullptr when no menu window is shown.
  return menus.empty() ? nullptr : menus.front();
}

class PopupMenuWindowTest : public ShellFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // GetParam names the device profile the shell fixture starts with, one per instantiated screen
  // size.
  PopupMenuWindowTest() : ShellFixture(GetParam()) {}

  // Tracks the menu while `work` drives it.
  UINT track(HWND window, std::function<void(Driver&)> work, UINT flags = TPM_RETURNCMD, POINT at = {20, 40}) {
    // The whole run is bounded by 20 seconds. The Driver is built before TrackPopupMenuEx, so its
    // work can act from its own thread while the nested menu loop blocks this one; it lives until
    // tracking returns.
    return window_test::within_seconds(20, [&] {
      Driver driver(window, std::move(work));
      return static_cast<UINT>(TrackPopupMenuEx(menus_.menu, flags, at.x, at.y, window, nullptr));
    });
  }

  Menus menus_;
};

// A sequence of injected keys, and the id tracking must return after them.
struct KeyCase {
  const char* name;
  std::vector<UINT> keys;
  UINT chosen;
};

TEST_P(PopupMenuWindowTest, keys_move_over_the_entries_open_sub_menus_and_choose) {
  HWND window = owner();
  // The grayed entry is skipped, so two downs from no highlight reach Save (12). Four downs go
  // Open, Save, Edit, then wrap to Open. Up starts at the last entry, Edit, so a second up gives
  // Save. F1 and F2 stand for the left and right soft keys.
  const KeyCase cases[] = {
      {"down twice passes over the grayed entry", {VK_DOWN, VK_DOWN, VK_RETURN}, 12},
      {"down wraps", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 10},
      {"up starts at the last", {VK_UP, VK_UP, VK_RETURN}, 12},
      {"enter opens a sub-menu at its first entry", {VK_UP, VK_RETURN, VK_DOWN, VK_RETURN}, 21},
      {"right opens it, the left soft key selects", {VK_UP, VK_RIGHT, VK_F1}, 20},
      {"left closes only the sub-menu", {VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 12},
      {"escape closes the sub-menu, then the menu", {VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0},
      {"left at the top closes the menu", {VK_DOWN, VK_LEFT}, 0},
      {"the right soft key cancels from a sub-menu", {VK_UP, VK_RIGHT, VK_F2}, 0},
      {"enter with nothing highlighted does nothing; letters neither", {VK_RETURN, 'A', VK_DOWN, VK_RETURN}, 10},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing per case lets the owner's messages be checked for that case alone.
    Recorder::get().clear();
    UINT chosen = track(window, [&](Driver&) {
      for (UINT key : c.keys) press(key);
    });
    EXPECT_EQ(chosen, c.chosen);
    // Only the menus' announcements reached the owner; the keys stayed with the menu.
    for (UINT message : messages_to(window)) EXPECT_EQ(message, WM_INITMENUPOPUP);
    // Every menu window, sub-menus included, is gone once tracking returns.
    EXPECT_TRUE(shown_windows_of_class(menu_class).empty());
    // Leftover queued input is drained so it cannot reach the next case.
    window_test::drain_queue();
  }
}

TEST_P(PopupMenuWindowTest, the_pen_chooses_enabled_leaves_and_a_tap_outside_dismisses) {
  HWND window = owner();
  struct PenCase {
    const char* name;
    std::function<void(Driver&)> work;
    UINT chosen;
  } cases[] = {
      {"a tap on an entry", [](Driver&) { tap(entry_point(top_menu_window(), 2, 4)); }, 12},
      {"a tap on a grayed entry does nothing",
       [](Driver&) {
         // The tap on the grayed entry leaves the menu open, so the second tap, on Open, decides
         // the result.
         HWND menu = top_menu_window();
         tap(entry_point(menu, 1, 4));
         tap(entry_point(menu, 0, 4));
       },
       10},
      {"a tap on a sub-menu opens it",
       [](Driver& driver) {
         tap(entry_point(top_menu_window(), 3, 4));
         // settle lets the sub-menu window appear before it is counted. With two menu windows
         // shown, top_menu_window is the sub-menu, whose entry 1 of 2 is Copy.
         driver.settle();
         ASSERT_EQ(shown_windows_of_class(menu_class).size(), 2u);
         tap(entry_point(top_menu_window(), 1, 2));
       },
       21},
      {"a lift without a press in the menu chooses nothing",
       [](Driver& driver) {
         // A lift with no press before it is ignored. The menu stays open until the tap past its
         // bottom-right corner dismisses it.
         platform::window::input::pen(platform::window::input::Pen::up, entry_point(top_menu_window(), 0, 4));
         driver.settle();
         RECT rect = rect_of(top_menu_window());
         tap({rect.right + 5, rect.bottom + 5});
       },
       0},
      {"a tap outside",
       [](Driver&) {
         const platform::device::Profile& profile = platform::device::profile();
         // The screen's bottom-right corner, away from a menu tracked at (20, 40).
         tap({profile.screen_width - 2, profile.screen_height - 2});
       },
       0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(track(window, c.work), c.chosen);
    // Pen capture is released when tracking ends, whether or not something was chosen.
    EXPECT_EQ(GetCapture(), nullptr);
    window_test::drain_queue();
  }
}

TEST_P(PopupMenuWindowTest, the_menu_lies_by_its_alignment_and_stays_on_the_screen) {
  HWND window = owner();
  const platform::device::Profile& profile = platform::device::profile();
  const int width = profile.screen_width, height = profile.screen_height;
  struct PlaceCase {
    const char* name;
    POINT at;
    UINT flags;
    // Which corner (or middle) of the menu lies on the point: 0 left/top, 1 middle, 2 right/bottom.
    int horizontal, vertical;
  } cases[] = {
      {"top left", {10, 20}, TPM_LEFTALIGN | TPM_TOPALIGN, 0, 0},
      {"centred", {width / 2, height / 2}, TPM_CENTERALIGN | TPM_VCENTERALIGN, 1, 1},
      {"bottom right", {width - 10, height - 20}, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 2, 2},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    RECT rect{};
    track(
        window,
        [&](Driver&) {
          rect = rect_of(top_menu_window());
          // Escape closes the menu once its rectangle has been read, so tracking returns.
          press(VK_ESCAPE);
        },
        TPM_RETURNCMD | c.flags, c.at);
    // The menu's point on the requested side. For a centred case, a menu from left 70 to right 170
    // gives x 120, which must lie within one pixel of at.x to allow for the rounding of the
    // halving.
    int x = c.horizontal == 0 ? rect.left : c.horizontal == 1 ? (rect.left + rect.right) / 2 : rect.right;
    int y = c.vertical == 0 ? rect.top : c.vertical == 1 ? (rect.top + rect.bottom) / 2 : rect.bottom;
    EXPECT_LE(std::abs(x - c.at.x), 1);
    EXPECT_LE(std::abs(y - c.at.y), 1);
  }

  // Near the edges it moves onto the screen; its sub-menu opens on the side with room.
  for (POINT at : {POINT{width - 5, height - 5}, POINT{-40, -40}}) {
    // One point near the bottom-right corner and one above and left of the screen; both times the
    // menu must be moved fully onto the screen.
    RECT rect{}, sub{};
    track(
        window,
        [&](Driver& driver) {
          rect = rect_of(top_menu_window());
          // Up highlights Edit, the last entry, and right opens its sub-menu; after settle the top
          // menu window is the sub-menu, and F2 then cancels both.
          press(VK_UP);
          press(VK_RIGHT);
          driver.settle();
          sub = rect_of(top_menu_window());
          press(VK_F2);
        },
        TPM_RETURNCMD, at);
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.right, width);
    EXPECT_LE(rect.bottom, height);
    // Beside the menu, on the side with more room, over its edge only as far as the screen needs.
    if (at.x < 0)
      EXPECT_GT(sub.right, rect.right);
    else
      EXPECT_LT(sub.left, rect.left);
    // min of the rights minus max of the lefts is the width both windows share, negative when they
    // are apart; it may be at most look::scaled(6).
    EXPECT_LE(std::min(sub.right, rect.right) - std::max(sub.left, rect.left), look::scaled(6));
    EXPECT_LE(sub.bottom, height);
  }
}

TEST_P(PopupMenuWindowTest, it_draws_a_framed_white_menu_with_a_highlight_bar_over_the_active_owner) {
  HWND window = owner();
  // grayed_ink starts above any byte value, so the first sample replaces it.
  std::uint32_t lit = 0, drawn = 0, plain = 0, corner = 0, grayed_ink = 0xFFFFFF;
  HWND active = nullptr, menu = nullptr, on_top = nullptr;
  track(window, [&](Driver& driver) {
    // Read while the menu is shown, to check that showing it left the owner active.
    active = GetActiveWindow();
    // Down highlights Open, the first entry.
    press(VK_DOWN);
    menu = top_menu_window();
    RECT rect = rect_of(menu);
    POINT first = entry_point(menu, 0, 4), third = entry_point(menu, 2, 4);
    const int bar_x = rect.left + look::scaled(4);
    // The bar shows once the loop has taken the key and repainted; each look lets it run on.
    // What showed last is checked below, with what the menu drew there.
    platform::testing::wait_until([&] {
      driver.settle();
      lit = screen_pixel(bar_x, first.y);
      return lit == on_screen(look::accent_colour);
    });
    // What the menu window itself holds at the same point, reported if the screen shows something
    // else.
    drawn = window_pixel(menu, bar_x - rect.left, first.y - rect.top);
    const std::vector<platform::window::screen::Layer> layers = platform::window::screen::shown_layers();
    // The last shown layer is taken as the one on top, for the failure message.
    if (!layers.empty()) on_top = layers.back().window->handle;
    // Save, the third entry, is not highlighted, so it should show the plain window colour.
    plain = screen_pixel(bar_x, third.y);
    corner = screen_pixel(rect.left, rect.top);
    // The darkest ink of the grayed entry's text.
    POINT second = entry_point(menu, 1, 4);
    // Only the low byte of each pixel is compared, over a box from look::scaled(20) to
    // look::scaled(60) right of the menu's left edge and five scaled pixels above and below the
    // grayed entry's middle.
    for (int x = rect.left + look::scaled(20); x < rect.left + look::scaled(60); ++x)
      for (int y = second.y - look::scaled(5); y <= second.y + look::scaled(5); ++y)
        grayed_ink = std::min(grayed_ink, screen_pixel(x, y) & 0xFF);
    press(VK_ESCAPE);
  });
  EXPECT_EQ(active, window);  // the menu takes no activation
  EXPECT_EQ(lit, on_screen(look::accent_colour))
      << "the menu drew " << std::hex << drawn << " there; the screen shows on top "
      << (on_top == menu     ? "the menu"
          : on_top == window ? "the owner"
                             : "another window");
  EXPECT_EQ(plain, on_screen(look::window_colour));
  EXPECT_EQ(corner, on_screen(look::border_colour));
  // Grey, not black: a grayed entry reads as one.
  EXPECT_GT(grayed_ink, 0x60u);
  EXPECT_LT(grayed_ink, 0xF0u);
}

TEST_P(PopupMenuWindowTest, the_menu_ends_when_its_owner_goes_or_the_program_quits) {
  HWND doomed = owner(u"doomed");
  UINT chosen = track(doomed, [&](Driver&) {
    // The timer fires inside the menu's nested loop and destroys the owner; tracking then ends
    // with 0 and no menu window remains.
    SetTimer(doomed, 7, 10, [](HWND window, UINT, UINT_PTR, DWORD) { DestroyWindow(window); });
  });
  EXPECT_EQ(chosen, 0u);
  EXPECT_FALSE(IsWindow(doomed));
  EXPECT_TRUE(shown_windows_of_class(menu_class).empty());

  HWND window = owner();
  DWORD thread = GetCurrentThreadId();
  // A WM_QUIT posted to the tracking thread ends the menu with 0.
  chosen = track(window, [&](Driver&) { PostThreadMessageW(thread, WM_QUIT, 7, 0); });
  EXPECT_EQ(chosen, 0u);
  MSG message;
  // GetMessageW returns FALSE for WM_QUIT, with the posted exit code 7 in wParam.
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);  // the quit is there again for the program
  EXPECT_EQ(message.wParam, 7u);
}

// Written by the timer callback, which cannot capture; -1 until the box returns.
int box_answer = -1;

TEST_P(PopupMenuWindowTest, a_message_box_closes_the_menu_to_take_the_keys) {
  HWND window = owner();
  box_answer = -1;
  UINT chosen = track(window, [&](Driver&) {
    // The timer fires during tracking and kills itself so that it fires only once. It then opens a
    // message box, which a second Driver answers with Enter.
    SetTimer(window, 8, 10, [](HWND owner, UINT, UINT_PTR id, DWORD) {
      KillTimer(owner, id);
      Driver answer(owner, [](Driver&) { press(VK_RETURN); });
      box_answer = MessageBoxW(owner, u"Wake up", u"Alarm", MB_OK);
    });
  });
  // The menu ends for the box, so tracking returns 0 and the Enter reaches the box as IDOK.
  EXPECT_EQ(chosen, 0u);
  EXPECT_EQ(box_answer, IDOK);
  EXPECT_FALSE(platform::shell::popup_menu_open());
}

// Each PopupMenuWindowTest runs once per listed screen profile.
INSTANTIATE_TEST_SUITE_P(Screens, PopupMenuWindowTest, ::testing::Values("pocketpc-240x320", "pocketpc-480x640"));

class SmartphoneMenuTest : public ShellFixture {
 protected:
  SmartphoneMenuTest() : ShellFixture("smartphone-176x220") {}
};

TEST_F(SmartphoneMenuTest, the_menu_opens_on_its_first_entry_for_the_soft_keys) {
  HWND window = owner();
  Menus menus;
  // On this profile the menu opens with Open highlighted, so F1 alone picks 10, and one down
  // passes the grayed entry to reach Save, 12.
  for (const auto& [pressed, chosen] : {std::pair<std::vector<UINT>, UINT>{{VK_F1}, 10}, {{VK_DOWN, VK_F1}, 12}}) {
    // A named reference lets the lambda below capture the keys; before C++20 a lambda cannot
    // capture a structured binding.
    const std::vector<UINT>& keys = pressed;
    UINT got = window_test::within_seconds(20, [&] {
      Driver driver(window, [&](Driver&) {
        for (UINT key : keys) press(key);
      });
      return static_cast<UINT>(TrackPopupMenuEx(menus.menu, TPM_RETURNCMD | TPM_BOTTOMALIGN, 0, 200, window, nullptr));
    });
    EXPECT_EQ(got, chosen);
    window_test::drain_queue();
  }
}

}  // namespace
