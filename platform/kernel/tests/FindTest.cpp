/*
 * Tests the device's directory search, FindFirstFileW, FindNextFileW and FindClose, against a
 * temporary device whose host folder the fixture fills. find_all drains one search into a list of
 * names, so each test compares whole listings, including their order. Each test gets a new
 * TempDevice, so a test that removes files or changes permissions leaves the others unaffected.
 * Names the device cannot hold are written to the host only to check that they never appear.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::TempDevice;
using platform::testing::write_host;

// Names are compared as UTF-8 so that gtest can print mismatches and traces.
std::string u8(std::u16string_view text) { return platform::utf16_to_utf8(text); }

// Every name a search reports, in order; the search must end with ERROR_NO_MORE_FILES.
std::vector<std::string> find_all(std::u16string_view pattern) {
  // FindFirstFileW already fills in the first entry, which is why a do/while collects it before
  // any FindNextFileW. A failed first call yields an empty list without checking the error.
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(std::u16string(pattern).c_str(), &data);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(u8(data.cFileName));
  while (FindNextFileW(search, &data));
  // The loop ends on any FindNextFileW failure, so this check separates a normal end from a real
  // error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(search));
  return names;
}

class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file's content is its own name, which sets the sizes checked later: English.lng is 11
    // bytes, README 6 and a 1. "Sub/inner.lng" also creates the folder Sub.
    for (const char* name : {"English.lng", "deutsch.LNG", "README", "notes.txt", "a", "b.lng.bak", "Sub/inner.lng"})
      write_host(device_.fs() / "Languages" / name, name);
    // Host names the device cannot hold stay out of every listing.
    for (const char* name : {"bad:name.lng", "what?.lng", "back\\slash.lng", "caf\xE9.lng", "tab\t.lng"})
      write_host(device_.fs() / "Languages" / name, "hidden");
  }
  TempDevice device_;
};

TEST_F(FindFiles, listings_are_sorted_ignoring_case_and_filtered_by_the_wildcard) {
  const struct {
    const char16_t* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {u"\\Languages\\*", {"a", "b.lng.bak", "deutsch.LNG", "English.lng", "notes.txt", "README", "Sub"}},
      {u"\\Languages\\*.*", {"a", "b.lng.bak", "deutsch.LNG", "English.lng", "notes.txt", "README", "Sub"}},
      {u"/LANGUAGES/*.lng", {"deutsch.LNG", "English.lng"}},
      {u"languages\\?", {"a"}},
      {u"\\Languages\\?????.*", {"b.lng.bak", "notes.txt"}},
      {u"\\Languages\\s*", {"Sub"}},
      {u"\\Languages\\sub\\*.LNG", {"inner.lng"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.pattern));
    EXPECT_EQ(find_all(c.pattern), c.names);
  }
}

// With no wildcard the search reports the single entry under its stored case. This also works for
// a folder named by itself.
TEST_F(FindFiles, a_plain_name_finds_that_one_entry_with_its_stored_case) {
  EXPECT_EQ(find_all(u"\\LANGUAGES\\ENGLISH.LNG"), std::vector<std::string>{"English.lng"});
  EXPECT_EQ(find_all(u"\\languages\\sub"), std::vector<std::string>{"Sub"});
  EXPECT_EQ(find_all(u"\\Languages"), std::vector<std::string>{"Languages"});
}

// FILE_NOT_FOUND means the folder exists but nothing in it matches, which includes ".", ".." and
// an empty name after the trailing separator. PATH_NOT_FOUND means the folder is missing, or the
// folder part names a file such as README. A ':' in the name or a wildcard in the folder part
// gives INVALID_NAME.
TEST_F(FindFiles, failures_tell_a_missing_entry_from_a_missing_folder) {
  const struct {
    const char16_t* pattern;
    DWORD error;
  } cases[] = {
      {u"\\Languages\\*.wav", ERROR_FILE_NOT_FOUND}, {u"\\Languages\\missing.lng", ERROR_FILE_NOT_FOUND},
      {u"\\Languages\\.", ERROR_FILE_NOT_FOUND},     {u"\\Languages\\..", ERROR_FILE_NOT_FOUND},
      {u"\\Languages\\", ERROR_FILE_NOT_FOUND},      {u"\\Languages\\bad:name.lng", ERROR_INVALID_NAME},
      {u"\\Nowhere\\*", ERROR_PATH_NOT_FOUND},       {u"\\Languages\\README\\*", ERROR_PATH_NOT_FOUND},
      {u"\\Lang*\\*.lng", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.pattern));
    WIN32_FIND_DATAW data{};
    // Clearing the error first stops a value left by an earlier case from passing the check.
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(c.pattern, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FindFiles, entries_carry_attributes_sizes_and_write_times) {
  // Access and modification times are both set to the same fixed second. README is left readable
  // only by its owner, which must show as FILE_ATTRIBUTE_READONLY.
  const timespec times[2] = {{1073741824, 0}, {1073741824, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (device_.fs() / "Languages" / "English.lng").c_str(), times, 0), 0);
  fs::permissions(device_.fs() / "Languages" / "README", fs::perms::owner_read);
  const struct {
    const char16_t* pattern;
    DWORD attributes;
    DWORD size;
  } cases[] = {
      {u"\\Languages\\English.lng", FILE_ATTRIBUTE_ARCHIVE, 11},
      {u"\\Languages\\README", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 6},
      {u"\\Languages\\Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"\\Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0},
      {u"\\Windows", FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.pattern));
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(c.pattern, &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, c.attributes);
    EXPECT_EQ(data.nFileSizeLow, c.size);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    FindClose(search);
  }
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(u"\\Languages\\English.lng", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  // FILETIME counts 100-nanosecond ticks from 1601, so the Unix seconds are shifted by the
  // 11644473600 seconds from 1601 to 1970 and then multiplied by 10^7.
  EXPECT_EQ((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime,
            (1073741824ull + 11644473600ull) * 10000000ull);
}

TEST_F(FindFiles, the_root_lists_storage_cards_among_the_folders) {
  std::vector<std::string> root = find_all(u"\\*");
  EXPECT_EQ(root, (std::vector<std::string>{"Languages", "My Documents", "Program Files", "Storage Card", "Windows"}));
}

// The first entry is already fetched when b.lng.bak is removed, so the next call goes straight to
// deutsch.LNG instead of reporting the removed name.
TEST_F(FindFiles, entries_removed_during_a_search_are_skipped) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(u"\\Languages\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(u8(data.cFileName), "a");
  fs::remove(device_.fs() / "Languages" / "b.lng.bak");
  ASSERT_TRUE(FindNextFileW(search, &data));
  EXPECT_EQ(u8(data.cFileName), "deutsch.LNG");
  EXPECT_TRUE(FindClose(search));
}

// Once a search is exhausted, further FindNextFileW calls keep failing with ERROR_NO_MORE_FILES. A
// second FindClose fails because the first one freed the handle.
TEST_F(FindFiles, search_handles_are_checked) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(u"\\Languages\\a", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(search));
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A file handle is no search, and FindClose must not close it.
  HANDLE file = CreateFileW(u"\\Languages\\a", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFileW(file, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(file));
  // A size of 1, the byte "a", shows the file handle still works after FindClose refused it.
  EXPECT_EQ(GetFileSize(file, nullptr), 1u);
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
