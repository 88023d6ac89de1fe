// today: the home screen across processes: the item library loaded from the registry, its line
// drawn and kept up to date, a tap or the action key starting the clock program, and the
// items that are not loaded.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/AlarmType.h"
#include "model/AppModel.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "scheduling/StatusFile.h"
#include "skin/core/tests/DamagedSkin.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shot_support::Shot;
using tool_process::Outcome;
using tool_process::run_tool;
using tool_process::ToolProcess;

constexpr char kItemsKey[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\";
constexpr char16_t kItemsKeyWide[] = u"Software\\Microsoft\\Today\\Items\\";
// The home screen's layout: a header, then the item, as tall as its skin's form.
constexpr int kItemTop = 40;
constexpr int kItemHeight = 24;
constexpr int kTextLeft = 26;
// A point on the item's status button, away from (1, 1).
constexpr char kItemX[] = "120";
constexpr char kItemY[] = "52";
constexpr auto kLoadLimit = 10s;

bool is_text(const std::array<int, 3>& pixel) { return pixel[0] + pixel[1] + pixel[2] < 300; }

class TodayTest : public ::testing::Test {
 protected:
  TodayTest() {
    fs::create_directories(device_.host("\\Windows"));
    fs::create_symlink(BELLWICK_TODAY_LIBRARY, device_.host("\\Windows\\MarnBellwickToday.dll"));
    fs::copy_file(BELLWICK_TODAY_SKIN, device_.host("\\Windows\\BellwickToday.skin"));
  }

  ~TodayTest() override {
    home_.reset();
    // A clock program an item started ends with the test.
    for (pid_t pid : clock_processes()) kill(pid, SIGKILL);
  }

  // The item key as the setup library writes it, with the library and Enabled given.
  void register_item(const std::string& name, const std::u16string& library, DWORD enabled) {
    const std::u16string key_path = kItemsKeyWide + std::u16string(name.begin(), name.end());
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                   static_cast<DWORD>((library.size() + 1) * sizeof(char16_t)));
    for (const auto& [value, number] : {std::pair{u"Enabled", enabled}, {u"Selectability", 1}, {u"Type", 4}})
      RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
  }

  void register_bellwick() { register_item("MarnBellwick", u"MarnBellwickToday.dll", 1); }

  // The programs and their language files in the program folder.
  void install() {
    const Outcome installed = run_tool({"install"});
    ASSERT_EQ(installed.status, 0) << installed.err;
  }

  // The home screen, once it has loaded its items.
  void start_home_screen(const std::string& loaded = "home screen: 1 item") {
    home_.emplace(std::vector<std::string>{"today"});
    ASSERT_TRUE(home_->started());
    ASSERT_TRUE(home_->wait_for_line(loaded, kLoadLimit)) << home_->out() << home_->err();
  }

  Shot shot() {
    const fs::path file = device_.root() / "today.png";
    fs::remove(file);
    const Outcome taken = run_tool({"shot", "--pid", std::to_string(home_->pid()), file.string()});
    EXPECT_EQ(taken.status, 0) << taken.err;
    return shot_support::read_shot(file);
  }

  // The right end of the item's text: the last column of the item holding a text pixel, or -1.
  static int text_end(const Shot& shot) {
    for (int x = shot.width - 1; x >= kTextLeft; --x)
      for (int y = kItemTop; y < kItemTop + kItemHeight; ++y)
        if (is_text(shot.at(x, y))) return x;
    return -1;
  }

  // Shots until the item's line differs from `before`; the line's shot, or nothing by the
  // deadline.
  std::optional<Shot> changed_item(const Shot& before, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const bool last = std::chrono::steady_clock::now() >= deadline;
      Shot now = shot();
      if (now.width == before.width && now.differs(before, kTextLeft, kItemTop, now.width, kItemTop + kItemHeight))
        return now;
      if (last) return std::nullopt;
    }
  }

  // The processes showing the clock program's window.
  std::vector<pid_t> clock_processes() {
    std::vector<pid_t> found;
    const Outcome listed = run_tool({"ps"});
    for (std::size_t start = 0, end; (end = listed.out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = listed.out.substr(start, end - start);
      if (line.find("SkinnerClass_Bellwick") == std::string::npos) continue;
      const std::size_t pid_start = line.find_first_of("0123456789", line.find(' '));
      found.push_back(static_cast<pid_t>(std::stol(line.substr(pid_start))));
    }
    return found;
  }

  bool clock_started() {
    const auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
    while (std::chrono::steady_clock::now() < deadline)
      if (!clock_processes().empty()) return true;
    return false;
  }

  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_{"pocketpc-240x320"};
  std::optional<ToolProcess> home_;
};

