/*
 * Tests how GetModuleFileNameW reports the running module's path. A test-only override set with
 * set_module_path_for_testing wins over the launcher's environment variable, which in turn wins
 * over where the executable lies in the device. The ModulePath fixture saves and clears that
 * variable before each test, then drops the override and restores the variable afterwards, so no
 * test leaks state into the next. Other tests cover truncation into short buffers and paths over
 * 1024 characters. Child processes check how a program inside or outside the device's fs directory
 * maps to a device path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/Module.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"

namespace {

namespace fs = std::filesystem;
using platform::kernel::set_module_path_for_testing;
using platform::testing::ChildProcess;
using platform::testing::inherited_environment;
using platform::testing::TempDevice;
using platform::testing::test_program;

// The last error is set to kUntouched before each call, so a successful call that leaves it
// unchanged proves the call wrote no error.
constexpr DWORD kUntouched = 0xBADC0DE;  // success leaves the last error alone

// The module path as a caller reads it: a buffer that doubles while the answer fills it.
std::u16string read_module_path() {
  // A result equal to the buffer size means the path was cut, so only a length strictly below size
  // counts as whole. For example, a 1528-character path fills the first 1024 characters, and the
  // second pass with 2048 returns it complete.
  for (DWORD size = 1024;; size *= 2) {
    std::u16string buffer(size, u'\0');
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length < size) return buffer.substr(0, length);
  }
}

class ModulePath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable may already be set by whatever launched the test run, so it is saved and
    // restored in TearDown.
    if (const char* launched = std::getenv("BELLWICK_MODULE")) saved_environment_ = launched;
    unsetenv("BELLWICK_MODULE");
  }
  void TearDown() override {
    // The override is dropped before the variable is restored, so the next test starts from the
    // environment alone.
    set_module_path_for_testing(std::nullopt);
    if (saved_environment_)
      setenv("BELLWICK_MODULE", saved_environment_->c_str(), 1);
    else
      unsetenv("BELLWICK_MODULE");
  }

 private:
  std::optional<std::string> saved_environment_;
};

TEST_F(ModulePath, the_test_override_wins_over_the_launcher_and_the_executable) {
  setenv("BELLWICK_MODULE", "\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe", 1);
  EXPECT_EQ(read_module_path(), u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe");
  // While the override is set it wins over the environment value. Clearing it falls back to the
  // environment value, not to the executable's path.
  set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  EXPECT_EQ(read_module_path(), u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  set_module_path_for_testing(std::nullopt);
  EXPECT_EQ(read_module_path(), u"\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe");
}

TEST_F(ModulePath, a_buffer_too_small_is_filled_terminated_and_answered_with_its_size) {
  const std::u16string path = u"\\P\\abc.exe";  // 10 characters
  set_module_path_for_testing(path);
  // With size 11 the 10 characters plus a terminator fit, so the call returns 10 with no error.
  // With size 10 or less, the buffer is filled with size-1 characters plus a terminator, the call
  // returns size, and it sets ERROR_INSUFFICIENT_BUFFER. For example, size 2 yields only the
  // leading backslash.
  const struct {
    DWORD size;
    DWORD returned;
    std::u16string text;
    DWORD error;
  } cases[] = {
      {11, 10, path, kUntouched},
      {64, 10, path, kUntouched},
      {10, 10, u"\\P\\abc.ex", ERROR_INSUFFICIENT_BUFFER},
      {2, 2, u"\\", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::u16string buffer(c.size + 1, u'#');  // one guard character past the given size
    SetLastError(kUntouched);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), c.size), c.returned);
    // c_str() reads only up to the first terminator, which checks that the call terminated the
    // text inside the given size.
    EXPECT_EQ(std::u16string(buffer.c_str()), c.text);
    // The guard character past the given size must stay '#', so nothing is written beyond the
    // buffer.
    EXPECT_EQ(buffer[c.size], u'#');
    EXPECT_EQ(GetLastError(), c.error);
  }
  WCHAR unused[4];
  // Any module handle other than null is refused with 0 and ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), unused, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModulePath, a_path_longer_than_1024_characters_is_read_whole) {
  std::u16string path = u"\\Program Files\\" + std::u16string(1500, u'x') + u"\\Bellwick.exe";
  set_module_path_for_testing(path);
  WCHAR first[1024];
  // A 1024-character buffer comes back full, which read_module_path takes as the signal to double
  // and try again.
  EXPECT_EQ(GetModuleFileNameW(nullptr, first, 1024), 1024u);
  EXPECT_EQ(read_module_path(), path);
}

TEST_F(ModulePath, a_program_without_launcher_finds_its_place_in_the_device) {
  TempDevice device;
  // The test program is copied under the device's fs directory, where its host path maps to a
  // device path.
  fs::path installed = device.fs() / "Program Files" / "Marn" / "Tool.exe";
  fs::create_directories(installed.parent_path());
  fs::copy_file(test_program("files_module"), installed);
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> environment;
    std::string expected;
  } cases[] = {
      {"inside fs/", installed.string(), inherited_environment("BELLWICK_MODULE"), "\\Program Files\\Marn\\Tool.exe"},
      {"outside fs/", test_program("files_module"), inherited_environment("BELLWICK_MODULE"),
       "\\Windows\\files_module"},
      {"started by the launcher", installed.string(),
       [] {
         auto environment = inherited_environment("BELLWICK_MODULE");
         // Only this case puts the launcher variable into the child's environment, so only this
         // case reports the launcher's path.
         environment.push_back("BELLWICK_MODULE=\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
         return environment;
       }(),
       "\\Program Files\\Marn\\Bellwick\\Bellwick.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child({c.program}, c.environment);
    ASSERT_TRUE(child.started());
    // The child's first output line must be the expected module path, and the child must then exit
    // with status 0.
    EXPECT_EQ(child.read_line(), c.expected);
    int status = -1;
    ASSERT_TRUE(child.wait_exit(&status));
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
