// The main of every test binary. Its tests run with a temporary folder of their own (TMPDIR,
// which the programs they start inherit), removed when they end: what a test could not remove
// itself goes with it, such as the device a death test's child makes before it ends without
// running a destructor. A death test's child, started afresh, keeps the folder of its parent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr char kFolderVariable[] = "BELLWICK_TEST_FOLDER";

// The folder made for this run; empty when the process runs in one made already.
std::filesystem::path make_folder() {
  if (std::getenv(kFolderVariable)) return {};
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "bellwick-tests-XXXXXX").string();
  if (error || !mkdtemp(pattern.data())) return {};
  setenv("TMPDIR", pattern.c_str(), 1);
  setenv(kFolderVariable, pattern.c_str(), 1);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path folder = make_folder();
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  return result;
}
