/*
 * Tests the input panel on two Pocket PC screens, and its absence on a Smartphone. SHSipPreference
 * and SHSipInfo(SPI_SETSIPINFO) raise and lower a shown window of class InputPanel that lies along
 * the bottom of the work area. SHSipInfo(SPI_GETSIPINFO) reports the panel's state and the desktop
 * it leaves visible. Each change is announced to the top-level windows as WM_SETTINGCHANGE with
 * SPI_SETSIPINFO. Pen input on the panel's keys reaches the focus window as key and character
 * messages, and the panel never takes activation.
 */
#include <gtest/gtest.h>

#include "platform/shell/ShellLook.h"
#include "platform/shell/tests/ShellTestSupport.h"

namespace {

using namespace shell_test;
namespace hooks = platform::shell::testing;
namespace look = platform::shell::look;

constexpr char16_t panel_class[] = u"InputPanel";

// The first shown panel, or null when none is shown. A hidden panel counts as none.
HWND shown_panel() {
  std::vector<HWND> panels = shown_windows_of_class(panel_class);
  return panels.empty() ? nullptr : panels.front();
}

// A refused call fails the test, but the function still returns, giving the zeroed record.
SIPINFO sip_info() {
  SIPINFO info{};
  info.cbSize = sizeof(SIPINFO);
  EXPECT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
  return info;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Counts the SPI_SETSIPINFO announcements recorded for the window. Other setting changes don't
// count.
int setting_changes(HWND window) {
  int count = 0;
  for (const window_test::Call& call : Recorder::get().calls())
    count += call.window == window && call.message == WM_SETTINGCHANGE && call.wParam == SPI_SETSIPINFO;
  return count;
}

class InputPanelTest : public ShellFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Each instance runs on the profile named by the suite's parameter.
  InputPanelTest() : ShellFixture(GetParam()) {}

  // The middle of a key: `column` in tenths of the panel's width, `row` of four.
  POINT key(double column, int row) {
    RECT panel = rect_of(shown_panel());
    int width = panel.right - panel.left, height = panel.bottom - panel.top;
    // Columns are tenths of the width and rows quarters of the height, offset by half a row. For a
    // panel at (0, 200) that is 240 wide and 80 tall, key(0.5, 0) is (12, 210) and key(5, 3) is
    // (120, 270).
    return {panel.left + static_cast<LONG>(column * width / 10.0), panel.top + row * height / 4 + height / 8};
  }

  // What the window got from the panel (keys and characters).
  std::vector<std::pair<UINT, WPARAM>> typed(HWND window) {
    std::vector<std::pair<UINT, WPARAM>> result;
    for (const window_test::Call& call : Recorder::get().calls())
      if (call.window == window && (call.message == WM_CHAR || call.message == WM_KEYDOWN || call.message == WM_KEYUP))
        result.push_back({call.message, call.wParam});
    return result;
  }
};

TEST_P(InputPanelTest, the_panel_shows_above_the_menu_bar_and_every_change_is_announced) {
  HWND window = owner();
  HWND other = owner(u"other");
  SetForegroundWindow(window);
  pump();
  Recorder::get().clear();
  const platform::device::Profile& profile = platform::device::profile();
  RECT work = profile.work_area();
  // The panel spans the screen width and ends at the work area's bottom. Its height is 80 pixels
  // at 96 dpi, scaled to the profile, so 192 dpi would make it 160 tall.
  RECT expected{0, work.bottom - 80 * profile.screen_dpi / 96, profile.screen_width, work.bottom};

  SIPINFO info = sip_info();
  EXPECT_EQ(info.fdwFlags, 0u);
  EXPECT_TRUE(same(info.rcVisibleDesktop, work));
  EXPECT_TRUE(same(info.rcSipRect, expected));

  ASSERT_TRUE(SHSipPreference(window, SIP_UP));
  pump();
  HWND panel = shown_panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(same(rect_of(panel), expected));
  EXPECT_EQ(GetActiveWindow(), window);  // the panel takes no activation
  info = sip_info();
  EXPECT_EQ(info.fdwFlags, SIPF_ON);
  // Once the panel is up, the visible desktop ends where the panel begins.
  EXPECT_TRUE(same(info.rcVisibleDesktop, RECT{work.left, work.top, work.right, expected.top}));
  EXPECT_EQ(setting_changes(window), 1);
  // Both windows hear the change once, not only the one that asked.
  EXPECT_EQ(setting_changes(other), 1);
  // It shows over the window, in its own colours.
  EXPECT_EQ(screen_pixel(expected.left + 1, expected.bottom - 1), on_screen(look::panel_colour));

  ASSERT_TRUE(SHSipPreference(window, SIP_UP));
  EXPECT_EQ(setting_changes(window), 1);  // no change, nothing to announce

  ASSERT_TRUE(SHSipPreference(window, SIP_DOWN));
  pump();
  EXPECT_EQ(shown_panel(), nullptr);
  EXPECT_EQ(sip_info().fdwFlags, 0u);
  EXPECT_TRUE(same(sip_info().rcVisibleDesktop, work));
  EXPECT_EQ(setting_changes(window), 2);

  // SPI_SETSIPINFO does the same.
  SIPINFO up{};
  up.cbSize = sizeof(SIPINFO);
  up.fdwFlags = SIPF_ON;
  // SIPF_ON in the set record raises the panel as SIP_UP did, and the change is announced a third
  // time.
  ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &up, 0));
  pump();
  EXPECT_NE(shown_panel(), nullptr);
  EXPECT_EQ(setting_changes(window), 3);
}

