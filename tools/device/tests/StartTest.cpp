// start: a device program started as the shell starts it, with its word, and its process id.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tool_process::run_tool;

// Device-side path of the program that `start` is given; the fixture makes it resolve to the
// recorder.
constexpr char kClock[] = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

class StartTest : public ::testing::Test {
 protected:
  // Links the recorder into the device's host folder at kClock's path, so starting kClock runs the
  // recorder, which writes its line to notify-recorder.txt in the device root.
  StartTest() {
    const fs::path file = device_.host(kClock);
    fs::create_directories(file.parent_path());
    fs::create_symlink(fs::path(BELLWICK_TEST_PROGRAMS) / "notify_recorder", file);
  }

  // The recorder's line once it has written it: argument count, argument, time, module.
  std::string recorded() const {
    // Polls every 5 ms for up to 5 s until the file holds a line; getline clears `line` before
    // reading, so an empty string comes back if nothing was written by the deadline and the
    // caller's checks fail.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(device_.root() / "notify-recorder.txt");
      if (std::getline(in, line)) return line;
      std::this_thread::sleep_for(5ms);
    }
    return line;
  }

  platform::testing::TempDevice device_;
};

TEST_F(StartTest, starts_the_program_with_its_word_and_prints_its_process_id) {
  // Each pair gives the words after the program and the expected start of the recorded line: with
  // "alarms" the count is 1 and the argument is "alarms", and with no word the count is still 1
  // with an empty argument.
  for (const auto& [word, arguments] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{{{"alarms"}, "1\talarms\t"}, {{}, "1\t\t"}}) {
    // Removing the old line makes `recorded` wait for this run's line instead of returning the
    // previous one.
    fs::remove(device_.root() / "notify-recorder.txt");
    std::vector<std::string> command = {"start", kClock};
    command.insert(command.end(), word.begin(), word.end());
    const tool_process::Outcome outcome = run_tool(command);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(outcome.out.empty());
    // Only the last character may be a non-digit, so output such as "4321\n" passes and "pid
    // 4321\n" does not.
    EXPECT_EQ(outcome.out.find_first_not_of("0123456789"), outcome.out.size() - 1) << outcome.out;
    EXPECT_GT(std::stol(outcome.out), 0);
    const std::string line = recorded();
    EXPECT_TRUE(line.starts_with(arguments)) << line;
    // The recorded module is the device-side path the program was started from.
    EXPECT_TRUE(line.ends_with(kClock)) << line;
  }
}

TEST_F(StartTest, a_help_option_after_the_program_is_the_programs_word) {
  for (const std::string word : {"-h", "--help"}) {
    fs::remove(device_.root() / "notify-recorder.txt");
    const tool_process::Outcome outcome = run_tool({"start", kClock, word});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // After the program, -h and --help go to the program as its word, so the tool prints no usage.
    EXPECT_EQ(outcome.out.find("usage"), std::string::npos) << outcome.out;
    const std::string line = recorded();
    EXPECT_TRUE(line.starts_with("1\t" + word + "\t")) << line;
  }
  // Before the program it asks the tool.
  const tool_process::Outcome help = run_tool({"start", "--help", kClock});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("usage: bellwick-device start")) << help.out;
}

TEST_F(StartTest, a_wrong_command_line_or_a_missing_program_is_reported) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // Command-line errors exit with 2; a program that cannot be started exits with 1.
  const std::vector<Case> cases = {
      {{"start"}, 2, "start: no program given"},
      {{"start", kClock, "alarms", "more"}, 2, "start: unexpected argument 'more'"},
      {{"start", "\\Program Files\\Missing\\Missing.exe"},
       1,
       "start: cannot start \\Program Files\\Missing\\Missing.exe: no program file at that path"},
  };
  for (const Case& c : cases) {
    const tool_process::Outcome outcome = run_tool(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    // Only containment is checked, so the message may carry a prefix.
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
