// The settings program as the device runs it: installed by bellwick-device install, started
// as the shell starts it, driven by keys and taps from outside and looked at through screen
// shots. One copy runs: a second start hands its command line over and ends, and a start whose
// window the full disk keeps out of the device's window table ends at once. Each row of the
// main menu opens a form over it, by key on a Smartphone and by a tap on a Pocket PC, and the
// menu is back when that form closes. The menu is in the settings' language from its first
// paint. Shots are compared below the title bar: its clock turns the minute when it will.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostDiskFull.h"
#include "platform/testing/support/TempDevice.h"
#include "settings_app/tests/SettingsProgramSupport.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using settings_program::alive;
using settings_program::form_windows;
using settings_program::kWindowClass;
using settings_program::wait_until;
using shot_support::Shot;

constexpr char kProgram[] = "\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe";
constexpr char16_t kProgramWide[] = u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe";

class SettingsProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0 && alive(pid_)) {
      for (HWND window : form_windows()) PostMessageW(window, WM_CLOSE, 0, 0);
      if (!wait_until([&] { return !alive(pid_); }, 10s)) kill(pid_, SIGKILL);
    }
  }

  // A device of the profile with the programs installed; `settings` is written as the
  // settings file when given.
  void install(const std::string& profile, const std::string& settings = {}) {
    device_ = std::make_unique<platform::testing::TempDevice>(profile);
    tool({"install"});
    if (!settings.empty()) write("settings.ini", settings);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(device_->fs() / "Program Files/Marn/Bellwick" / name, std::ios::binary) << text;
  }

  // Starts the program as the shell does and waits for its menu to show.
  void start() {
    tool_process::ToolProcess started({"start", kProgram});
    ASSERT_EQ(started.wait(), 0) << started.err();
    pid_ = std::stoi(started.out());
    ASSERT_TRUE(wait_until([] { return form_windows().size() == 1; })) << "no menu";
    main_window_ = form_windows().front();
  }
  // Closes the menu with its left soft key ("Close") and waits for the program's end.
  void close_program() {
    tool({"key", "softleft"});
    ASSERT_TRUE(wait_until([&] { return !alive(pid_); })) << "still running";
  }

  static void tool(const std::vector<std::string>& arguments) {
    const tool_process::Outcome outcome = tool_process::run_tool(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }

  Shot shot() {
    const fs::path file = device_->root() / ("shot" + std::to_string(shots_++) + ".png");
    tool({"shot", "--pid", std::to_string(pid_), file.string()});
    return shot_support::read_shot(file);
  }
  // The first shot, within a while, that shows what `shows` looks for; else the last taken.
  Shot shot_showing(const std::function<bool(const Shot&)>& shows) {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    Shot taken;
    do {
      taken = shot();
      if (taken.width > 0 && shows(taken)) break;
    } while (std::chrono::steady_clock::now() < give_up);
    return taken;
  }
  // The program's forms and soft keys look the same.
  static bool alike(const Shot& one, const Shot& other) {
    const int below_title = platform::device::profile().work_area().top;
    return one.width == other.width && one.height == other.height &&
           !one.differs(other, 0, below_title, one.width, one.height);
  }
  // The screen once it changed from `before` and then stopped changing.
  Shot changed_shot(const Shot& before) {
    shot_showing([&](const Shot& s) { return !alike(s, before); });
    return settled_shot();
  }
  // The screen once the program has drawn it and it has stopped changing: two shots in a row
  // alike, neither of them the screen of a window not painted yet.
  Shot settled_shot() {
    const RECT work = platform::device::profile().work_area();
    Shot last = shot();
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      Shot next = shot();
      if ((shot_support::drawn(next, work.top, work.bottom) && alike(next, last)) ||
          std::chrono::steady_clock::now() >= give_up)
        return next;
      last = std::move(next);
    }
  }

  // Opens a form over the menu with the input, checks that exactly one form window came
  // over it, closes that window and waits for the menu to be in front and drawn as before.
  void open_and_come_back(const std::vector<std::string>& input, const Shot& menu, int row) {
    SCOPED_TRACE("row " + std::to_string(row));
    tool(input);
    ASSERT_TRUE(wait_until([] { return form_windows().size() == 2; })) << "no form opened";
    const HWND option = form_windows().front();
    EXPECT_NE(option, main_window_);
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == option; })) << "the form is not in front";
    PostMessageW(option, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wait_until([] { return form_windows().size() == 1; })) << "the form did not close";
    EXPECT_EQ(form_windows().front(), main_window_);
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == main_window_; }));
    const Shot back = shot_showing([&](const Shot& s) { return alike(s, menu); });
    EXPECT_TRUE(alike(back, menu)) << "the menu looks different";
  }

  // The height of a row, from the menu before and after the selection moved from the first
  // row to the second: those two rows are what changed below the top of the work area.
  static int row_height(const Shot& before, const Shot& after, int top) {
    int last = top - 1;
    for (int y = top; y < before.height; ++y)
      if (after.differs(before, 0, y, before.width, y + 1)) last = y;
    return (last - top + 1) / 2;
  }

  std::unique_ptr<platform::testing::TempDevice> device_;
  pid_t pid_ = -1;
  HWND main_window_ = nullptr;
  int shots_ = 0;
};

