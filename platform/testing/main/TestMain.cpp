// The main of every test binary. Its tests run with a temporary folder of their own (TMPDIR,
// which the programs they start inherit), removed when they end: what a test could not remove
// itself goes with it, such as the device a death test's child makes before it ends without
// running a destructor. A death test's child, started afresh, keeps the folder of its parent.
//
// The folder is also the home of the run: HOME and the XDG folders lie inside it and
// BELLWICK_DEVICE is cleared, so a test that forgets its temporary device, or a library that
// keeps something in the home folder, never reaches the user's own device or home. A test that
// leaves anything on that default device fails: it should have made a TempDevice.
//
// A binary that crashed or was killed at its time limit cannot remove its folder, so the
// folder's name holds its owner's process id and start time, and each run removes the folders
// of owners that no longer run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/kernel/ProcessIdentity.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFolderVariable[] = "BELLWICK_TEST_FOLDER";
constexpr std::string_view kFolderPrefix = "bellwick-tests-";
constexpr std::size_t kUniqueLength = 6;  // the XXXXXX of mkdtemp

struct Owner {
  pid_t pid = 0;
  unsigned long long start = 0;
};

// Takes the decimal number at the front of `text` and the '-' after it.
std::optional<unsigned long long> take_number(std::string_view& text) {
  std::size_t digits = 0;
  unsigned long long value = 0;
  while (digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9')
    value = value * 10 + static_cast<unsigned long long>(text[digits++] - '0');
  if (digits == 0 || digits >= text.size() || text[digits] != '-') return std::nullopt;
  text.remove_prefix(digits + 1);
  return value;
}

// The owner a folder name "bellwick-tests-<pid>-<start time>-XXXXXX" names; nothing for any
// other name.
std::optional<Owner> owner_named(std::string_view name) {
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return std::nullopt;
  name.remove_prefix(kFolderPrefix.size());
  const std::optional<unsigned long long> pid = take_number(name);
  if (!pid || *pid == 0 || *pid > 0x7FFFFFFF) return std::nullopt;
  const std::optional<unsigned long long> start = take_number(name);
  if (!start || name.size() != kUniqueLength) return std::nullopt;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  return Owner{static_cast<pid_t>(*pid), *start};
}

// Removes the folders of earlier runs whose owner no longer runs: only real folders of this
// user with the name a run gives its folder.
void remove_abandoned_folders(const fs::path& base) {
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    const std::optional<Owner> owner = owner_named(entry->path().filename().string());
    if (!owner) continue;
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
      continue;
    if (platform::kernel::is_alive({owner->pid, owner->start})) continue;
    // Another run may be removing it too.
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}

fs::path home_in(const fs::path& folder) { return folder / "home"; }

// Where programs keep their device when no BELLWICK_DEVICE names one.
fs::path default_device_in(const fs::path& folder) {
  return home_in(folder) / ".local" / "share" / "bellwick" / "device";
}

// The folder made for this run; empty when the process runs in one made already.
std::optional<fs::path> make_folder() {
  if (std::getenv(kFolderVariable)) return fs::path();
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  const platform::kernel::ProcessId self = platform::kernel::this_process();
  if (error || self.start_time == 0) return std::nullopt;
  remove_abandoned_folders(base);
  std::string pattern = (base / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-" +
                                 std::to_string(self.start_time) + "-" + std::string(kUniqueLength, 'X')))
                            .string();
  if (!mkdtemp(pattern.data())) return std::nullopt;
  const fs::path folder = pattern;
  const fs::path home = home_in(folder);
  if (!fs::create_directory(home, error)) {
    fs::remove_all(folder, error);
    return std::nullopt;
  }
  setenv("TMPDIR", folder.c_str(), 1);
  setenv(kFolderVariable, folder.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / ".local" / "state").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  unsetenv("BELLWICK_DEVICE");
  return folder;
}

// Fails a test that left something on the default device, the one a program uses when no
// BELLWICK_DEVICE names another, and removes it for the next test.
class DefaultDeviceGuard final : public ::testing::EmptyTestEventListener {
 public:
  explicit DefaultDeviceGuard(fs::path device) : device_(std::move(device)) {}

  // Listeners hear of a test's end in the reverse order of their adding, so this one, added
  // after the printer, fails the test before the printer reports it.
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(device_, error))) return;
    std::string found;
    for (fs::recursive_directory_iterator entry(device_, error), end; !error && entry != end; entry.increment(error))
      found += "\n  " + entry->path().string();
    ADD_FAILURE() << "the test wrote onto the default device " << device_.string()
                  << " instead of a temporary one (platform::testing::TempDevice):" << found;
    fs::remove_all(device_, error);
  }

 private:
  fs::path device_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::optional<fs::path> folder = make_folder();
  if (!folder) {
    // Without it the tests would reach the user's own home folder and device.
    std::cerr << "cannot make a temporary folder for the tests\n";
    return 1;
  }
  // Only the process that made the folder, and so the home in it, looks after its device; a
  // death test's child leaves that to its parent.
  if (!folder->empty())
    ::testing::UnitTest::GetInstance()->listeners().Append(new DefaultDeviceGuard(default_device_in(*folder)));
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  if (!folder->empty()) fs::remove_all(*folder, ignored);
  return result;
}
