// The repository's `run` script on a temporary device, headless: one ./run per device, and
// stopping it ends every program of the device, also one started from another shell. The
// script runs as it is, from a copy of the repository's layout whose build is the real one:
// its package check and its cmake steps find nothing to do there (a cmake that does nothing
// comes first on PATH), and bellwick-device is the one built.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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
using platform::testing::ChildProcess;
using platform::testing::process_alive;
using platform::testing::wait_until;

// ./run is ready once it says how to stop it; it first installs and waits for a still face.
constexpr char kReady[] = "Ctrl+C stops every program of the device.";
constexpr auto kRunLimit = 60s;
// A registration of the clock's far from every moment the test sees, as an alarm set makes one.
constexpr char kAlarmMoment[] = "2031-01-02 07:00:00";

void write_program(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms::owner_all);
}

class RunScriptTest : public ::testing::Test {
 protected:
  RunScriptTest() {
    std::string pattern = (fs::temp_directory_path() / "bellwick-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    repository_ = pattern;
    fs::copy_file(fs::path(BELLWICK_SOURCE_DIR) / "run", repository_ / "run");
    write_program(repository_ / "tools" / "install-packages", "#!/bin/sh\nexit 0\n");
    write_program(repository_ / "bin" / "cmake", "#!/bin/sh\nexit 0\n");
    fs::create_directories(repository_ / "build" / "tools" / "device");
    fs::create_symlink(BELLWICK_DEVICE_TOOL, repository_ / "build" / "tools" / "device" / "bellwick-device");
    // The demonstration program's skin and language, which ./run copies onto the device.
    fs::create_directories(repository_ / "build" / "tools" / "skin-demo");
    std::ofstream(repository_ / "build" / "tools" / "skin-demo" / "demo.skin");
    fs::create_directories(repository_ / "tools" / "skin-demo");
    std::ofstream(repository_ / "tools" / "skin-demo" / "english.lng");
  }

  ~RunScriptTest() override {
    // Whatever a failed test left: the script's group, and the programs started beside it.
    for (const std::unique_ptr<ChildProcess>& run : runs_)
      if (run->started()) kill(-run->pid(), SIGKILL);
    for (pid_t pid : {process_of(kSettingsClass), process_of(kClockClass), process_of(kHomeScreenClass)})
      if (pid > 0) kill(pid, SIGKILL);
    for (pid_t pid : others_)
      if (pid > 0) kill(pid, SIGKILL);
    runs_.clear();
    std::error_code ignored;
    fs::remove_all(repository_, ignored);
  }

  // Starts ./run (its standard error with its output) as a shell does; `display` names a
  // display for it, else it is headless.
  ChildProcess& start_run(const std::string& display = {}) {
    std::vector<std::string> environment;
    for (const std::string& variable : platform::testing::inherited_environment("PATH"))
      if (display.empty() || !variable.starts_with("BELLWICK_DISPLAY=")) environment.push_back(variable);
    const char* path = std::getenv("PATH");
    environment.push_back("PATH=" + (repository_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    runs_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/bash", "-c", "exec bash \"$0\" 2>&1", (repository_ / "run").string()},
        environment));
    return *runs_.back();
  }

  // Reads the script's output up to the line; all of it read so far goes to `seen`.
  static bool read_until(ChildProcess& run, const std::string& wanted, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string line = run.read_line(kRunLimit);
      if (line.empty() && !process_alive(run.pid())) return false;
      seen += line + "\n";
      if (line == wanted) return true;
    }
    return false;
  }

  static std::string registrations() {
    std::string listed;
    tool({"notifications"}, &listed);
    return listed;
  }

  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "file"};
  platform::testing::TempDevice device_{"pocketpc-240x320"};
  fs::path repository_;
  std::vector<std::unique_ptr<ChildProcess>> runs_;
  std::vector<pid_t> others_;
};