TEST_P(InputPanelTest, its_keys_type_into_the_focus_window) {
  HWND window = owner();
  ASSERT_TRUE(SHSipPreference(window, SIP_UP));
  pump();
  ASSERT_NE(shown_panel(), nullptr);
  struct Case {
    const char* name;
    POINT down, up;
    std::vector<std::pair<UINT, WPARAM>> typed;
  } cases[] = {
      {"a letter", key(0.5, 0), key(0.5, 0), {{WM_CHAR, 'q'}}},
      {"a letter of the middle row", key(1.0, 1), key(1.0, 1), {{WM_CHAR, 'a'}}},
      {"space", key(5, 3), key(5, 3), {{WM_CHAR, ' '}}},
      {"Backspace", key(9.25, 2), key(9.25, 2), {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK}}},
      {"Enter", key(9.25, 3), key(9.25, 3), {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}}},
      {"slid to another key: that one", key(0.5, 0), key(1.5, 0), {{WM_CHAR, 'w'}}},
      {"slid off the panel: none", key(0.5, 0), {key(0.5, 0).x, key(0.5, 0).y - 40}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder::get().clear();
    platform::window::input::pen(platform::window::input::Pen::down, c.down);
    platform::window::input::pen(platform::window::input::Pen::move, c.up);
    platform::window::input::pen(platform::window::input::Pen::up, c.up);
    pump();
    EXPECT_EQ(typed(window), c.typed);
    EXPECT_EQ(GetActiveWindow(), window);
  }
}

TEST_P(InputPanelTest, the_panel_goes_down_with_the_window_it_came_up_for) {
  HWND window = owner();
  HWND other = owner(u"other");
  ASSERT_TRUE(SHSipPreference(window, SIP_UP));
  pump();
  Recorder::get().clear();
  // Destroying the window that raised the panel lowers it, and the remaining window hears that
  // once.
  DestroyWindow(window);
  pump();
  EXPECT_EQ(shown_panel(), nullptr);
  EXPECT_EQ(sip_info().fdwFlags, 0u);
  EXPECT_EQ(setting_changes(other), 1);
}

TEST_P(InputPanelTest, recorded_preferences_change_the_state_without_a_window) {
  HWND window = owner();
  // While recording, preferences change the reported state and announce it but show no panel. Each
  // request is kept in order.
  hooks::record_sip_preferences();
  ASSERT_TRUE(SHSipPreference(window, SIP_UP));
  pump();
  EXPECT_EQ(shown_panel(), nullptr);
  EXPECT_EQ(sip_info().fdwFlags, SIPF_ON);
  EXPECT_EQ(setting_changes(window), 1);
  ASSERT_TRUE(SHSipPreference(window, SIP_DOWN));
  std::vector<hooks::SipPreference> recorded = hooks::sip_preferences();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].window, window);
  EXPECT_EQ(recorded[0].state, SIP_UP);
  EXPECT_EQ(recorded[1].state, SIP_DOWN);
}

TEST_P(InputPanelTest, bad_requests_fail) {
  SIPINFO small{};
  small.cbSize = 8;
  // A cbSize of 8 and a null record are both refused, and so is an action other than getting or
  // setting the panel.
  EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &small, 0));
  EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, nullptr, 0));
  SIPINFO info{};
  info.cbSize = sizeof(SIPINFO);
  EXPECT_FALSE(SHSipInfo(SPI_GETPLATFORMTYPE, 0, &info, 0));
  // A null window is refused.
  EXPECT_FALSE(SHSipPreference(nullptr, 2));
  // The device's own record is smaller than ours: its size is enough.
  SIPINFO device_sized{};
  device_sized.cbSize = 48;
  EXPECT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &device_sized, 0));
}

// The same tests run on both Pocket PC screens.
INSTANTIATE_TEST_SUITE_P(Screens, InputPanelTest, ::testing::Values("pocketpc-240x320", "pocketpc-480x640"));

class SmartphonePanelTest : public ShellFixture {
 protected:
  SmartphonePanelTest() : ShellFixture("smartphone-240x320") {}
};

TEST_F(SmartphonePanelTest, a_smartphone_has_no_panel) {
  HWND window = owner();
  // On a Smartphone the preference fails and nothing is announced. The visible desktop stays the
  // whole work area.
  EXPECT_FALSE(SHSipPreference(window, SIP_UP));
  pump();
  EXPECT_EQ(shown_panel(), nullptr);
  EXPECT_EQ(setting_changes(window), 0);
  SIPINFO info = sip_info();
  EXPECT_EQ(info.fdwFlags, 0u);
  EXPECT_TRUE(same(info.rcVisibleDesktop, platform::device::profile().work_area()));
}

}  // namespace
