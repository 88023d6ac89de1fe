/*
 * Exercises os::File on a TempDevice: the open modes, creating missing files, a sticky error after
 * a failed open, bounded reads, skips and seeks, truncation, sharing between opens, close, and
 * macro expansion in paths. Each test opens a device path and checks the result on the host with
 * read_host and write_host.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/File.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using platform::testing::read_host;
using platform::testing::write_host;

// Reads up to count bytes and shrinks the string to what read returned, so a read near the end
// gives a shorter string.
std::string read_all(os::File& file, std::uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(file.read(bytes.data(), count));
  return bytes;
}

// The running program's device path for one test.
class ModulePathOverride final {
 public:
  explicit ModulePathOverride(std::u16string path) { platform::kernel::set_module_path_for_testing(std::move(path)); }
  ~ModulePathOverride() { platform::kernel::set_module_path_for_testing(std::nullopt); }
};

class FileTest : public ::testing::Test {
 protected:
  // Creates the host \Temp folder; without it, no mode could create data.bin.
  void SetUp() override { std::filesystem::create_directories(host_.parent_path()); }

  platform::testing::TempDevice device_;
  // Initialised after device_ because it is declared later, so host() is called on a device that
  // already exists.
  std::filesystem::path host_ = device_.host("\\Temp\\data.bin");
};

struct ModeCase {
  int mode;
  std::uint32_t position;  // after opening
  std::string read;        // what a read at that position gives
  std::string content;     // after writing "AB" there
};

TEST_F(FileTest, each_mode_opens_an_existing_file_as_its_table_says) {
  const std::vector<ModeCase> cases = {
      {0, 0, "hello", "hello"},  // read only: the write is refused
      {1, 0, "", "AB"},          // emptied
      {2, 5, "", "helloAB"},     // appends
      {3, 0, "hello", "ABllo"},  // read and write, content kept
      {7, 0, "hello", "ABllo"},  // any other mode is read and write
  };
  for (const ModeCase& c : cases) {
    // The file is rewritten to "hello" on each pass so every mode starts from the same content.
    write_host(host_, "hello");
    {
      os::File file(u"\\Temp\\data.bin", c.mode);
      ASSERT_TRUE(file.is_open()) << c.mode;
      EXPECT_EQ(file.error(), u"") << c.mode;
      EXPECT_EQ(file.tell(), c.position) << c.mode;
      EXPECT_EQ(read_all(file, 10), c.read) << c.mode;
      // Returns to the opening position, because the read moved it, so "AB" is written where the
      // table expects.
      file.seek(c.position);
      EXPECT_EQ(file.write("AB", 2), c.mode == 0 ? 0u : 2u) << c.mode;
    }
    EXPECT_EQ(read_host(host_), c.content) << c.mode;
  }
}

TEST_F(FileTest, writing_modes_create_a_missing_file_and_reading_does_not) {
  for (int mode : {0, 1, 2, 3}) {
    // Removed on each pass because the previous writing mode created it.
    std::filesystem::remove(host_);
    os::File file(u"/Temp/data.bin", mode);
    EXPECT_EQ(file.is_open(), mode != 0) << mode;
    EXPECT_EQ(std::filesystem::exists(host_), mode != 0) << mode;
    // The size is 0 both for a new empty file and for the failed read-only open.
    EXPECT_EQ(file.size(), 0u) << mode;
  }
}

TEST_F(FileTest, a_failed_open_sets_a_sticky_error_and_every_operation_gives_nothing) {
  ModulePathOverride module(u"\\Program Files\\P\\Bellwick.exe");
  os::File file(u"%app_path%/Missing/x.txt", 0);

  // The message quotes the path as given, with %app_path% unexpanded.
  const std::u16string error = u"can't open file '%app_path%/Missing/x.txt'";
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.error(), error);
  EXPECT_TRUE(file.has_error());
  char buffer[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(file.read(buffer, 4), 0u);
  // The failed read leaves the caller's buffer untouched.
  EXPECT_EQ(std::string(buffer, 4), "keep");
  EXPECT_EQ(file.write(buffer, 4), 0u);
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(file.tell(), 0u);
  EXPECT_EQ(file.skip(3), 0);
  EXPECT_FALSE(file.seek(0));
  EXPECT_FALSE(file.truncate(0));
  EXPECT_FALSE(file.flush());
  // The first error is kept; a later set_error does not replace it.
  file.set_error(u"later");
  EXPECT_EQ(file.error(), error);
}

TEST_F(FileTest, reads_stop_at_the_end_and_skip_reports_the_distance_moved) {
  write_host(host_, "0123456789");
  os::File file(u"\\temp\\DATA.BIN", 0);
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.size(), 10u);
  EXPECT_EQ(file.read(nullptr, 0), 0u);
  EXPECT_EQ(file.skip(0), 0);
  EXPECT_EQ(file.tell(), 0u);
  EXPECT_EQ(file.skip(4), 4);
  EXPECT_EQ(file.skip(-2), -2);
  EXPECT_EQ(file.tell(), 2u);
  // A move before the start fails and leaves the position.
  EXPECT_EQ(file.skip(-5), 0);
  EXPECT_EQ(file.tell(), 2u);
  EXPECT_EQ(read_all(file, 3), "234");
  EXPECT_TRUE(file.seek(7));
  EXPECT_EQ(read_all(file, 100), "789");
  EXPECT_EQ(read_all(file, 100), "");
}

TEST_F(FileTest, truncate_sets_the_end_of_the_file) {
  write_host(host_, "0123456789");
  {
    os::File file(u"\\Temp\\data.bin", 3);
    EXPECT_TRUE(file.truncate(4));
    EXPECT_EQ(file.size(), 4u);
    // Truncating to 4 leaves the position at the new end, so the "x" is appended, giving "0123x".
    EXPECT_EQ(file.write("x", 1), 1u);
    EXPECT_TRUE(file.flush());
  }
  EXPECT_EQ(read_host(host_), "0123x");
}

// Every open lets others read but not write, so a file being written cannot be opened
// again at all, while readers share it.
TEST_F(FileTest, a_file_being_written_is_kept_from_other_opens_while_readers_share) {
  {
    os::File writer(u"\\Temp\\data.bin", 1);
    ASSERT_TRUE(writer.is_open());
    EXPECT_EQ(writer.write("log", 3), 3u);
    // While the writer is open, every mode is refused, reading included.
    for (int mode : {0, 1, 2, 3}) {
      os::File other(u"\\Temp\\data.bin", mode);
      EXPECT_FALSE(other.is_open()) << mode;
      EXPECT_EQ(other.error(), u"can't open file '\\Temp\\data.bin'") << mode;
    }
  }
  EXPECT_EQ(read_host(host_), "log");

  os::File first(u"\\Temp\\data.bin", 0);
  os::File second(u"\\Temp\\data.bin", 0);
  EXPECT_EQ(read_all(first, 10), "log");
  EXPECT_EQ(read_all(second, 10), "log");
  // The two open readers deny writing, so even an append open fails.
  os::File writer(u"\\Temp\\data.bin", 2);
  EXPECT_FALSE(writer.is_open());
}

TEST_F(FileTest, close_releases_the_file_and_later_operations_do_nothing) {
  {
    os::File writer(u"\\Temp\\data.bin", 1);
    writer.write("abc", 3);
    writer.close();
    EXPECT_FALSE(writer.is_open());
    EXPECT_EQ(writer.write("d", 1), 0u);
    // A second close on a closed file does nothing.
    writer.close();
  }
  // The closed writer has released the file, so a new writer opens; the append open leaves "abc"
  // as it was.
  os::File again(u"\\Temp\\data.bin", 2);
  EXPECT_TRUE(again.is_open());
  EXPECT_EQ(read_host(host_), "abc");
}

TEST_F(FileTest, paths_are_macro_expanded_before_opening) {
  ModulePathOverride module(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  std::filesystem::create_directories(device_.host("\\Program Files\\Marn\\Bellwick"));
  {
    os::File file(u"%app_path%/settings.ini", 1);
    EXPECT_TRUE(file.is_open());
    file.write("x", 1);
  }
  EXPECT_EQ(read_host(device_.host("\\Program Files\\Marn\\Bellwick\\settings.ini")), "x");
}

}  // namespace
