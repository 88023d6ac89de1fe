#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using tool_process::run_tool;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InstallTest, copies_the_data_into_the_program_folder_and_refreshes_it_when_run_again) {
  platform::testing::TempDevice device;
  fs::path folder = device.fs() / "Program Files" / "Marn" / "Bellwick";
  fs::path source = fs::path(BELLWICK_SOURCE_DIR) / "data";

  tool_process::Outcome first = run_tool({"install"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("into \\Program Files\\Marn\\Bellwick\\"), std::string::npos) << first.out;
  for (const char* file : {"en/roughly.script", "en/phrases.xml", "en/its.mp3", "beep.wav"})
    EXPECT_EQ(read_file(folder / "data" / file), read_file(source / file)) << file;
  EXPECT_EQ(read_file(folder / "beep.wav"), read_file(source / "beep.wav"));
  // A copy, not a link: what the programs write there stays on the device.
  EXPECT_FALSE(fs::is_symlink(folder / "data"));

  std::ofstream(folder / "data" / "en" / "roughly.script") << "changed on the device";
  tool_process::Outcome again = run_tool({"install"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_file(folder / "data" / "en" / "roughly.script"), read_file(source / "en" / "roughly.script"));
}

TEST(InstallTest, refuses_a_folder_that_is_no_device_and_unexpected_arguments) {
  platform::testing::TempDevice device;
  tool_process::Outcome extra = run_tool({"install", "now"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_NE(extra.err.find("unexpected argument 'now'"), std::string::npos) << extra.err;

  fs::path empty = device.root() / "not-a-device";
  fs::create_directories(empty);
  tool_process::Outcome missing = run_tool({"--device", empty.string(), "install"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("run bellwick-device init first"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(empty / "fs"));
}

}  // namespace
