// What the main of every test binary promises the tests: a temporary folder that is also their
// home, with the default device inside it, so that no test reaches the user's own; a test that
// leaves something on that device fails; and the folders of runs that crashed are removed by
// the next run. Where a run of its own is needed, the binary runs itself for one test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;

constexpr char kRoleVariable[] = "BELLWICK_TEST_MAIN_ROLE";

std::string role() {
  const char* value = std::getenv(kRoleVariable);
  return value ? value : "";
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The run's own temporary folder.
fs::path run_folder() { return variable("BELLWICK_TEST_FOLDER"); }

bool inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !folder.empty() && !relative.empty() && *relative.begin() != "..";
}

struct Outcome {
  int status = -1;
  std::string output;
};

// This binary run afresh for the test named, as ctest runs it but with `temporary` as its
// temporary folder; `as` tells the test what to do there.
Outcome run_again(const std::string& test, const std::string& as, const fs::path& temporary) {
  std::vector<std::string> environment;
  for (const std::string& entry : platform::testing::inherited_environment()) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    if (name != "BELLWICK_TEST_FOLDER" && name != "TMPDIR") environment.push_back(entry);
  }
  environment.push_back("TMPDIR=" + temporary.string());
  environment.push_back(std::string(kRoleVariable) + "=" + as);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  ChildProcess child({self, "--gtest_filter=TestMain." + test}, environment);
  Outcome run;
  run.output = child.read_to_end(std::chrono::seconds(60)).value_or("(no end of output)");
  if (!child.wait_exit(&run.status, std::chrono::seconds(60))) run.status = -1;
  return run;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void make_folder_with_a_file(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "inside") << "kept";
}

TEST(TestMain, a_test_without_a_temporary_device_reaches_neither_the_users_home_nor_device) {
  const fs::path folder = run_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::temp_directory_path(), folder);
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    EXPECT_TRUE(inside(variable(name), folder)) << name << "=" << variable(name);
  EXPECT_EQ(std::getenv("BELLWICK_DEVICE"), nullptr);
  EXPECT_TRUE(inside(platform::device::root(), folder)) << platform::device::root();
}

TEST(TestMain, a_test_that_leaves_something_on_the_default_device_fails_and_the_device_is_named) {
  if (role() == "write onto the default device") {
    fs::create_directories(platform::device::root() / "state");
    std::ofstream(platform::device::root() / "state" / "registry.txt") << "left behind";
    return;
  }
  const fs::path temporary = run_folder() / "elsewhere";
  fs::create_directory(temporary);
  const Outcome run = run_again("a_test_that_leaves_something_on_the_default_device_fails_and_the_device_is_named",
                                "write onto the default device", temporary);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.output;
  EXPECT_NE(run.output.find("the test wrote onto the default device"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("state/registry.txt"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[  FAILED  ] TestMain.a_test_that_leaves_something"), std::string::npos) << run.output;
  // The run took its folder, the device in it, along when it ended.
  EXPECT_TRUE(fs::is_empty(temporary)) << testing::PrintToString(names_in(temporary));
}

TEST(TestMain, the_folders_of_runs_that_ended_are_removed_by_the_next_run_and_nothing_else) {
  if (role() == "nothing") return;
  const fs::path temporary = run_folder() / "elsewhere";
  fs::create_directory(temporary);
  // This run's folder is named after its process and the process's start time.
  const std::string own = run_folder().filename().string();
  const std::string prefix = "bellwick-tests-" + std::to_string(getpid()) + "-";
  ASSERT_EQ(own.substr(0, prefix.size()), prefix);
  const std::string owner = own.substr(0, own.size() - 6);  // up to the start time and its '-'

  // A process that ended: its number is free.
  ChildProcess ended({"/bin/true"});
  ASSERT_TRUE(ended.started());
  ASSERT_TRUE(ended.wait_exit());
  const std::string ended_owner = "bellwick-tests-" + std::to_string(ended.pid()) + "-1234-";
  const std::string reused_owner = "bellwick-tests-" + std::to_string(getpid()) + "-1-";

  make_folder_with_a_file(temporary / (ended_owner + "Ab12cd"));
  make_folder_with_a_file(temporary / (reused_owner + "Ab12cd"));  // the number now names another process
  make_folder_with_a_file(temporary / (owner + "Ab12cd"));         // an owner that runs
  make_folder_with_a_file(temporary / "bellwick-tests-Ab12cd");    // another form of name
  make_folder_with_a_file(temporary / "someone-else");
  std::ofstream(temporary / (ended_owner + "file00")) << "not a folder";
  make_folder_with_a_file(temporary / "linked");
  fs::create_directory_symlink(temporary / "linked", temporary / (ended_owner + "link00"));

  const Outcome run =
      run_again("the_folders_of_runs_that_ended_are_removed_by_the_next_run_and_nothing_else", "nothing", temporary);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
  std::vector<std::string> left = names_in(temporary);
  std::vector<std::string> expected = {
      owner + "Ab12cd", "bellwick-tests-Ab12cd", ended_owner + "file00", ended_owner + "link00",
      "linked",         "someone-else"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  for (const char* kept : {"linked", "someone-else", "bellwick-tests-Ab12cd"})
    EXPECT_TRUE(fs::exists(temporary / kept / "inside")) << kept;
  EXPECT_TRUE(fs::exists(temporary / (owner + "Ab12cd") / "inside"));
}

}  // namespace
