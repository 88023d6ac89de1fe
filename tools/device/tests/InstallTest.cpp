#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/File.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/kernel.h"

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

std::string time_text(const timespec& time) { return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec); }

// What tells whether anything wrote to a host file, without reading it (a program of the
// sanitizer build is over 100 MB): the file it is, its size, its last write and its last
// change, which every write, truncation or change of the file's times renews and nothing sets
// back.
std::string fingerprint(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return "missing";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + " " + std::to_string(status.st_size) +
         " " + time_text(status.st_mtim) + " " + time_text(status.st_ctim);
}

TEST(InstallTest, installing_again_and_writing_onto_an_installed_program_leave_the_linked_host_files_alone) {
  platform::testing::TempDevice device;
  fs::path outside = device.root() / "host";  // outside fs/, where nothing of the device reaches
  fs::create_directories(outside / "data");
  std::ofstream(outside / "program") << "host program";
  std::ofstream(outside / "sound") << "host sound";
  std::ofstream(outside / "library") << "host library";
  std::ofstream(outside / "skin") << "host skin";
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* name : {"program", "sound", "library", "skin"})
    utimensat(AT_FDCWD, (outside / name).c_str(), old_times, 0);
  // What an earlier install, or a user, left behind: links in place of a program and the data.
  fs::path folder = device.fs() / "Program Files" / "Marn" / "Bellwick";
  fs::create_directories(folder);
  fs::create_symlink(outside / "program", folder / "Bellwick.exe");
  fs::create_symlink(outside / "sound", folder / "beep.wav");
  fs::create_directory_symlink(outside / "data", folder / "data");
  // And in \Windows, links in place of the home-screen item and its skin.
  fs::create_symlink(outside / "library", device.host("\\Windows\\MarnBellwickToday.dll"));
  fs::create_symlink(outside / "skin", device.host("\\Windows\\BellwickToday.skin"));
  const std::string program = fingerprint(outside / "program");
  const std::string sound = fingerprint(outside / "sound");
  const std::string library = fingerprint(outside / "library");
  const std::string skin = fingerprint(outside / "skin");

  for (int run = 0; run < 2; ++run) {
    tool_process::Outcome outcome = run_tool({"install"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  EXPECT_EQ(fingerprint(outside / "sound"), sound);
  EXPECT_EQ(fingerprint(outside / "library"), library);
  EXPECT_EQ(fingerprint(outside / "skin"), skin);
  EXPECT_TRUE(fs::is_empty(outside / "data"));
  // The item's library now leads to the build's, its skin is a copy.
  EXPECT_EQ(fs::read_symlink(device.host("\\Windows\\MarnBellwickToday.dll")).filename(), "MarnBellwickToday.so");
  EXPECT_FALSE(fs::is_symlink(device.host("\\Windows\\BellwickToday.skin")));
  // The links were replaced by copies.
  fs::path source = fs::path(BELLWICK_SOURCE_DIR) / "data";
  EXPECT_FALSE(fs::is_symlink(folder / "beep.wav"));
  EXPECT_EQ(read_file(folder / "beep.wav"), read_file(source / "beep.wav"));
  EXPECT_FALSE(fs::is_symlink(folder / "data"));
  EXPECT_EQ(read_file(folder / "data" / "beep.wav"), read_file(source / "beep.wav"));

  // Whatever the program link now leads to, the device cannot write it.
  ASSERT_TRUE(fs::is_symlink(folder / "Bellwick.exe"));
  const fs::path linked = fs::read_symlink(folder / "Bellwick.exe");
  const std::string installed = fingerprint(linked);
  {
    os::File file(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", 1);
    EXPECT_TRUE(file.has_error());
    EXPECT_EQ(file.write("x", 1), 0u);
  }
  EXPECT_FALSE(
      CopyFileW(u"\\Program Files\\Marn\\Bellwick\\beep.wav", u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(fingerprint(linked), installed);
  EXPECT_EQ(fingerprint(outside / "program"), program);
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