TEST_F(TodayTest, the_item_shows_the_status_file_and_follows_it_within_a_second) {
  install();
  register_bellwick();
  start_home_screen();
  EXPECT_NE(home_->out().find("item MarnBellwick: MarnBellwickToday.dll"), std::string::npos) << home_->out();

  // The first refresh gives the item its height; the header and the item's line are drawn.
  const auto first = std::chrono::steady_clock::now() + 2s;
  Shot no_alarms = shot();
  while (text_end(no_alarms) < 0 && std::chrono::steady_clock::now() < first) no_alarms = shot();
  ASSERT_EQ(no_alarms.width, 240);
  ASSERT_EQ(no_alarms.height, 320);
  const int no_alarms_end = text_end(no_alarms);
  ASSERT_GT(no_alarms_end, kTextLeft) << "no text on the item's line";

  // A next alarm: its subject and time, a longer line than "No alarms".
  ASSERT_TRUE(write_status_file(
      StatusAlarm{u"Dentist", os::DateTime(SYSTEMTIME{2026, 3, 0, 14, 9, 30, 0, 0}), false, false, false}, 0));
  std::optional<Shot> next = changed_item(no_alarms, std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(next) << "the item did not change within a second of the new status file";
  EXPECT_GT(text_end(*next), no_alarms_end + 30);

  // Alarms not yet answered take the place of the next one.
  ASSERT_TRUE(write_status_file(
      StatusAlarm{u"Dentist", os::DateTime(SYSTEMTIME{2026, 3, 0, 14, 9, 30, 0, 0}), false, false, false}, 2));
  std::optional<Shot> missed = changed_item(*next, std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(missed) << "the item did not change within a second of the new status file";
  EXPECT_GT(text_end(*missed), kTextLeft);

  // Nothing changes while the file stays.
  std::this_thread::sleep_for(600ms);
  EXPECT_FALSE(shot().differs(*missed, 0, kItemTop, 240, kItemTop + kItemHeight));
}

TEST_F(TodayTest, a_tap_on_the_item_or_the_action_key_starts_the_clock_program) {
  install();
  register_bellwick();
  const std::vector<std::vector<std::string>> inputs = {{"tap", kItemX, kItemY}, {"key", "enter"}};
  for (const std::vector<std::string>& input : inputs) {
    SCOPED_TRACE(input[0]);
    start_home_screen();
    ASSERT_TRUE(clock_processes().empty());
    const Outcome given = run_tool(input);
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(clock_started());
    for (pid_t pid : clock_processes()) kill(pid, SIGKILL);
    EXPECT_EQ(home_->stop(SIGTERM), 0) << home_->err();
    home_.reset();
  }
}

TEST_F(TodayTest, without_items_the_home_screen_is_empty_and_keys_and_taps_do_nothing) {
  start_home_screen("home screen: 0 items");
  const Shot empty = shot();
  ASSERT_EQ(empty.width, 240);
  EXPECT_EQ(run_tool({"key", "enter"}).status, 0);
  EXPECT_EQ(run_tool({"tap", kItemX, kItemY}).status, 0);
  EXPECT_EQ(shot().width, 240);
  EXPECT_EQ(home_->stop(SIGTERM), 0) << home_->err();
  EXPECT_EQ(home_->err(), "");
}

TEST_F(TodayTest, items_that_are_disabled_or_cannot_load_are_left_out_and_the_others_load) {
  struct Case {
    const char* name;
    std::u16string library;
    DWORD enabled;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"Disabled", u"MarnBellwickToday.dll", 0, "item Disabled: not enabled", ""},
      {"Missing", u"Missing.dll", 1, "",
       "bellwick-device: today: item Missing: cannot load Missing.dll (no such library), skipped"},
      {"NotALibrary", u"\\Windows\\BellwickToday.skin", 1, "",
       "bellwick-device: today: item NotALibrary: cannot load \\Windows\\BellwickToday.skin"},
      {"Nameless", u"", 1, "", "bellwick-device: today: item Nameless: no library named"},
  };
  register_bellwick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    register_item(c.name, c.library, c.enabled);
    start_home_screen();
    EXPECT_NE(home_->out().find(c.out), std::string::npos) << home_->out();
    EXPECT_NE(home_->out().find("item MarnBellwick: MarnBellwickToday.dll"), std::string::npos) << home_->out();
    EXPECT_EQ(home_->stop(SIGTERM), 0);
    if (c.err.empty())
      EXPECT_EQ(home_->err(), "");
    else
      EXPECT_NE(home_->err().find(c.err), std::string::npos) << home_->err();
    home_.reset();
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE,
                            (kItemsKeyWide + std::u16string(c.name, c.name + std::strlen(c.name))).c_str()),
              ERROR_SUCCESS);
  }
}

