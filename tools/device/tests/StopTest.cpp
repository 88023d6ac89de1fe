// stop: every program of the device ends, whoever started it, and nothing else does: not a
// program of another device, not a process that only names the device.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/DevicePrograms.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace device_programs;
using platform::testing::process_alive;
using platform::testing::wait_until;

class StopTest : public ::testing::Test {
 protected:
  StopTest() {
    // mkdtemp creates a unique folder for the other device; its "device" subfolder does not exist
    // yet and is made by the tool's init.
    std::string pattern = (fs::temp_directory_path() / "bellwick-other-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    other_device_ = fs::path(pattern) / "device";
  }

  // Kills any process started through `started_` that outlives the test, then removes the other
  // device's folder, ignoring errors.
  ~StopTest() override {
    for (pid_t pid : started_)
      if (pid > 0 && process_alive(pid)) kill(pid, SIGKILL);
    std::error_code ignored;
    fs::remove_all(other_device_.parent_path(), ignored);
  }

  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "null"};
  platform::testing::TempDevice device_{"pocketpc-240x320"};
  fs::path other_device_;
  // Filled by `start_program`, so the destructor can clean up after a failed assertion.
  std::vector<pid_t> started_;
};

TEST_F(StopTest, stop_ends_every_program_of_the_device_whoever_started_it_and_nothing_else) {
  ASSERT_TRUE(tool({"install"}));
  // Every tool call with this option acts on the other device instead of the test's one.
  const std::string other = "--device=" + other_device_.string();
  ASSERT_TRUE(tool({other, "init"}));
  ASSERT_TRUE(tool({other, "install"}));
  const pid_t elsewhere = start_program({other, "start", kSettingsProgram}, started_);
  ASSERT_GT(elsewhere, 0);
  // A process that names the device but is none of its programs, like a shell set up for it.
  platform::testing::ChildProcess bystander({"/bin/sleep", "60"});
  ASSERT_TRUE(bystander.started());

  tool_process::ToolProcess home({"today"});
  ASSERT_TRUE(home.started());
  ASSERT_TRUE(home.wait_for_line("home screen: 1 item", 10s)) << home.out() << home.err();
  const pid_t clock = start_program({"start", kClockProgram}, started_);
  const pid_t settings = start_program({"start", kSettingsProgram}, started_);
  ASSERT_TRUE(clock > 0 && settings > 0);
  // Waits until both programs show windows of their classes, so `stop` finds them.
  ASSERT_TRUE(wait_until([] { return process_of(kClockClass) > 0 && process_of(kSettingsClass) > 0; }));

  const tool_process::Outcome stopped = tool_process::run_tool({"stop"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  // Each program ended is reported as "stopped <pid> <program>", whichever tool call started it,
  // the home screen included.
  for (const std::string& line : {"stopped " + std::to_string(clock) + " " + kClockProgram,
                                  "stopped " + std::to_string(settings) + " " + kSettingsProgram,
                                  "stopped " + std::to_string(home.pid()) + " bellwick-device today"})
    EXPECT_NE(stopped.out.find(line + "\n"), std::string::npos) << line << " not in:\n" << stopped.out;
  // The report always ends with this line, which is also the whole output when nothing runs.
  EXPECT_TRUE(stopped.out.ends_with("\nno program of the device runs\n")) << stopped.out;
  for (const pid_t pid : {clock, settings}) EXPECT_FALSE(process_alive(pid)) << "process " << pid << " runs";
  // The home screen closes its window when asked to stop, and ends well.
  EXPECT_EQ(home.wait(), 0) << home.err();
  std::string windows;
  ASSERT_TRUE(tool({"ps"}, &windows));
  // A single newline, at the very end, means `ps` printed just one line, so no window rows are
  // left.
  EXPECT_EQ(windows.find('\n'), windows.size() - 1) << "windows are left:\n" << windows;

  EXPECT_TRUE(process_alive(elsewhere)) << "a program of another device ended";
  EXPECT_TRUE(process_alive(bystander.pid())) << "a process that is no program of the device ended";

  // A second stop finds nothing and still succeeds with status 0.
  const tool_process::Outcome again = tool_process::run_tool({"stop"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "no program of the device runs\n");
}

}  // namespace
