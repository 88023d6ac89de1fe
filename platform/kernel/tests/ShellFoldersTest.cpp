#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::TempDevice;

// Adds lines to the device's profile and makes the process read it again.
void extend_profile(const TempDevice& device, const std::string& lines) {
  std::ofstream(device.root() / "profile.ini", std::ios::app) << lines;
  platform::device::set_root(device.root());
}

// As the path macros read a special folder: location, path, free.
std::optional<std::u16string> folder_through_item_list(int csidl) {
  LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(0x1);
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list))) {
    EXPECT_EQ(list, nullptr);
    return std::nullopt;
  }
  WCHAR path[4096] = {};
  BOOL found = SHGetPathFromIDList(list, path);
  CoTaskMemFree(list);
  if (!found) return std::nullopt;
  return std::u16string(path);
}

TEST(SpecialFolders, each_profile_folder_is_reached_through_an_item_list_and_directly) {
  TempDevice device;
  const struct {
    int csidl;
    const char16_t* path;
  } cases[] = {
      {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
      {CSIDL_PERSONAL, u"\\My Documents"},
      {CSIDL_STARTUP, u"\\Windows\\StartUp"},
      {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
      {CSIDL_WINDOWS, u"\\Windows"},
      {CSIDL_PROGRAM_FILES, u"\\Program Files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csidl);
    EXPECT_EQ(folder_through_item_list(c.csidl), c.path);
    WCHAR direct[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, direct, c.csidl, FALSE));
    EXPECT_EQ(std::u16string(direct), c.path);
  }
}

TEST(SpecialFolders, a_folder_the_profile_lacks_fails) {
  TempDevice device;
  extend_profile(device, "folder.36 =\n");
  EXPECT_EQ(folder_through_item_list(CSIDL_WINDOWS), std::nullopt);
  EXPECT_EQ(folder_through_item_list(1234), std::nullopt);
  WCHAR direct[MAX_PATH] = {u'x'};
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, direct, CSIDL_WINDOWS, FALSE));
  EXPECT_EQ(direct[0], u'\0');
  EXPECT_EQ(folder_through_item_list(CSIDL_PERSONAL), u"\\My Documents");
}

TEST(SpecialFolders, create_makes_a_missing_folder_inside_existing_ones_of_any_case) {
  TempDevice device;
  extend_profile(device, "folder.5 = /windows/Memos\n");
  WCHAR path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(std::u16string(path), u"\\windows\\Memos");
  EXPECT_FALSE(fs::exists(device.fs() / "Windows" / "Memos"));
  EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, TRUE));
  EXPECT_TRUE(fs::is_directory(device.fs() / "Windows" / "Memos"));
  EXPECT_FALSE(fs::exists(device.fs() / "windows"));
}

TEST(SpecialFolders, a_folder_path_that_does_not_fit_max_path_is_refused_not_cut) {
  TempDevice device;
  extend_profile(device, "folder.5 = \\" + std::string(MAX_PATH, 'd') + "\n");
  EXPECT_EQ(folder_through_item_list(CSIDL_PERSONAL), std::nullopt);
  WCHAR path[MAX_PATH];
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(path[0], u'\0');
}

}  // namespace