TEST_F(TodayTest, a_change_of_the_registered_items_loads_them_again) {
  start_home_screen("home screen: 0 items");
  register_bellwick();
  // What the setup library posts after it wrote the item.
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0));
  ASSERT_TRUE(home_->wait_for_line("home screen: 1 item", kLoadLimit)) << home_->out() << home_->err();
  ASSERT_EQ(run_tool({"reg", "delete", std::string(kItemsKey) + "MarnBellwick"}).status, 0);
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0));
  ASSERT_TRUE(home_->wait_for_line("home screen: 0 items", kLoadLimit)) << home_->out();
  EXPECT_EQ(home_->stop(SIGTERM), 0);
}

TEST_F(TodayTest, a_stop_signal_or_closing_the_window_ends_the_home_screen_cleanly) {
  register_bellwick();
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    start_home_screen();
    EXPECT_EQ(home_->stop(signal), 0);
    EXPECT_EQ(home_->err(), "");
    home_.reset();
  }
  start_home_screen();
  const HWND window = FindWindowW(u"BellwickHomeScreen", u"Today");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(home_->wait(), 0);
  EXPECT_EQ(home_->err(), "");
}

// A damaged item skin (the status button's record has lost its name) leaves the item out with
// a message; the home screen goes on, and loads the item once the skin is sound again.
TEST_F(TodayTest, an_item_whose_skin_is_damaged_is_left_out_and_the_home_screen_goes_on) {
  const fs::path skin = device_.host("\\Windows\\BellwickToday.skin");
  std::string archive;
  {
    std::ifstream in(skin, std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  damaged_skin::Block block = damaged_skin::Block::in_archive(archive);
  for (std::uint32_t form : block.forms(u"Main"))
    for (std::uint32_t control : block.controls(form))
      if (block.name(control) == u"btnStatus") block.lose_name(control);
  std::string damaged = archive;
  block.put_into(damaged);
  std::ofstream(skin, std::ios::binary | std::ios::trunc) << damaged;
  register_bellwick();

  start_home_screen("home screen: 0 items");
  EXPECT_EQ(shot().width, 240) << "the home screen shows";

  std::ofstream(skin, std::ios::binary | std::ios::trunc) << archive;
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0));
  ASSERT_TRUE(home_->wait_for_line("home screen: 1 item", kLoadLimit)) << home_->out() << home_->err();
  EXPECT_EQ(home_->stop(SIGTERM), 0) << home_->err();
  // Everything the home screen wrote is in once it ended.
  EXPECT_NE(home_->err().find("BellwickToday: the skin \\Windows\\BellwickToday.skin cannot serve the item (no control "
                              "{Main/btnStatus}), the item is left out\n"),
            std::string::npos)
      << home_->err();
  EXPECT_NE(home_->err().find("item MarnBellwick: MarnBellwickToday.dll made no window, skipped"), std::string::npos)
      << home_->err();
}

// Installed as the device's installer does; the settings program saves an alarm and starts the
// clock, which writes the status file: the item shows the alarm within a second.
TEST_F(TodayTest, an_alarm_saved_in_the_settings_reaches_the_installed_item_within_a_second) {
  install();
  start_home_screen();
  const auto first = std::chrono::steady_clock::now() + 2s;
  Shot before = shot();
  while (text_end(before) < 0 && std::chrono::steady_clock::now() < first) before = shot();
  ASSERT_GT(text_end(before), kTextLeft);

  // The test stands in for the settings program, beside the clock in the program folder.
  platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe");
  {
    AppModel model;
    Alarm alarm;
    SYSTEMTIME today{};
    GetLocalTime(&today);
    alarm.set_type(AlarmType::kEveryday, os::DateTime(today));
    alarm.set_time(7, 0);
    alarm.set_subject(u"Road");
    alarm.set_events(false, false, false);
    model.add_alarm(alarm);
  }
  platform::kernel::set_module_path_for_testing(std::nullopt);
  // The clock started with "alarms" writes the status file; from then on, a second.
  const fs::path status = device_.host("\\Windows\\marnbellwick.ini");
  const auto written_by = std::chrono::steady_clock::now() + kLoadLimit;
  auto names_road = [&] {
    std::ifstream in(status);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find("Road") != std::string::npos;
  };
  while (!names_road() && std::chrono::steady_clock::now() < written_by) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(names_road()) << "the clock wrote no status file naming the alarm";
  std::optional<Shot> after = changed_item(before, std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(after) << "the item did not change within a second of the status file";
  EXPECT_GT(text_end(*after), text_end(before));
}

}  // namespace
