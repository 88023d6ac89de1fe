// The shell's windows of another program, as the device's tools see and drive them: listed
// in the window table, drawn on that program's screen, operated by input sent to it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/shell/ShellLook.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/WindowTable.h"
#include "win32/win32.h"

namespace {

using platform::testing::ChildProcess;
using platform::window::WindowRecord;
using platform::window::remote::InputEvent;
namespace look = platform::shell::look;

// Each key becomes a press then a release, in the given order: {VK_DOWN, VK_UP} gives four events,
// down-press, down-release, up-press, up-release.
std::vector<InputEvent> presses(std::vector<UINT> keys) {
  std::vector<InputEvent> events;
  for (UINT key : keys) {
    events.push_back({.kind = InputEvent::Kind::key, .virtual_key = key, .down = true});
    events.push_back({.kind = InputEvent::Kind::key, .virtual_key = key, .down = false});
  }
  return events;
}

// The first visible entry of the class in table order, so a window that was hidden or destroyed
// reads as not listed.
std::optional<WindowRecord> listed(const std::u16string& class_name) {
  for (const WindowRecord& record : platform::window::table::list())
    if (record.class_name == class_name && record.visible) return record;
  return std::nullopt;
}

// The colour after narrowing to 5-6-5 bits and widening back by repeating the top bits. For
// example, red 0x80 keeps 16, which widens to 128|4 = 0x84; green 0x80 keeps 32, which widens to
// 128|2 = 0x82; and 0xFF stays 0xFF.
std::uint32_t on_screen(COLORREF colour) {
  std::uint32_t r = GetRValue(colour) >> 3, g = GetGValue(colour) >> 2, b = GetBValue(colour) >> 3;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

class ShellProcessTest : public ::testing::Test {
 protected:
  // The demo started showing `kind`, and the entry of its main window.
  WindowRecord start(const std::string& kind, const std::string& title) {
    // "ready" is printed from a message the demo handles inside the nested loop, so the menu or
    // box is up before the table is searched.
    demo_.emplace(std::vector<std::string>{platform::testing::test_program("shell_demo"), kind, title});
    EXPECT_EQ(demo_->read_line(), "ready");
    for (const WindowRecord& window : platform::window::table::list())
      if (window.title == platform::utf8_to_utf16(title)) return window;
    // Returns an empty record, so the test goes on and fails further down rather than stopping
    // here.
    ADD_FAILURE() << "the demo's window is not in the table";
    return {};
  }

  // Members are destroyed in reverse order, so the demo's process is dealt with before the
  // temporary device goes.
  platform::testing::TempDevice device_;
  std::optional<ChildProcess> demo_;
};

TEST_F(ShellProcessTest, a_box_of_another_program_is_listed_drawn_and_answered_by_a_key) {
  WindowRecord main = start("box", "ShellProcessTest box");
  // "#32770" is the class of the message box; it must belong to the demo's process and be owned by
  // its main window.
  std::optional<WindowRecord> box = listed(u"#32770");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, u"Alarm set");
  EXPECT_EQ(box->owner, main.handle);
  EXPECT_EQ(box->process, main.process);
  std::optional<WindowRecord> owner = platform::window::table::find(main.handle);
  ASSERT_TRUE(owner);
  // The owner is disabled while its box is up.
  EXPECT_FALSE(owner->enabled);

  // The box shows on that program's screen (what bellwick-device shot saves).
  std::optional<platform::window::screen::ScreenImage> screen = platform::window::remote::fetch_screen(main);
  ASSERT_TRUE(screen);
  RECT work = platform::device::profile().work_area();
  // Walks down the middle column of the work area, in row-major pixels, until the accent colour
  // appears; if it never does, y reaches the bottom and the next check fails.
  int middle_x = (work.left + work.right) / 2, y = work.top;
  while (y < work.bottom &&
         screen->pixels[static_cast<std::size_t>(y * screen->width + middle_x)] != on_screen(look::accent_colour))
    ++y;
  EXPECT_LT(y, (work.top + work.bottom) / 2) << "no title strip above the middle of the work area";

  // Return answers the MB_OK box with IDOK, which the demo prints as 1.
  ASSERT_TRUE(platform::window::remote::send_input(main, presses({VK_RETURN})));
  EXPECT_EQ(demo_->read_line(), "answer 1");
  EXPECT_FALSE(listed(u"#32770"));
  PostMessageW(main.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(demo_->exit_code(), 0);
}

TEST_F(ShellProcessTest, a_menu_of_another_program_is_listed_and_operated_by_keys) {
  WindowRecord main = start("menu", "ShellProcessTest menu");
  // "#32768" is the class of the popup menu.
  std::optional<WindowRecord> menu = listed(u"#32768");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->owner, main.handle);
  // Down to "Dismiss", over the separator to "Repeat daily", back up.
  ASSERT_TRUE(platform::window::remote::send_input(main, presses({VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_RETURN})));
  // Three downs land on "Repeat daily" and the up goes back to "Dismiss", whose command id is 2.
  EXPECT_EQ(demo_->read_line(), "chose 2");
  EXPECT_FALSE(listed(u"#32768"));
  PostMessageW(main.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(demo_->exit_code(), 0);
}

}  // namespace
