/*
 * Tests that host symlinks under the device's fs/ folder never become a way in or out. Every open,
 * copy, move, delete, folder or search call on a path through such a link must fail with
 * ERROR_ACCESS_DENIED. Snapshots of the outside folder taken before and after prove nothing there
 * changed. Listings and attributes must report a link as a read-only file without following it. A
 * separate test checks that a device root reached through a host link still works normally.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::read_host;
using platform::testing::TempDevice;
using platform::testing::write_host;

// Set before each call, so a failed call that leaves the error unchanged is caught by the
// ERROR_ACCESS_DENIED check.
constexpr DWORD kUnsetError = 0xBADC0DE;

// Every name beneath a host folder with its content and last write time, links not followed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    std::string description = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                              std::to_string(status.st_mtim.tv_nsec);
    if (S_ISREG(status.st_mode)) description += " " + read_host(entry.path());
    entries[fs::relative(entry.path(), folder).string()] = description;
  }
  return entries;
}

// Share mode 0 and FILE_ATTRIBUTE_NORMAL are fixed. The handle is closed at once, so only whether
// the open succeeded counts.
bool opens(const char16_t* path, DWORD access, DWORD disposition) {
  HANDLE file = CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool finds(const char16_t* pattern) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// A device whose fs/ holds links to host files and folders outside the device, as a user
// or an installer may leave them there.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    // The outside tree sits next to the device root, not inside it. TearDown removes it separately
    // for that reason.
    outside_ = device_.root().string() + "-outside";
    write_host(outside_ / "program", "host program");
    write_host(outside_ / "folder" / "inside.txt", "host folder file");
    // An old modification time on the target means any write through the link would change its
    // snapshot entry.
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (outside_ / "program").c_str(), old_times, 0);
    write_host(device_.host("\\Windows\\source.txt"), "device data");
    fs::create_directories(device_.host("\\Program Files\\Marn"));
    // The three kinds of link checked: one to a file, one to a folder, and one dangling link whose
    // target "not yet" does not exist.
    fs::create_symlink(outside_ / "program", device_.host("\\Program Files\\Marn\\Tool.exe"));
    fs::create_symlink(outside_ / "folder", device_.host("\\Linked"));
    fs::create_symlink(outside_ / "not yet", device_.host("\\Windows\\dangling.txt"));
  }
  void TearDown() override { fs::remove_all(outside_); }

  TempDevice device_;
  fs::path outside_;
};

// Each case returns true on success, and all of them must fail, including plain reads. Afterwards
// the outside tree and source.txt must be unchanged, both links must still exist, and no copy or
// move may have left a file in \Windows.
TEST_F(Links, nothing_opens_creates_copies_moves_or_deletes_through_a_link) {
  const auto before = snapshot(outside_);
  const struct {
    const char* name;
    // The lambdas capture nothing, so each converts to this plain function pointer.
    bool (*call)();
  } cases[] = {
      {"write a linked file, create new",
       [] { return opens(u"\\Program Files\\Marn\\Tool.exe", GENERIC_WRITE, CREATE_NEW); }},
      {"write a linked file, create always",
       [] { return opens(u"\\Program Files\\Marn\\Tool.exe", GENERIC_WRITE, CREATE_ALWAYS); }},
      {"write a linked file, open existing",
       [] { return opens(u"\\Program Files\\Marn\\TOOL.EXE", GENERIC_WRITE, OPEN_EXISTING); }},
      {"write a linked file, open always",
       [] { return opens(u"\\Program Files\\Marn\\Tool.exe", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS); }},
      {"write a linked file, truncate existing",
       [] { return opens(u"\\Program Files\\Marn\\Tool.exe", GENERIC_WRITE, TRUNCATE_EXISTING); }},
      {"read a linked file", [] { return opens(u"\\Program Files\\Marn\\Tool.exe", GENERIC_READ, OPEN_EXISTING); }},
      {"create through a dangling link",
       [] { return opens(u"\\Windows\\dangling.txt", GENERIC_WRITE, CREATE_ALWAYS); }},
      {"read in a linked folder", [] { return opens(u"\\Linked\\inside.txt", GENERIC_READ, OPEN_EXISTING); }},
      {"create in a linked folder", [] { return opens(u"\\linked\\new.txt", GENERIC_WRITE, CREATE_NEW); }},
      {"copy onto a linked file",
       [] {
         return static_cast<bool>(CopyFileW(u"\\Windows\\source.txt", u"\\Program Files\\Marn\\Tool.exe", FALSE));
       }},
      {"copy from a linked file",
       [] { return static_cast<bool>(CopyFileW(u"\\Program Files\\Marn\\Tool.exe", u"\\Windows\\copy.txt", FALSE)); }},
      {"copy into a linked folder",
       [] { return static_cast<bool>(CopyFileW(u"\\Windows\\source.txt", u"\\Linked\\copy.txt", FALSE)); }},
      {"delete a linked file", [] { return static_cast<bool>(DeleteFileW(u"\\Program Files\\Marn\\Tool.exe")); }},
      {"delete in a linked folder", [] { return static_cast<bool>(DeleteFileW(u"\\Linked\\inside.txt")); }},
      {"move a linked file",
       [] { return static_cast<bool>(MoveFileExW(u"\\Program Files\\Marn\\Tool.exe", u"\\Windows\\moved.exe", 0)); }},
      {"replace a linked file",
       [] {
         return static_cast<bool>(
             MoveFileExW(u"\\Windows\\source.txt", u"\\Program Files\\Marn\\Tool.exe", MOVEFILE_REPLACE_EXISTING));
       }},
      {"move into a linked folder",
       [] { return static_cast<bool>(MoveFileExW(u"\\Windows\\source.txt", u"\\Linked\\moved.txt", 0)); }},
      {"move out of a linked folder",
       [] { return static_cast<bool>(MoveFileExW(u"\\Linked\\inside.txt", u"\\Windows\\taken.txt", 0)); }},
      {"create a folder in a linked folder",
       [] { return static_cast<bool>(CreateDirectoryW(u"\\Linked\\New", nullptr)); }},
      {"create a folder at a link", [] { return static_cast<bool>(CreateDirectoryW(u"\\Linked", nullptr)); }},
      {"remove a linked folder", [] { return static_cast<bool>(RemoveDirectoryW(u"\\Linked")); }},
      {"attributes in a linked folder",
       [] { return GetFileAttributesW(u"\\Linked\\inside.txt") != INVALID_FILE_ATTRIBUTES; }},
      {"list a linked folder", [] { return finds(u"\\Linked\\*"); }},
      {"find in a linked folder", [] { return finds(u"\\Linked\\inside.txt"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kUnsetError);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(snapshot(outside_), before);
  EXPECT_EQ(read_host(device_.host("\\Windows\\source.txt")), "device data");
  EXPECT_TRUE(fs::is_symlink(device_.host("\\Program Files\\Marn\\Tool.exe")));
  EXPECT_TRUE(fs::is_symlink(device_.host("\\Linked")));
  for (const char* left : {"\\Windows\\copy.txt", "\\Windows\\moved.exe", "\\Windows\\taken.txt"})
    EXPECT_FALSE(fs::exists(device_.host(left))) << left;
}

// A size of 0 shows the listing reports the link itself, not the 12-byte host program. The folder
// link and the dangling link also report ARCHIVE|READONLY rather than a directory or an error.
TEST_F(Links, a_listing_shows_a_link_as_a_read_only_file_without_following_it) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(u"\\Program Files\\Marn\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"Tool.exe");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(data.nFileSizeLow, 0u);
  FindClose(search);
  for (const char16_t* link : {u"\\program files\\marn\\tool.exe", u"\\Linked", u"\\Windows\\dangling.txt"}) {
    SCOPED_TRACE(platform::utf16_to_utf8(link));
    EXPECT_EQ(GetFileAttributesW(link), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  }
}

// Only links inside fs/ are refused. Here the whole device root is reached through a directory
// link, and creating, writing, moving in another case, searching and reading attributes all
// succeed.
TEST(LinkedDevice, a_device_folder_reached_through_a_host_link_works_as_usual) {
  TempDevice device;
  fs::path linked_root = device.root().string() + "-linked";
  fs::create_directory_symlink(device.root(), linked_root);
  platform::device::set_root(linked_root);
  HANDLE file = CreateFileW(u"\\Windows\\note.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "note", 4, &written, nullptr));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(MoveFileExW(u"\\WINDOWS\\NOTE.TXT", u"\\My Documents\\note.txt", 0));
  EXPECT_TRUE(finds(u"\\My Documents\\*.txt"));
  EXPECT_EQ(GetFileAttributesW(u"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(read_host(device.host("\\My Documents\\note.txt")), "note");
  // The real root is restored before the link is removed, so that later calls do not go through a
  // path that no longer exists.
  platform::device::set_root(device.root());
  fs::remove(linked_root);
}

}  // namespace
