// The device's screen as `bellwick-device shot` saves it without --pid or --title, along the
// road of the clock on a device with its home screen: it is the screen of the program in
// front as that program shows it alone, and nothing of a program that hid shows in it.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/PainterPicture.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/DevicePrograms.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::wait_until;
using shot_support::Shot;
using namespace device_programs;

// The minute every shot is taken at: the faces never turn to the next one.
constexpr char kMoment[] = "2030-12-12 10:10:00";
// The home screen's Bellwick item.
const std::vector<std::string> kTapItem = {"tap", "120", "52"};

// How many pixels differ, and where the first one is.
std::string difference(const Shot& seen, const Shot& expected) {
  if (seen.width != expected.width || seen.height != expected.height)
    return std::to_string(seen.width) + "x" + std::to_string(seen.height) + " for " + std::to_string(expected.width) +
           "x" + std::to_string(expected.height);
  int count = 0;
  std::string first;
  for (int y = 0; y < seen.height; ++y)
    for (int x = 0; x < seen.width; ++x)
      if (seen.at(x, y) != expected.at(x, y) && count++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
  return std::to_string(count) + " pixels differ" + (count ? ", the first at " + first : "");
}

class DeviceShotTest : public ::testing::Test {
 protected:
  ~DeviceShotTest() override {
    for (pid_t pid : {process_of(kSettingsClass), process_of(kClockClass)}) programs_.insert(pid);
    for (pid_t pid : programs_)
      if (pid > 0 && platform::testing::process_alive(pid)) kill(pid, SIGKILL);
  }

  Shot shot(const std::vector<std::string>& choice) {
    const fs::path file = device_folder_.root() / "shot.png";
    fs::remove(file);
    std::vector<std::string> arguments{"shot"};
    arguments.insert(arguments.end(), choice.begin(), choice.end());
    arguments.push_back(file.string());
    if (tool_process::run_tool(arguments).status != 0) return {};
    return shot_support::read_shot(file);
  }

  // The device's screen, once it is the program's own screen drawn in more than one colour;
  // false with the last two seen when it never is. With `alone` false, only the program's own
  // screen is waited for.
  bool device_shows(const char16_t* program_class, bool alone = true) {
    const pid_t pid = process_of(program_class);
    programs_.insert(pid);
    wait_until([&] {
      tool({"clock", "set", kMoment});
      own_shot_ = shot({"--pid", std::to_string(pid)});
      device_shot_ = alone ? shot({}) : own_shot_;
      if (own_shot_.width == 0 || own_shot_.rgb != device_shot_.rgb) return false;
      const std::array<int, 3> corner = own_shot_.at(0, 0);
      return own_shot_.count(0, 0, own_shot_.width, own_shot_.height,
                             [&](const auto& pixel) { return pixel == corner; }) < own_shot_.width * own_shot_.height;
    });
    return own_shot_.width > 0 && own_shot_.rgb == device_shot_.rgb;
  }

  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "null"};
  platform::testing::TempDevice device_folder_{"pocketpc-240x320"};
  std::set<pid_t> programs_;
  Shot own_shot_;
  Shot device_shot_;
};

TEST_F(DeviceShotTest, the_device_shows_the_program_in_front_as_it_shows_alone_and_nothing_of_a_program_that_hid) {
  ASSERT_TRUE(tool({"install"}));
  ASSERT_TRUE(tool({"clock", "set", kMoment}));
  tool_process::ToolProcess home({"today"});
  ASSERT_TRUE(home.started());
  ASSERT_TRUE(home.wait_for_line("home screen: 1 item", 10s)) << home.out() << home.err();
  ASSERT_TRUE(tool({"start", kClockProgram}));
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the clock is not in front";
  EXPECT_TRUE(device_shows(kClockClass)) << "not the clock's face: " << difference(device_shot_, own_shot_);

  // Hidden, the clock still has its title bar shown in its own screen: the device shows none of it.
  ASSERT_TRUE(tool({"key", "softleft"}));
  ASSERT_TRUE(wait_until([] { return in_front(kHomeScreenClass); })) << "the home screen is not in front";
  const pid_t clock = process_of(kClockClass);
  EXPECT_TRUE(wait_until([clock] {
    for (const platform::window::WindowRecord& window : platform::window::table::list())
      if (window.process.pid == clock && window.class_name == u"tray" && window.visible) return true;
    return false;
  })) << "the hidden clock shows no title bar of its own";
  EXPECT_TRUE(device_shows(kHomeScreenClass)) << "not the home screen: " << difference(device_shot_, own_shot_);

  // The item brings the clock back; Settings opens over it and closes back to it.
  ASSERT_TRUE(tool(kTapItem));
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the item did not bring the clock back";
  EXPECT_TRUE(device_shows(kClockClass)) << "not the clock's face: " << difference(device_shot_, own_shot_);
  ASSERT_TRUE(tool({"key", "softright"}));
  ASSERT_TRUE(wait_until([] { return in_front(kSettingsClass); })) << "Settings did not open";
  EXPECT_TRUE(device_shows(kSettingsClass)) << "not the settings: " << difference(device_shot_, own_shot_);
  const pid_t settings = process_of(kSettingsClass);
  ASSERT_TRUE(tool({"key", "softleft"}));
  ASSERT_TRUE(wait_until([&] { return !platform::testing::process_alive(settings); })) << "the settings stay";
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the clock did not come back";
  EXPECT_TRUE(device_shows(kClockClass)) << "not the clock's face: " << difference(device_shot_, own_shot_);
  EXPECT_EQ(home.stop(SIGTERM), 0) << home.err();
}

