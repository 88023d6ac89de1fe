// The device's screen from the programs' screens: windows in the table's z-order show their
// own program's pixels, what no program lists as shown shows nothing, and only the program in
// front has its title bar and menu bars on the screen, on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/present/DeviceScreen.h"

namespace {

using platform::present::ProgramScreens;
using platform::present::ScreenImage;
using platform::window::WindowRecord;
using platform::window::remote::ProgramScreen;

constexpr int width = 8, height = 6;

HWND handle(int number) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + 4 * number)); }

WindowRecord record(int number, int pid, std::u16string class_name = u"program", bool visible = true,
                    DWORD style = 0) {
  WindowRecord made;
  made.handle = handle(number);
  made.process.pid = pid;
  made.visible = visible;
  made.style = style;
  made.class_name = std::move(class_name);
  return made;
}

// A program's own screen: each window it shows filled with its own colour (the window's
// number), the later ones over the earlier, black elsewhere.
ProgramScreen program(const std::vector<std::pair<int, RECT>>& shown_bottom_first) {
  ProgramScreen screen;
  screen.image = ScreenImage{width, height, std::vector<std::uint32_t>(width * height, 0)};
  for (const auto& [number, rect] : shown_bottom_first) {
    screen.windows.push_back({handle(number), rect});
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) screen.image.pixels[y * width + x] = static_cast<std::uint32_t>(number);
  }
  return screen;
}

// The device's screen as rows of window numbers ('.' for black).
std::vector<std::string> rows(const std::vector<WindowRecord>& table, HWND foreground, const ProgramScreens& programs) {
  ScreenImage screen{width, height, std::vector<std::uint32_t>(width * height, 0xFFFFFF)};
  platform::present::compose(platform::present::arrange(table, foreground, programs), screen);
  std::vector<std::string> seen;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = screen.pixels[y * width + x];
      row += pixel == 0 ? '.' : pixel < 10 ? static_cast<char>('0' + pixel) : '?';
    }
    seen.push_back(row);
  }
  return seen;
}

TEST(DeviceScreenTest, windows_cover_each_other_in_the_tables_order_across_programs_and_unlisted_ones_show_nothing) {
  // The top first: program 1's window 1 lies above program 2's window 2, which lies above
  // program 1's window 3. Program 3's window 4 is in the table but its program does not show
  // it (hidden or minimised there); program 4 has not answered.
  const std::vector<WindowRecord> table = {record(1, 1), record(2, 2), record(4, 3), record(3, 1), record(5, 4)};
  const ProgramScreens programs = {
      {1, program({{3, {0, 0, 6, 5}}, {1, {0, 0, 3, 2}}})},
      {2, program({{2, {2, 1, 8, 4}}})},
      {3, program({})},
  };
  const std::vector<std::string> expected = {
      "111333..",
      "11122222",
      "33222222",
      "33222222",
      "333333..",
      "........",
  };
  EXPECT_EQ(rows(table, handle(1), programs), expected);
}

struct BarCase {
  const char* name;
  HWND foreground;
  std::vector<std::string> expected;
};

TEST(DeviceScreenTest, only_the_program_in_front_has_its_title_bar_and_menu_bar_on_the_screen_and_on_top) {
  // The top first: program 1's title bar (its face hidden), program 3's pop-up over the bottom
  // of program 2's window, program 2's own window, then its title bar and menu bar below it.
  const std::vector<WindowRecord> table = {
      record(1, 1, u"tray"), record(5, 3),          record(2, 2), record(3, 2, u"tray"), record(4, 2, u"menu_worker"),
      record(6, 1, u"program", false), record(7, 3, u"program", true, WS_MINIMIZE)};
  const ProgramScreens programs = {
      {1, program({{1, {0, 0, 8, 1}}})},
      {2, program({{2, {0, 1, 8, 5}}, {3, {0, 0, 8, 1}}, {4, {0, 5, 8, 6}}})},
      {3, program({{5, {2, 3, 8, 6}}})},
  };
  const BarCase cases[] = {
      {"program 2 in front", handle(2), {"33333333", "22222222", "22222222", "22555555", "22555555", "44444444"}},
      // A foreground window that no longer shows has no say: the topmost window that shows,
      // title bars aside, is program 3's.
      {"a hidden foreground window", handle(6),
       {"........", "22222222", "22222222", "22555555", "22555555", "..555555"}},
      {"no foreground window", nullptr, {"........", "22222222", "22222222", "22555555", "22555555", "..555555"}},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows(table, c.foreground, programs), c.expected);
    std::optional<WindowRecord> front = platform::present::foreground_program(table, c.foreground);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->process.pid, c.foreground == handle(2) ? 2 : 3);
  }
}

}  // namespace
