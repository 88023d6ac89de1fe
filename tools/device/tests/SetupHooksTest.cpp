// install and uninstall through the setup library's hooks, across real processes: the tool,
// the clock program it closes, and the device's shared registry and registrations.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/WindowTable.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/notify.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tool_process::run_tool;

// The clock program's device path, used both in commands and in expected output.
constexpr char kClock[] = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
// The registry key that install adds only off a smartphone profile.
constexpr char kItemKey[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\MarnBellwick";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Matches whole lines, unlike lines_containing, which counts lines holding a substring.
bool has_line(const std::string& text, const std::string& wanted) {
  for (const std::string& line : lines_of(text))
    if (line == wanted) return true;
  return false;
}

int lines_containing(const std::string& text, const std::string& part) {
  int count = 0;
  // Counts lines, not occurrences; the comparison adds 0 or 1.
  for (const std::string& line : lines_of(text)) count += line.find(part) != std::string::npos;
  return count;
}

// The device's registrations as `bellwick-device notifications` lists them.
std::string notifications() {
  // A failed listing is recorded as a failure, and its output is still returned.
  const tool_process::Outcome listed = run_tool({"notifications"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  return listed.out;
}

std::string item_value(const char* name) {
  const tool_process::Outcome read = run_tool({"reg", "get", kItemKey, name});
  // "(none)" stands for any failed read, such as a missing key or value; a present value keeps its
  // trailing newline.
  return read.status == 0 ? read.out : "(none)";
}

void set_clock(const char* time) {
  const tool_process::Outcome set = run_tool({"clock", "set", time});
  ASSERT_EQ(set.status, 0) << set.err;
}

TEST(SetupHooksTest, install_registers_the_item_only_off_a_smartphone_and_always_the_first_start_a_minute_ahead) {
  struct Case {
    const char* profile;
    bool item;
  };
  // The item is registered only on the first profile, but both get the first start a minute ahead.
  for (const Case& c : {Case{"pocketpc-240x320", true}, Case{"smartphone-176x220", false}}) {
    SCOPED_TRACE(c.profile);
    platform::testing::TempDevice device(c.profile);
    // With the clock at 09:00:00, the first start is expected at 09:01:0x; matching up to the tens
    // of seconds leaves room for the clock to advance.
    set_clock("2026-12-12 09:00:00");

    const tool_process::Outcome installed = run_tool({"install"});
    ASSERT_EQ(installed.status, 0) << installed.err;
    const std::string& out = installed.out;
    EXPECT_TRUE(has_line(out, "Install_Init: no changes")) << out;
    EXPECT_EQ(has_line(out, std::string("Install_Exit: added key ") + kItemKey), c.item) << out;
    EXPECT_EQ(has_line(out, std::string("Install_Exit: set ") + kItemKey + " \"DLL\" = \"MarnBellwickToday.dll\""),
              c.item)
        << out;
    EXPECT_EQ(has_line(out, std::string("Install_Exit: set ") + kItemKey + " \"Type\" = dword:4"), c.item) << out;
    if (!c.item) {
      EXPECT_EQ(lines_containing(out, "Today\\Items"), 0) << out;
    }
    // The device clock runs on while the tool works: a few seconds at most.
    EXPECT_EQ(lines_containing(
                  out, std::string("Install_Exit: registered \"") + kClock + "\" AppRunAtTime at 2026-12-12 09:01:0"),
              1)
        << out;

    const std::string registered = notifications();
    // The listing must hold exactly one time registration at that moment and nothing else.
    EXPECT_EQ(lines_containing(registered, "time    2026-12-12 09:01:0"), 1) << registered;
    EXPECT_EQ(lines_of(registered).size(), 1u) << registered;
    EXPECT_EQ(item_value("DLL"), c.item ? "MarnBellwickToday.dll\n" : "(none)");
    EXPECT_EQ(item_value("Enabled"), c.item ? "1\n" : "(none)");
    EXPECT_EQ(item_value("Selectability"), c.item ? "1\n" : "(none)");

    // The item's files are the installer's whatever the device: the hooks only register it.
    EXPECT_TRUE(fs::is_symlink(device.host("\\Windows\\MarnBellwickToday.dll")));
    EXPECT_TRUE(fs::is_regular_file(device.host("\\Windows\\BellwickToday.skin")));
    EXPECT_TRUE(fs::is_symlink(device.host("\\Windows\\MarnBellwickSetup.dll")));
  }
}

TEST(SetupHooksTest, installing_over_an_installed_copy_clears_its_registrations_and_leaves_one_of_each) {
  platform::testing::TempDevice device;
  set_clock("2026-12-12 09:00:00");
  ASSERT_EQ(run_tool({"install"}).status, 0);
  // What the running clock leaves behind: its wake-up registration.
  ASSERT_EQ(run_tool({"notifications", "add", kClock, "--wakeup"}).status, 0);
  // The clock moves on, so the new registration at 18:31:0x can be told apart from the old one at
  // 09:01:0x.
  set_clock("2026-12-13 18:30:00");

  const tool_process::Outcome again = run_tool({"install"});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string& out = again.out;
  // The wake-up registration is cleared in Install_Init, and the old time registration in
  // Install_Exit.
  EXPECT_TRUE(has_line(out, std::string("Install_Init: cleared \"") + kClock + "\" AppRunAfterWakeup")) << out;
  EXPECT_EQ(
      lines_containing(out, std::string("Install_Exit: cleared \"") + kClock + "\" AppRunAtTime at 2026-12-12 09:01:0"),
      1)
      << out;
  EXPECT_EQ(lines_containing(
                out, std::string("Install_Exit: registered \"") + kClock + "\" AppRunAtTime at 2026-12-13 18:31:0"),
            1)
      << out;
  // The item's values are rewritten unchanged: the key is not added a second time.
  EXPECT_EQ(lines_containing(out, "Today\\Items"), 0) << out;

  const std::string registered = notifications();
  // Only the new time registration remains.
  EXPECT_EQ(lines_of(registered).size(), 1u) << registered;
  EXPECT_EQ(lines_containing(registered, "time    2026-12-13 18:31:0"), 1) << registered;
  EXPECT_EQ(item_value("DLL"), "MarnBellwickToday.dll\n");
}

// Ready means two things: the process has a window of the expected class in the shared table, and
// the store holds a wake-up event registration. A failed store read counts as not ready.
bool clock_is_ready(int pid) {
  bool window = false;
  for (const platform::window::WindowRecord& record : platform::window::table::list())
    window = window || (record.process.pid == pid && record.class_name == u"SkinnerClass_Bellwick");
  platform::notify::Registrations registrations;
  if (!window || !platform::notify::read(registrations)) return false;
  for (const platform::notify::EventRegistration& event : registrations.events)
    if (event.event == NOTIFICATION_EVENT_WAKEUP) return true;
  return false;
}

TEST(SetupHooksTest, uninstall_closes_the_running_clock_removes_the_item_the_files_and_every_registration) {
  platform::testing::TempDevice device;
  ASSERT_EQ(run_tool({"install"}).status, 0);
  const tool_process::Outcome started = run_tool({"start", kClock});
  ASSERT_EQ(started.status, 0) << started.err;
  // The start command prints the new process id on standard output.
  const int pid = std::stoi(started.out);
  // If the wait fails, the current registrations are printed to help show what the clock had not
  // yet done.
  ASSERT_TRUE(platform::testing::wait_until([&] { return clock_is_ready(pid); })) << notifications();
  // What the clock program writes into its folder is the user's, and stays.
  std::ofstream(device.host(std::string(kClock)).parent_path() / "alarms.ini") << "[alarms]\n";

  // The hook waits up to ten seconds for the clock.
  tool_process::ToolProcess uninstall({"uninstall"});
  ASSERT_TRUE(uninstall.started());
  // 20 s covers the hook's wait of up to ten seconds for the clock.
  ASSERT_EQ(uninstall.wait(20s), 0) << uninstall.err();
  const std::string& out = uninstall.out();
  EXPECT_TRUE(has_line(out, "Uninstall_Init: closed process " + std::to_string(pid) + " \"" + kClock + "\"")) << out;
  EXPECT_TRUE(has_line(out, std::string("Uninstall_Init: removed key ") + kItemKey)) << out;
  EXPECT_FALSE(platform::testing::process_alive(pid));

  EXPECT_EQ(notifications(), "no registrations\n");
  EXPECT_EQ(item_value("DLL"), "(none)");
  for (const char* file : {"\\Windows\\MarnBellwickSetup.dll", "\\Windows\\MarnBellwickToday.dll",
                           "\\Windows\\BellwickToday.skin", kClock, "\\Program Files\\Marn\\Bellwick\\data",
                           "\\Program Files\\Marn\\Bellwick\\languages", "\\Program Files\\Marn\\Bellwick\\skins"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(device.host(file)))) << file;
  EXPECT_TRUE(fs::exists(device.host("\\Program Files\\Marn\\Bellwick\\alarms.ini")));
  // The file the program wrote stays, and the output names it.
  EXPECT_TRUE(has_line(out, "kept what the programs wrote in \\Program Files\\Marn\\Bellwick\\: alarms.ini")) << out;
}

bool has_window(int pid) {
  for (const platform::window::WindowRecord& record : platform::window::table::list())
    if (record.process.pid == pid) return true;
  return false;
}

// The hooks close the clock only: the settings program is named, and its files go all the same.
TEST(SetupHooksTest, uninstall_names_a_program_of_the_folder_that_still_runs_and_removes_its_files) {
  platform::testing::TempDevice device;
  ASSERT_EQ(run_tool({"install"}).status, 0);
  const char* const settings = "\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe";
  // The settings program is optional in the build, so the test is skipped when it is absent.
  if (!fs::exists(device.host(settings))) GTEST_SKIP() << "the build has not made the settings program";
  const tool_process::Outcome started = run_tool({"start", settings});
  ASSERT_EQ(started.status, 0) << started.err;
  const int pid = std::stoi(started.out);
  ASSERT_TRUE(platform::testing::wait_until([&] { return has_window(pid); }));

  const tool_process::Outcome removed = run_tool({"uninstall"});
  // The hooks do not close this program, so the test kills it once uninstall has returned.
  kill(pid, SIGKILL);
  EXPECT_EQ(removed.status, 0) << removed.err;
  // Exit status 0, with exactly one error line naming the process that is still running.
  EXPECT_EQ(removed.err,
            "bellwick-device: uninstall: still running: process " + std::to_string(pid) + " \"" + settings + "\"\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(device.host(settings))));
  EXPECT_TRUE(platform::testing::wait_until([&] { return !platform::testing::process_alive(pid); }, 5s));
}

TEST(SetupHooksTest, uninstall_without_an_installed_copy_or_its_setup_library_fails_and_changes_nothing) {
  platform::testing::TempDevice device;
  // A fresh device with nothing installed.
  const tool_process::Outcome nothing = run_tool({"uninstall"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err,
            "bellwick-device: uninstall: Bellwick is not installed on this device (there is no "
            "\\Windows\\MarnBellwickSetup.dll)\n");
  EXPECT_EQ(nothing.out, "");

  // A copy whose setup library's host file has gone.
  ASSERT_EQ(run_tool({"install"}).status, 0);
  const fs::path setup = device.host("\\Windows\\MarnBellwickSetup.dll");
  fs::remove(setup);
  // The setup library becomes a link to a file that does not exist, so it cannot be loaded.
  fs::create_symlink(device.root() / "gone.so", setup);
  const tool_process::Outcome broken = run_tool({"uninstall"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("uninstall: cannot load the setup library \\Windows\\MarnBellwickSetup.dll"),
            std::string::npos)
      << broken.err;
  // The failed uninstall left the program and the item's registry value in place.
  EXPECT_TRUE(fs::is_symlink(device.host(kClock)));
  EXPECT_EQ(item_value("DLL"), "MarnBellwickToday.dll\n");

  const tool_process::Outcome extra = run_tool({"uninstall", "now"});
  // An extra argument is a usage error, with status 2.
  EXPECT_EQ(extra.status, 2);
  EXPECT_NE(extra.err.find("uninstall: unexpected argument 'now'"), std::string::npos) << extra.err;
}

}  // namespace
