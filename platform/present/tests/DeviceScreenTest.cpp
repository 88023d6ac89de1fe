// The device's screen from the programs' screens: windows in the table's z-order show their
// own program's pixels, what no program lists as shown shows nothing, and only the program in
// front has its title bar and menu bars on the screen, on top; and the screen kept up to date
// across processes, one per device, each program apart from the others.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/ProcessIdentity.h"
#include "platform/present/DeviceScreen.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/tests/PainterPicture.h"

namespace {

using platform::present::ProgramScreens;
using platform::present::ScreenImage;
using platform::window::WindowRecord;
using platform::window::remote::ProgramScreen;

constexpr int width = 8, height = 6;

HWND handle(int number) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + 4 * number)); }

WindowRecord record(int number, int pid, std::u16string class_name = u"program", bool visible = true, DWORD style = 0) {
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
      for (int x = rect.left; x < rect.right; ++x)
        screen.image.pixels[y * width + x] = static_cast<std::uint32_t>(number);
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
  // clang-format off
  const std::vector<std::string> expected = {
      "111333..",
      "11122222",
      "33222222",
      "33222222",
      "333333..",
      "........",
  };
  // clang-format on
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
  const std::vector<WindowRecord> table = {record(1, 1, u"tray"),
                                           record(5, 3),
                                           record(2, 2),
                                           record(3, 2, u"tray"),
                                           record(4, 2, u"menu_worker"),
                                           record(6, 1, u"program", false),
                                           record(7, 3, u"program", true, WS_MINIMIZE)};
  const ProgramScreens programs = {
      {1, program({{1, {0, 0, 8, 1}}})},
      {2, program({{2, {0, 1, 8, 5}}, {3, {0, 0, 8, 1}}, {4, {0, 5, 8, 6}}})},
      {3, program({{5, {2, 3, 8, 6}}})},
  };
  const BarCase cases[] = {
      {"program 2 in front", handle(2), {"33333333", "22222222", "22222222", "22555555", "22555555", "44444444"}},
      // A foreground window that no longer shows has no say: the topmost window that shows,
      // title bars aside, is program 3's.
      {"a hidden foreground window",
       handle(6),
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

bool shows_painter(const ScreenImage& image) {
  if (image.width != 240 || image.height != 320) return false;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[static_cast<std::size_t>(y * image.width + x)] != painter::pixel(x, y)) return false;
  return true;
}

bool black(const ScreenImage& image) {
  return std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t pixel) { return pixel == 0; });
}

// The next line the painter prints that is not a pen move.
std::string next_report(platform::testing::ChildProcess& painter) {
  for (;;) {
    std::string line = painter.read_line(std::chrono::seconds(20));
    if (line.find(" move ") == std::string::npos) return line;
  }
}

TEST(DeviceScreenTest, the_shown_screen_follows_a_program_from_its_start_to_its_end_and_hands_it_the_pen_and_keys) {
  platform::testing::TempDevice device;
  platform::present::DeviceScreen screen;
  std::atomic<unsigned> told{0};
  std::string error;
  ASSERT_TRUE(screen.start([&] { ++told; }, error)) << error;
  EXPECT_TRUE(black(screen.image()));
  platform::present::DeviceScreen second;
  EXPECT_FALSE(second.start([] {}, error));
  EXPECT_EQ(error, "another device screen shows this device already");

  platform::testing::ChildProcess painter({platform::testing::test_program("win_painter"), "DeviceScreenTest painter"});
  ASSERT_EQ(painter.read_line(), "ready");
  EXPECT_TRUE(platform::testing::wait_until([&] { return shows_painter(screen.image()); }))
      << "the screen does not show the program started after it";
  // Told of every composition.
  EXPECT_TRUE(platform::testing::wait_until([&] { return told.load() == screen.compositions(); }));
  EXPECT_GT(told.load(), 0u);

  using platform::window::input::Pen;
  screen.pen(Pen::down, {80, 140});
  screen.pen(Pen::move, {85, 145});
  screen.pen(Pen::up, {85, 145});
  EXPECT_EQ(next_report(painter), "child down 10 10");
  EXPECT_EQ(next_report(painter), "child up 15 15");
  screen.key('A', true, false);
  screen.key('A', false, false);
  EXPECT_EQ(next_report(painter), "key 65");
  EXPECT_EQ(next_report(painter), "char 97");
  // Where no program's window lies, the pen reaches nobody.
  screen.pen(Pen::down, {5, 5});
  screen.pen(Pen::up, {5, 5});

  painter.kill();
  ASSERT_TRUE(painter.wait_exit());
  EXPECT_TRUE(platform::testing::wait_until([&] { return black(screen.image()); }))
      << "the screen still shows the program that ended";
}

// The process is stopped (by a signal), not merely waiting.
bool stopped(int pid) {
  const std::optional<platform::kernel::ProcessStatus> status = platform::kernel::process_status(pid);
  return status && status->state == 'T';
}

TEST(DeviceScreenTest, a_stopped_program_keeps_its_last_screen_holds_up_no_other_and_comes_back_when_it_goes_on) {
  // The colour programs' colours, in turn.
  constexpr std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  platform::testing::TempDevice device;
  platform::present::DeviceScreen screen;
  std::string error;
  ASSERT_TRUE(screen.start([] {}, error)) << error;
  const std::string program = platform::testing::test_program("colour_program");
  platform::testing::ChildProcess left({program, "0", "0", "120", "320", "left"});
  platform::testing::ChildProcess right({program, "120", "0", "240", "320", "right"});
  ASSERT_EQ(left.read_line(), "ready");
  ASSERT_EQ(right.read_line(), "ready");
  // The colours of the two halves of the device's screen.
  auto left_shows = [&](std::uint32_t colour) { return screen.image().pixels[160 * 240 + 60] == colour; };
  auto right_shows = [&](std::uint32_t colour) { return screen.image().pixels[160 * 240 + 180] == colour; };
  ASSERT_TRUE(platform::testing::wait_until([&] { return left_shows(colours[0]) && right_shows(colours[0]); }))
      << "the programs never showed";

  // The left program draws its next colour, tells the device's screen and stops, mostly before
  // it was asked for that screen; when it was asked in time, it goes on and stops again.
  bool stalled = false;
  for (int round = 0; round < 12 && !stalled; ++round) {
    SCOPED_TRACE(round);
    const std::uint32_t before = colours[round % 4], after = colours[(round + 1) % 4];
    ASSERT_TRUE(left.write_input("stop\n"));
    ASSERT_TRUE(platform::testing::wait_until([&] { return stopped(left.pid()); })) << "the program did not stop";
    ASSERT_TRUE(right.write_input("next\n"));
    ASSERT_EQ(right.read_line(), "painted");
    ASSERT_TRUE(platform::testing::wait_until([&] {
      return right_shows(after) && (left_shows(before) || left_shows(after));
    })) << "the other program's change did not show beside the stopped one's screen";
    stalled = left_shows(before);
    ASSERT_EQ(::kill(left.pid(), SIGCONT), 0);
    ASSERT_EQ(left.read_line(), "painted");
    EXPECT_TRUE(platform::testing::wait_until([&] { return left_shows(after) && right_shows(after); }))
        << "the program that went on did not come back";
  }
  EXPECT_TRUE(stalled) << "the program was always asked for its screen before it stopped";
}

}  // namespace
