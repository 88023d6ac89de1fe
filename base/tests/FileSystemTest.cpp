/*
 * Exercises the os file-system helpers against a TempDevice, whose host() maps a device path to a
 * real host path. Each test acts through the os API with device paths, then checks the outcome on
 * the host with std::filesystem or read_host. Device paths are matched without regard to case, and
 * both separators are accepted. ModulePathOverride fixes the running program's path for one scope
 * so that %app_path% expands predictably. The find_files tests drive the walk through
 * RecordingListener, which can end it at a chosen report. The remaining tests cover program launch
 * with logging, the Stopwatch across the tick-count wrap, uptime from program start, and the Point
 * helpers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/Point.h"
#include "platform/device/Device.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/win32.h"

namespace {

using platform::testing::read_host;
using platform::testing::write_host;

namespace fs = std::filesystem;

// Scoped override of the module path. The destructor resets it to nullopt so later tests fall back
// to the real module path instead of inheriting this one.
class ModulePathOverride final {
 public:
  explicit ModulePathOverride(std::u16string path) { platform::kernel::set_module_path_for_testing(std::move(path)); }
  ~ModulePathOverride() { platform::kernel::set_module_path_for_testing(std::nullopt); }
};

// Converts each report to UTF-8 so the comparisons work on std::string vectors, whose failure
// messages print as readable text.
std::vector<std::string> printable(const std::vector<std::u16string>& texts) {
  std::vector<std::string> result;
  for (const std::u16string& text : texts) result.push_back(platform::utf16_to_utf8(text));
  return result;
}

TEST(FileSystem, create_directories_creates_every_missing_folder_of_the_chain) {
  platform::testing::TempDevice device;
  os::create_directories(u"\\A\\B\\C");
  EXPECT_TRUE(fs::is_directory(device.host("\\A\\B\\C")));
  // Existing folders are fine; both separators and a trailing one are taken.
  os::create_directories(u"/a/b/C/D/");
  EXPECT_TRUE(fs::is_directory(device.host("\\A\\B\\C\\D")));
  // "/a/b" reused the existing \A\B instead of creating a lower-case sibling, because folder names
  // match without regard to case.
  EXPECT_FALSE(fs::exists(device.host("\\a")));

  // %app_path% expands to the folder of the overridden module, so "%app_path%/data" lands in
  // \Programs\P\data.
  ModulePathOverride module(u"\\Programs\\P\\Bellwick.exe");
  os::create_directories(u"%app_path%/data");
  EXPECT_TRUE(fs::is_directory(device.host("\\Programs\\P\\data")));
}

// The file is addressed in a different case and with forward slashes. The second delete returns
// false because nothing is left to remove.
TEST(FileSystem, delete_file_reports_whether_the_file_went) {
  platform::testing::TempDevice device;
  write_host(device.host("\\Temp\\x.txt"), "x");
  EXPECT_TRUE(os::delete_file(u"/temp/X.TXT"));
  EXPECT_FALSE(fs::exists(device.host("\\Temp\\x.txt")));
  EXPECT_FALSE(os::delete_file(u"\\Temp\\x.txt"));
}

class FileInfoTest : public ::testing::Test {
 protected:
  // Sets up a 5-byte file, a folder holding one file, and an empty folder, so the tests can cover
  // size, non-empty removal and empty removal.
  void SetUp() override {
    write_host(device_.host("\\W\\a.lng"), "hello");
    write_host(device_.host("\\W\\Full\\x.txt"), "x");
    fs::create_directories(device_.host("\\W\\Empty"));
  }

  platform::testing::TempDevice device_;
};

TEST_F(FileInfoTest, a_file_gives_its_attributes_size_and_local_times) {
  {
    // Appends a +02:00 time zone to the device profile, so the 12:00 UTC stamp below should read
    // as 14:00 in local time.
    std::ofstream profile(device_.root() / "profile.ini", std::ios::app);
    profile << "time_zone = +02:00\n";
  }
  platform::device::set_root(device_.root());
  // 29 February 2008 12:00:00 UTC.
  const timespec times[2] = {{1204286400, 0}, {1204286400, 0}};
  // Sets both the access and the modification time of the host file to the same instant, so the
  // stamp does not depend on when the test runs.
  ASSERT_EQ(utimensat(AT_FDCWD, device_.host("\\W\\a.lng").c_str(), times, 0), 0);

  // The path is given in a different case from the host file; path() must return it exactly as
  // given, not as found on disk.
  os::FileInfo info(u"\\w\\A.LNG");
  EXPECT_TRUE(info.exists());
  EXPECT_EQ(info.path(), u"\\w\\A.LNG");
  EXPECT_EQ(info.attributes() & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(info.size(), 5u);
  const os::DateTime& written = info.last_write_time();
  EXPECT_EQ(written.year(), 2008);
  EXPECT_EQ(written.month(), 2);
  EXPECT_EQ(written.day(), 29);
  EXPECT_EQ(written.hour(), 14);
  EXPECT_EQ(written.minute(), 0);
}

// A missing file in an existing folder and a missing folder must give different platform errors.
// Either way the attributes read as all ones, the Win32 invalid-attributes value, and both times
// read as zero ticks.
TEST_F(FileInfoTest, a_missing_path_does_not_exist_and_keeps_the_platform_error) {
  const std::vector<std::pair<std::u16string, std::uint32_t>> cases = {
      {u"\\W\\missing.lng", ERROR_FILE_NOT_FOUND},
      {u"\\Nowhere\\missing.lng", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& [path, error] : cases) {
    os::FileInfo info(path);
    EXPECT_FALSE(info.exists());
    EXPECT_EQ(info.attributes(), 0xFFFFFFFFu);
    EXPECT_EQ(info.last_error(), error);
    EXPECT_EQ(info.last_write_time().ticks(), 0u);
    EXPECT_EQ(info.creation_time().ticks(), 0u);
  }
}

TEST_F(FileInfoTest, remove_deletes_files_and_empty_folders_only) {
  // The trailing separator is accepted when naming a folder.
  os::FileInfo folder(u"\\W\\Empty\\");
  ASSERT_TRUE(folder.exists());
  EXPECT_NE(folder.attributes() & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_TRUE(folder.remove());
  EXPECT_FALSE(fs::exists(device_.host("\\W\\Empty")));

  // A folder with content is refused: it stays on disk and last_error records ERROR_DIR_NOT_EMPTY.
  os::FileInfo full(u"\\W\\Full");
  EXPECT_FALSE(full.remove());
  EXPECT_EQ(full.last_error(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(fs::exists(device_.host("\\W\\Full\\x.txt")));

  os::FileInfo file(u"\\W\\a.lng");
  EXPECT_TRUE(file.remove());
  EXPECT_FALSE(fs::exists(device_.host("\\W\\a.lng")));
}

// Records every report; returns false at the report numbered stop_at (from 1).
class RecordingListener final : public os::FindFilesListener {
 public:
  explicit RecordingListener(std::optional<std::size_t> stop_at = std::nullopt) : stop_at_(stop_at) {}

  bool on_file(const std::u16string& path) override { return record(u"file " + path); }
  bool on_folder(const std::u16string& path) override { return record(u"folder " + path); }

  std::vector<std::u16string> reports;

 private:
  bool record(std::u16string report) {
    reports.push_back(std::move(report));
    // Comparing the count with an empty optional is never equal, so a listener built without
    // stop_at never ends the walk. With stop_at 4, the fourth report returns false.
    return reports.size() != stop_at_;
  }

  std::optional<std::size_t> stop_at_;
};

class FindFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are written out of name order, and .txt files are mixed in, so the tests can show
    // that sorting and the *.lng filter do the work.
    for (const char* file : {"\\W\\z.lng", "\\W\\b.lng", "\\W\\notes.txt", "\\W\\a.lng", "\\W\\Sub\\d.lng",
                             "\\W\\Sub\\Deep\\e.lng", "\\W\\Sub\\Deep\\skip.txt", "\\W\\Other\\f.lng"})
      write_host(device_.host(file), "x");
  }

  // Files must match *.lng, while every folder matches *. find_files is expected to return true
  // even when a listener stops the walk or the folder is missing.
  std::vector<std::u16string> walk(std::u16string_view folder, bool recurse,
                                   std::optional<std::size_t> stop_at = std::nullopt) {
    RecordingListener listener(stop_at);
    EXPECT_TRUE(os::find_files(listener, folder, u"*.lng", u"*", recurse));
    return listener.reports;
  }

  platform::testing::TempDevice device_;
};

// Within a folder, a.lng, b.lng and z.lng come first in name order. Then each subfolder is
// reported and fully walked before the next one, Other before Sub. Deep is still reported although
// it holds a skipped .txt.
TEST_F(FindFilesTest, a_walk_reports_sorted_files_before_folders_depth_first) {
  const std::vector<std::u16string> expected = {
      u"file \\W\\a.lng",      u"file \\W\\b.lng",        u"file \\W\\z.lng",
      u"folder \\W\\Other",    u"file \\W\\Other\\f.lng", u"folder \\W\\Sub",
      u"file \\W\\Sub\\d.lng", u"folder \\W\\Sub\\Deep",  u"file \\W\\Sub\\Deep\\e.lng",
  };
  EXPECT_EQ(printable(walk(u"\\W\\", true)), printable(expected));
}

TEST_F(FindFilesTest, without_recursion_only_the_folder_itself_is_listed) {
  const std::vector<std::u16string> expected = {
      u"file /W\\a.lng", u"file /W\\b.lng", u"file /W\\z.lng", u"folder /W\\Other", u"folder /W\\Sub",
  };
  // The folder is reported as given.
  EXPECT_EQ(printable(walk(u"/W", false)), printable(expected));
}

TEST_F(FindFilesTest, a_listener_answering_false_ends_the_whole_walk) {
  const std::vector<std::pair<std::size_t, std::u16string>> cases = {
      {1, u"file \\W\\a.lng"},         // no folder is reported after it
      {4, u"folder \\W\\Other"},       // not descended into
      {5, u"file \\W\\Other\\f.lng"},  // the walk above the folder ends too
  };
  for (const auto& [stop_at, last] : cases) {
    std::vector<std::u16string> reports = walk(u"\\W", true, stop_at);
    ASSERT_EQ(reports.size(), stop_at);
    EXPECT_EQ(reports.back(), last);
  }
}

TEST_F(FindFilesTest, a_missing_folder_gives_no_reports) { EXPECT_TRUE(walk(u"\\Nowhere", true).empty()); }

// Both listeners keep the path as it was reported, so %app_path% stays unexpanded in the result.
// The given trailing "/" is not repeated; a backslash joins the name.
TEST_F(FindFilesTest, the_shipped_listeners_keep_the_first_or_the_last_file) {
  ModulePathOverride module(u"\\W\\Bellwick.exe");
  os::FirstFileListener first;
  os::find_files(first, u"%app_path%/", u"*.lng", u"*", true);
  EXPECT_EQ(first.path(), u"%app_path%\\a.lng");
  os::LastFileListener last;
  os::find_files(last, u"%app_path%/", u"*.lng", u"*", true);
  EXPECT_EQ(last.path(), u"%app_path%\\Sub\\Deep\\e.lng");
}

TEST(FileSystem, execute_file_starts_the_program_with_the_parameters_as_its_one_argument) {
  platform::testing::TempDevice device;
  fs::create_directories(device.host("\\Program Files\\Test"));
  // The test program is linked into the device under an .exe name, so execute_file can reach it
  // through %program_files%.
  fs::create_symlink(fs::path(BELLWICK_TEST_PROGRAMS) / "fs_args", device.host("\\Program Files\\Test\\fs_args.exe"));
  fs::create_directories(device.host("\\Program Files\\Marn\\Bellwick"));
  ModulePathOverride module(u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe");
  // The log is off on a fresh device; switching it on below then starts a new log file.
  os::Log::get();
  // Setting the DWORD Log to 1 under the Software key of HKEY_CURRENT_USER switches logging on.
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const DWORD on = 1;
  RegSetValueExW(key, u"Log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
  RegCloseKey(key);

  // The failed launch is still logged, as the log text checked below shows.
  EXPECT_FALSE(os::execute_file(u"%program_files%/Test/missing.exe", u"alarms"));
  ASSERT_TRUE(os::execute_file(u"%program_files%/Test/fs_args.exe", u"alarms"));

  const fs::path output = device.host("\\fs_args.txt");
  // The program runs on its own, so the test polls for its output file for up to five seconds
  // instead of reading it at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(output) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // "1\nalarms\n" is one argument, "alarms", so the parameter string reached the program unsplit.
  EXPECT_EQ(read_host(output), "1\nalarms\n");

  // The log stays open for writing, so it is read beside the device.
  const std::string bytes = read_host(device.host("\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe.txt"));
  // The log starts with the UTF-16 little-endian byte-order mark FF FE.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  // Rebuilds UTF-16 units from byte pairs, low byte first. A trailing odd byte is ignored.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  EXPECT_EQ(text,
            u"execute_file(%program_files%/Test/missing.exe, alarms)\n"
            u"execute_file(%program_files%/Test/fs_args.exe, alarms)\n");
}

TEST(FileSystem, the_stopwatch_counts_across_the_tick_count_wrap) {
  platform::testing::TempDevice device;
  // The tick counter starts 999 ms before it wraps. After 1500 ms it reads 500, and the unsigned
  // difference 500 − (2^32 − 1000) mod 2^32 gives 1500 ms, i.e. 1.5 s.
  platform::testing::VirtualClock clock(SYSTEMTIME{2008, 2, 5, 29, 12, 0, 0, 0}, 0xFFFFFFFFu - 999u);
  os::Stopwatch stopwatch;
  clock.advance(1500);
  EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 1.5);
  // start() resets the origin, so only the following 250 ms count.
  stopwatch.start();
  clock.advance(250);
  EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 0.25);
}

TEST(FileSystem, seconds_since_start_counts_from_the_program_start_not_from_its_first_call) {
  // Runs in a separate process so that the program start is fresh. The child gets 300, and its
  // printed seconds are parsed with stod and must reach 0.3.
  std::optional<std::string> output =
      platform::testing::run_for_output({platform::testing::test_program("uptime_print"), "300"});
  ASSERT_TRUE(output);
  EXPECT_GE(std::stod(*output), 0.3);
}

TEST(Point, helpers_work_component_by_component) {
  const liba::Point a{3, -7};
  const liba::Point b{-1, 9};
  // Component by component: max(3, −1) = 3 and max(−7, 9) = 9; the minima are −1 and −7.
  EXPECT_EQ(os::point_max(a, b), (liba::Point{3, 9}));
  EXPECT_EQ(os::point_min(a, b), (liba::Point{-1, -7}));
  std::string text = "size ";
  // Appends both coordinates, separated by spaces, to the existing text.
  liba::append_point(text, a);
  EXPECT_EQ(text, "size 3 -7");
}

}  // namespace