TEST_F(RunScriptTest, a_second_run_on_a_running_device_refuses_at_once_and_leaves_the_first_as_it_was) {
  ChildProcess& first = start_run();
  std::string seen;
  ASSERT_TRUE(read_until(first, kReady, seen)) << seen;
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the first ./run shows no clock";
  const pid_t clock = process_of(kClockClass);
  const pid_t home = process_of(kHomeScreenClass);
  ASSERT_TRUE(tool({"notifications", "add", kClockProgram, kAlarmMoment}));
  const std::string registered = registrations();
  ASSERT_NE(registered.find("2031-01-02 07:00"), std::string::npos) << registered;

  ChildProcess& second = start_run();
  const std::string said = second.read_to_end(10s).value_or("(it did not end)");
  EXPECT_EQ(second.exit_code(), 1) << said;
  EXPECT_NE(said.find("already runs under another ./run"), std::string::npos) << said;
  EXPECT_NE(said.find(device_.root().string()), std::string::npos) << said;
  EXPECT_NE(said.find("BELLWICK_DEVICE="), std::string::npos) << said;

  // The first ./run's device is as it was: its clock, its home screen, what was registered.
  EXPECT_TRUE(process_alive(clock));
  EXPECT_EQ(process_of(kClockClass), clock);
  EXPECT_EQ(process_of(kHomeScreenClass), home);
  EXPECT_TRUE(in_front(kClockClass));
  EXPECT_EQ(registrations(), registered);

  kill(-first.pid(), SIGINT);
  EXPECT_EQ(first.exit_code(20s), 0);
}

TEST_F(RunScriptTest, stopping_run_ends_every_program_of_the_device_also_one_started_from_another_shell) {
  ChildProcess& run = start_run();
  std::string seen;
  ASSERT_TRUE(read_until(run, kReady, seen)) << seen;
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "./run shows no clock";
  const pid_t clock = process_of(kClockClass);
  const pid_t home = process_of(kHomeScreenClass);
  // Started from another shell, as the README says: outside the script's process group.
  const pid_t settings = start_program({"start", kSettingsProgram}, others_);
  ASSERT_GT(settings, 0);
  ASSERT_TRUE(wait_until([] { return in_front(kSettingsClass); })) << "the settings program does not show";

  // Ctrl+C: the terminal signals the script's whole group.
  kill(-run.pid(), SIGINT);
  const std::optional<std::string> said = run.read_to_end(30s);
  ASSERT_TRUE(said) << "./run did not end";
  EXPECT_EQ(run.exit_code(), 0) << *said;
  EXPECT_NE(said->find("Every program of the device has stopped."), std::string::npos) << *said;
  for (const pid_t pid : {settings, clock, home}) EXPECT_FALSE(process_alive(pid)) << "process " << pid << " runs";
  std::string windows;
  ASSERT_TRUE(tool({"ps"}, &windows));
  EXPECT_EQ(windows.find('\n'), windows.size() - 1) << "windows are left:\n" << windows;
}

// A device's screen that cannot run (here: another one shows the device already) ends ./run,
// which says why and fails, and stops what it started. The screen fails before it looks for
// the display named, so no window opens anywhere.
TEST_F(RunScriptTest, run_whose_device_screen_fails_says_why_and_fails) {
  tool_process::ToolProcess screen({"screen"});
  ASSERT_TRUE(screen.wait_for_line("screen: showing", 10s)) << screen.err();
  ChildProcess& run = start_run(":97");
  const std::string said = run.read_to_end(kRunLimit).value_or("(it did not end)");
  EXPECT_EQ(run.exit_code(), 1) << said;
  EXPECT_NE(said.find("./run: the device's screen ended with status 1:\n"
                      "bellwick-device: screen: another device screen shows this device already\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Every program of the device has stopped."), std::string::npos) << said;
  EXPECT_EQ(process_of(kClockClass), 0);
  EXPECT_EQ(process_of(kHomeScreenClass), 0);
  EXPECT_EQ(screen.stop(SIGTERM), 0);
}

// The lock's file may be damaged like any file in state/: a link must not lead the lock, or a
// new file, outside the device, and a pipe must not hold the script at its open.
TEST_F(RunScriptTest, run_puts_a_damaged_lock_right_and_locks_only_inside_the_device) {
  const fs::path lock = device_.state() / "run.lock";
  const fs::path outside = repository_ / "outside";
  for (const std::string damage : {"link", "pipe"}) {
    SCOPED_TRACE(damage);
    fs::create_directories(device_.state());
    if (damage == "link")
      fs::create_symlink(outside, lock);
    else
      ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    ChildProcess& run = start_run();
    std::string seen;
    ASSERT_TRUE(read_until(run, kReady, seen)) << seen;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    kill(-run.pid(), SIGINT);
    EXPECT_EQ(run.exit_code(20s), 0);
    fs::remove(lock);
  }
}

}  // namespace