// A home screen started again while the clock is in front lies under it and leaves it there:
// the clock keeps the foreground, its face goes on drawing (its minute turns on the device's
// screen) and the keys reach it.
TEST_F(DeviceShotTest, a_home_screen_started_under_the_clock_leaves_it_in_front_turning_its_minute_and_taking_keys) {
  ASSERT_TRUE(tool({"install"}));
  ASSERT_TRUE(tool({"clock", "set", kMoment}));
  ASSERT_TRUE(tool({"start", kClockProgram}));
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the clock is not in front";
  ASSERT_TRUE(device_shows(kClockClass)) << "not the clock's face: " << difference(device_shot_, own_shot_);
  tool_process::ToolProcess home({"today"});
  ASSERT_TRUE(home.started());
  ASSERT_TRUE(home.wait_for_line("home screen: 1 item", 10s)) << home.out() << home.err();
  EXPECT_TRUE(in_front(kClockClass)) << "the home screen took the foreground from the clock";
  EXPECT_TRUE(device_shows(kClockClass)) << "not the clock's face: " << difference(device_shot_, own_shot_);
  const Shot first_minute = device_shot_;

  const std::string clock = std::to_string(process_of(kClockClass));
  Shot seen;
  EXPECT_TRUE(wait_until([&] {
    tool({"clock", "set", "2030-12-12 10:11:00"});
    const Shot own = shot({"--pid", clock});
    seen = shot({});
    return seen.width > 0 && seen.rgb == own.rgb && seen.rgb != first_minute.rgb;
  })) << "the face did not turn its minute on the device's screen: "
      << difference(seen, first_minute);

  // The clock's Hide on the left soft key: the clock goes, and the home screen comes up.
  ASSERT_TRUE(tool({"key", "softleft"}));
  EXPECT_TRUE(wait_until([] {
    const HWND face = FindWindowW(kClockClass, nullptr);
    return face && (!IsWindowVisible(face) || IsIconic(face)) && in_front(kHomeScreenClass);
  })) << "the key did not reach the clock";
  EXPECT_EQ(home.stop(SIGTERM), 0) << home.err();
}

// A program whose window covers part of the screen, over the home screen: each pixel is the
// one of the program whose window is on top there.
TEST_F(DeviceShotTest, the_home_screen_shows_around_a_program_over_part_of_it) {
  tool_process::ToolProcess home({"today"});
  ASSERT_TRUE(home.started());
  ASSERT_TRUE(home.wait_for_line("home screen: 0 items", 10s)) << home.out() << home.err();
  platform::testing::ChildProcess painter({BELLWICK_PAINTER, "DeviceShotTest painter"});
  ASSERT_EQ(painter.read_line(), "ready");
  ASSERT_TRUE(device_shows(kHomeScreenClass, false));
  const std::string home_screen = std::to_string(process_of(kHomeScreenClass));
  EXPECT_TRUE(wait_until([&] {
    tool({"clock", "set", kMoment});
    // The home screen as it shows now, beside the device's screen: it may still be drawing.
    const Shot below = shot({"--pid", home_screen});
    const Shot seen = shot({});
    if (seen.width != 240 || seen.height != 320 || below.width != 240 || below.height != 320) return false;
    for (int y = 0; y < seen.height; ++y)
      for (int x = 0; x < seen.width; ++x) {
        const std::uint32_t expected = painter::pixel(x, y);
        const bool over = x >= painter::window.left && x < painter::window.right && y >= painter::window.top &&
                          y < painter::window.bottom;
        const std::array<int, 3> wanted =
            over ? std::array<int, 3>{static_cast<int>(expected >> 16), static_cast<int>((expected >> 8) & 0xFF),
                                      static_cast<int>(expected & 0xFF)}
                 : below.at(x, y);
        if (seen.at(x, y) != wanted) return false;
      }
    return true;
  })) << "the device does not show the painter over the home screen";
  EXPECT_EQ(home.stop(SIGTERM), 0) << home.err();
}

}  // namespace
