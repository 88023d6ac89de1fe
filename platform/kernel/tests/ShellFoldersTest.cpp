/*
 * Checks that special folders named in the device profile are reached through an item list.
 * SHGetSpecialFolderLocation gives the list, SHGetPathFromIDList turns it into a device path, and
 * CoTaskMemFree releases it. Each test builds a fresh TempDevice and appends folder keys with
 * extend_profile before it makes any lookup.
 */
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
  // Opening in append mode keeps the keys the profile already has, so only the folders named here
  // change.
  std::ofstream(device.root() / "profile.ini", std::ios::app) << lines;
  platform::device::set_root(device.root());
}

// As the path macros read a special folder: location, path, free.
std::optional<std::u16string> folder_through_item_list(int csidl) {
  // Starts as a non-null value so that a failing call is seen to clear the output to nullptr
  // rather than leave it as it was.
  LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(0x1);
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list))) {
    EXPECT_EQ(list, nullptr);
    return std::nullopt;
  }
  // 4096 characters is far above MAX_PATH, so this buffer never limits what the helper can return.
  WCHAR path[4096] = {};
  BOOL found = SHGetPathFromIDList(list, path);
  // The list is freed before the result is checked, so it is released on both branches.
  CoTaskMemFree(list);
  if (!found) return std::nullopt;
  return std::u16string(path);
}

TEST(SpecialFolders, each_profile_folder_is_reached_through_an_item_list) {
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
  }
}

TEST(SpecialFolders, a_folder_the_profile_lacks_fails) {
  TempDevice device;
  // An empty value removes a folder. Key 36 is CSIDL_WINDOWS, so that lookup fails, and so does an
  // id no folder has. The personal folder keeps its default.
  extend_profile(device, "folder.36 =\n");
  EXPECT_EQ(folder_through_item_list(CSIDL_WINDOWS), std::nullopt);
  EXPECT_EQ(folder_through_item_list(1234), std::nullopt);
  EXPECT_EQ(folder_through_item_list(CSIDL_PERSONAL), u"\\My Documents");
}

TEST(SpecialFolders, a_profile_folder_comes_back_as_written_with_backslashes_and_is_not_made) {
  TempDevice device;
  // Profile values use forward slashes. The path comes back with backslashes and in the case as
  // written, and no host folder is created for it.
  extend_profile(device, "folder.5 = /windows/Memos\n");
  EXPECT_EQ(folder_through_item_list(CSIDL_PERSONAL), u"\\windows\\Memos");
  EXPECT_FALSE(fs::exists(device.fs() / "Windows" / "Memos"));
}

TEST(SpecialFolders, a_folder_path_that_does_not_fit_max_path_is_refused_not_cut) {
  TempDevice device;
  // The value is a backslash and MAX_PATH letters, which is MAX_PATH + 1 characters. With its
  // terminator it needs two more slots than the buffer below holds.
  extend_profile(device, "folder.5 = \\" + std::string(MAX_PATH, 'd') + "\n");
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list), S_OK);
  // Preset to 'x' so the check below shows that the refusal writes an empty string.
  WCHAR path[MAX_PATH] = {u'x'};
  EXPECT_FALSE(SHGetPathFromIDList(list, path));
  EXPECT_EQ(path[0], u'\0');
  CoTaskMemFree(list);
}

}  // namespace