TEST_F(SettingsProgramTest, a_second_start_hands_its_command_line_to_the_first_and_ends) {
  install("smartphone-240x320");
  start();
  const Shot menu = settled_shot();
  ASSERT_EQ(menu.width, 240);

  PROCESS_INFORMATION second{};
  ASSERT_TRUE(CreateProcessW(kProgramWide, u"alarms", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &second));
  CloseHandle(second.hThread);
  ASSERT_EQ(WaitForSingleObject(second.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(second.hProcess, &code);
  CloseHandle(second.hProcess);
  EXPECT_EQ(code, 0u);

  EXPECT_TRUE(alive(pid_));
  EXPECT_EQ(form_windows(), std::vector<HWND>{main_window_});
  EXPECT_EQ(FindWindowW(kWindowClass, nullptr), main_window_);
  close_program();
}

TEST_F(SettingsProgramTest, a_start_on_a_full_disk_ends_with_a_message_and_the_next_start_is_the_one_instance) {
  install("smartphone-240x320");
  std::vector<std::string> environment = platform::testing::inherited_environment("BELLWICK_MODULE");
  environment.push_back(std::string("BELLWICK_MODULE=") + kProgram);
  platform::testing::ChildProcess unfindable(
      platform::testing::host_disk_full_command(
          {(device_->fs() / "Program Files/Marn/Bellwick/BellwickSettings.exe").string()}),
      environment);
  const std::optional<std::string> said = unfindable.read_to_end(30s);
  ASSERT_TRUE(said.has_value()) << "it runs where no later start can find it";
  EXPECT_NE(said->find("cannot be created"), std::string::npos) << *said;
  EXPECT_EQ(unfindable.exit_code(), 3);
  EXPECT_TRUE(form_windows().empty());

  // The next start is the one instance, and the one after it hands over to it.
  start();
  PROCESS_INFORMATION second{};
  ASSERT_TRUE(CreateProcessW(kProgramWide, u"alarms", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &second));
  CloseHandle(second.hThread);
  ASSERT_EQ(WaitForSingleObject(second.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(second.hProcess);
  EXPECT_EQ(form_windows(), std::vector<HWND>{main_window_});
  close_program();
}

TEST_F(SettingsProgramTest, on_a_smartphone_each_row_opens_its_form_by_key_and_the_menu_comes_back) {
  install("smartphone-176x220");
  start();
  Shot menu = settled_shot();
  ASSERT_EQ(menu.width, 176);
  for (int row = 0; row < 5; ++row) {
    if (row > 0) {
      tool({"key", "down"});
      const Shot moved = changed_shot(menu);
      EXPECT_FALSE(alike(moved, menu)) << "the selection did not move";
      menu = moved;
      // Moving the selection opened nothing.
      EXPECT_EQ(form_windows().size(), 1u);
    }
    open_and_come_back({"key", "enter"}, menu, row);
  }
  close_program();
}

TEST_F(SettingsProgramTest, on_a_pocket_pc_each_row_opens_its_form_by_a_tap_and_the_menu_comes_back) {
  install("pocketpc-240x320");
  start();
  const Shot first = settled_shot();
  ASSERT_EQ(first.width, 240);
  tool({"key", "down"});
  const Shot second = changed_shot(first);
  // The menu fills the work area below the 26-pixel title bar.
  constexpr int kTop = 26;
  const int row_height = SettingsProgramTest::row_height(first, second, kTop);
  ASSERT_GT(row_height, 20);
  ASSERT_LT(row_height * 5, first.height - kTop + 5);
  EXPECT_EQ(form_windows().size(), 1u) << "moving the selection opened a form";
  auto tap = [&](int row) {
    return std::vector<std::string>{"tap", "120", std::to_string(kTop + row * row_height + row_height / 2)};
  };
  // The keys select each row first, so that the menu to come back to is known; the tap
  // then opens the row it lands on.
  Shot menu = second;
  for (int row = 1; row < 5; ++row) {
    if (row > 1) {
      tool({"key", "down"});
      menu = changed_shot(menu);
    }
    open_and_come_back(tap(row), menu, row);
  }
  tool({"key", "up", "up", "up", "up"});
  EXPECT_TRUE(alike(shot_showing([&](const Shot& s) { return alike(s, first); }), first));
  open_and_come_back(tap(0), first, 0);
  close_program();
}

TEST_F(SettingsProgramTest, the_menu_is_in_the_language_of_the_settings_from_its_first_paint) {
  install("smartphone-240x320");
  start();
  const Shot english = settled_shot();
  close_program();

  write("languages/Testing.lng",
        "mitReminders Wwwwwwwwwwww\r\nmitSkin Wwwwwwwwwwww\r\nmitVoiceClock Wwwwwwwwwwww\r\n"
        "mitAlarm Wwwwwwwwwwww\r\nmitPreference Wwwwwwwwwwww\r\nmitClose Wwwwww\r\n");
  write("settings.ini", "<Settings><Appearance language=\"%app_path%/languages/Testing.lng\"/></Settings>");
  start();
  const Shot testing = settled_shot();
  ASSERT_EQ(testing.width, english.width);
  // The captions changed; the icons at the left of each row did not.
  EXPECT_TRUE(testing.differs(english, 60, 26, testing.width, 26 + 40));
  EXPECT_FALSE(testing.differs(english, 0, 26, 30, testing.height - 60));
  // The soft key's caption too.
  EXPECT_TRUE(testing.differs(english, 0, testing.height - 20, 100, testing.height));
  close_program();
}

TEST_F(SettingsProgramTest, a_language_setting_that_names_no_language_file_shows_the_menu_in_english) {
  install("smartphone-240x320");
  start();
  const Shot english = settled_shot();
  close_program();

  write("languages/Picture.lng", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  // Before every language in the folder, and in the language form as far as a parser can tell.
  write("languages/A shopping list.lng", "Buy milk on the way home.\r\nCall Anna about Sunday.\r\n");
  for (const char* named : {"Picture.lng", "A shopping list.lng", "Missing.lng"}) {
    SCOPED_TRACE(named);
    write("settings.ini",
          std::string("<Settings><Appearance language=\"%app_path%/languages/") + named + "\"/></Settings>");
    start();
    EXPECT_TRUE(alike(settled_shot(), english));
    close_program();
  }
}

}  // namespace
