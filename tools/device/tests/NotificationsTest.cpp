/*
 * Runs the device tool's notifications, run and wake commands as a separate process on a temporary
 * device and checks their output, exit status and the stored registrations. Each test first
 * creates a TempDevice, then runs the tool through run_tool once for each row of a table and
 * compares its standard output or error. The stored() helper reads the registration store
 * directly, which shows what the commands left behind. The listing test depends on the order of
 * its steps, because later steps replace and clear entries that earlier steps made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/notify.h"

namespace {

using tool_process::Outcome;
using tool_process::run_tool;

// A backslash device path, used both as an argument and in the expected output, so the tool must
// print paths in this form.
const std::string kClock = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

// EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's fatal assertions only work in
// functions that return void. A failed read is reported, and the registrations are still returned.
platform::notify::Registrations stored() {
  platform::notify::Registrations registrations;
  EXPECT_TRUE(platform::notify::read(registrations));
  return registrations;
}

TEST(Notifications, registrations_are_added_listed_and_cleared_by_hand) {
  platform::testing::TempDevice device;
  struct Step {
    std::vector<std::string> arguments;
    std::string out;
  };
  // Worked through in order: a time given without seconds prints as 07:00:00. A path with forward
  // slashes is printed with backslashes. Adding the clock's path again in lower case with a new
  // time replaces its 2030-12-12 07:00 registration, keeps the name as last given, and leaves its
  // wakeup in place, so the listing has three lines. Clearing in upper case then removes both the
  // time and the wakeup of that program.
  const std::vector<Step> steps = {
      {{"notifications"}, "no registrations\n"},
      {{"notifications", "add", kClock, "2030-12-12 07:00"}, "time    2030-12-12 07:00:00  " + kClock + "\n"},
      {{"notifications", "add", kClock, "--wakeup"}, "wakeup  " + kClock + "\n"},
      {{"notifications", "add", "/Program Files/Other/Other.exe", "2030-12-12 06:30:15"},
       "time    2030-12-12 06:30:15  \\Program Files\\Other\\Other.exe\n"},
      {{"notifications", "add", "\\program files\\marn\\bellwick\\bellwick.exe", "2031-01-01 00:00:59"},
       "time    2031-01-01 00:00:59  \\program files\\marn\\bellwick\\bellwick.exe\n"},
      {{"notifications"},
       "time    2031-01-01 00:00:59  \\program files\\marn\\bellwick\\bellwick.exe\n"
       "time    2030-12-12 06:30:15  \\Program Files\\Other\\Other.exe\n"
       "wakeup  " +
           kClock + "\n"},
      {{"notifications", "clear", "\\PROGRAM FILES\\MARN\\BELLWICK\\BELLWICK.EXE"},
       "cleared \\PROGRAM FILES\\MARN\\BELLWICK\\BELLWICK.EXE\n"},
      {{"notifications"}, "time    2030-12-12 06:30:15  \\Program Files\\Other\\Other.exe\n"},
  };
  for (const Step& step : steps) {
    Outcome outcome = run_tool(step.arguments);
    // Listing steps have a single argument and take the "list" branch, so index 2 is only read for
    // steps that have at least three arguments.
    SCOPED_TRACE(step.arguments.size() > 1 ? step.arguments[1] + " " + step.arguments[2] : "list");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, step.out);
  }
  // After the clear, only Other.exe's time registration is left, and the clock's wakeup event is
  // gone.
  EXPECT_EQ(stored().times.size(), 1u);
  EXPECT_TRUE(stored().events.empty());
}

TEST(Notifications, bad_command_lines_fail_with_status_2_and_change_nothing) {
  platform::testing::TempDevice device;
  // A wakeup is registered directly so that the store is not empty, and "change nothing" is
  // checked against real content.
  ASSERT_TRUE(CeRunAppAtEvent(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", NOTIFICATION_EVENT_WAKEUP));
  const platform::notify::Registrations before = stored();
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // 2030 is not a leap year, so 02-29 is invalid. 24:00 is out of range, and 7:00 lacks the
  // two-digit hour. A wildcard or a bare root is not a device path.
  const std::vector<Case> cases = {
      {{"notifications", "add"}, "notifications add: missing the program"},
      {{"notifications", "add", kClock}, "notifications add: give either a time"},
      {{"notifications", "add", kClock, "2030-12-12 07:00", "--wakeup"}, "give either a time"},
      {{"notifications", "add", kClock, "2030-12-12", "07:00"}, "unexpected argument '07:00'"},
      {{"notifications", "add", kClock, "2030-02-29 07:00"}, "invalid time '2030-02-29 07:00'"},
      {{"notifications", "add", kClock, "2030-12-12 24:00"}, "invalid time"},
      {{"notifications", "add", kClock, "2030-12-12 7:00"}, "invalid time"},
      {{"notifications", "add", kClock, "tomorrow"}, "invalid time"},
      {{"notifications", "add", "\\Program Files\\Bell*wick.exe", "--wakeup"}, "is not a device path"},
      {{"notifications", "add", "\\", "--wakeup"}, "is not a device path"},
      {{"notifications", "add", kClock, "--later"}, "unknown option '--later'"},
      {{"notifications", "--all"}, "unknown option '--all'"},
      {{"notifications", "clear"}, "notifications clear: missing the program"},
      {{"notifications", "clear", kClock, "now"}, "unexpected argument 'now'"},
      {{"notifications", "remove", kClock}, "unknown action 'remove'"},
      {{"run", "now"}, "run: unexpected argument 'now'"},
      {{"wake", "all"}, "wake: unexpected argument 'all'"},
  };
  for (const Case& test : cases) {
    std::string line;
    for (const std::string& argument : test.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    Outcome outcome = run_tool(test.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
    // The first newline being the last character means the error is exactly one line ending in a
    // newline.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  }
  // Every case must have failed before it touched the store: the whole registrations compare equal
  // to the snapshot taken before the loop.
  EXPECT_EQ(stored(), before);
}

TEST(Notifications, run_wake_and_notifications_explain_themselves) {
  platform::testing::TempDevice device;
  for (const char* command : {"run", "wake", "notifications"}) {
    SCOPED_TRACE(command);
    Outcome outcome = run_tool({command, "--help"});
    EXPECT_EQ(outcome.status, 0);
    // rfind with position 0 only matches at the start, so this checks that the help output begins
    // with the usage line.
    EXPECT_EQ(outcome.out.rfind(std::string("usage: bellwick-device ") + command, 0), 0u) << outcome.out;
  }
}

}  // namespace
