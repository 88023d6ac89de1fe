/*
 * Tests the mapping between device paths (backslash or slash separated) and host paths under the
 * fs folder of a TempDevice, and the name rules behind that mapping. Each test builds a
 * TempDevice, lays out host files with touch or std::filesystem, and checks what host_path returns
 * against device.fs(); the test does not pass the device to host_path. The tests cover
 * case-insensitive lookup of existing components, kept case for new ones, refused names and links.
 * The reverse mapping device_path_of is checked the same way. names_equal and wildcard_match are
 * checked as pure functions over tables.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace fs = std::filesystem;
using platform::kernel::device_path_of;
using platform::kernel::host_path;
using platform::kernel::names_equal;
using platform::kernel::wildcard_match;
using platform::testing::TempDevice;

// Creates any missing parent folders, then writes the file's own name as its content, so each file
// exists and is not empty. The path needs a parent.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << path.filename().string();
}

// The table covers duplicate and trailing separators and "." and ".." removal. From the first
// component that does not exist onward, the caller's case is kept. A path may also continue past a
// file ("a.txt\\beyond") and still get a host path.
TEST(DevicePath, resolves_existing_components_ignoring_case_and_keeps_the_case_of_new_ones) {
  TempDevice device;
  touch(device.fs() / "Windows" / "a.txt");
  fs::create_directories(device.fs() / "Program Files" / "Marn");
  const struct {
    const char16_t* device_path;
    fs::path relative;  // under fs/
  } cases[] = {
      {u"\\WINDOWS\\A.TXT", "Windows/a.txt"},
      {u"/windows/a.Txt", "Windows/a.txt"},
      {u"windows\\A.txt", "Windows/a.txt"},
      {u"\\\\Windows//\\a.txt\\", "Windows/a.txt"},
      {u"\\Windows\\.\\Sub\\..\\a.txt", "Windows/a.txt"},
      {u"\\program files\\MARN\\Bellwick\\Bellwick.exe", "Program Files/Marn/Bellwick/Bellwick.exe"},
      {u"\\WINDOWS\\New.TXT", "Windows/New.TXT"},
      {u"\\No Such\\a.txt", "No Such/a.txt"},
      {u"\\Windows\\a.txt\\beyond", "Windows/a.txt/beyond"},
      {u"\\\u0416\u0443\u0440\u043d\u0430\u043b", "\u0416\u0443\u0440\u043d\u0430\u043b"},
  };
  for (const auto& c : cases) {
    // Converts the UTF-16 case to UTF-8 so a failure message names the path that failed.
    SCOPED_TRACE(platform::utf16_to_utf8(c.device_path));
    std::optional<fs::path> host = host_path(c.device_path);
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, device.fs() / c.relative);
  }
  // An empty path, a lone separator of either kind, and "\\.\\" all name the root and map to fs
  // itself, with no trailing component.
  for (const char16_t* root : {u"", u"\\", u"/", u"\\.\\"}) EXPECT_EQ(host_path(root), device.fs());
}

// The three names differ only in case, so every case-insensitive query matches all three of them.
TEST(DevicePath, an_exact_name_wins_and_otherwise_every_lookup_picks_the_same_one) {
  TempDevice device;
  for (const char* name : {"readme.txt", "Readme.txt", "README.TXT"}) touch(device.fs() / name);
  EXPECT_EQ(host_path(u"\\Readme.txt"), device.fs() / "Readme.txt");
  EXPECT_EQ(host_path(u"\\readme.txt"), device.fs() / "readme.txt");
  // No exact match: the first in the listing order (case ignored, then exact order).
  EXPECT_EQ(host_path(u"\\README.txt"), device.fs() / "README.TXT");
  // All three names are equal when case is ignored, so exact code-unit order decides: 'E' (0x45)
  // sorts before 'e' (0x65), which puts README.TXT first whatever spelling is asked for.
  EXPECT_EQ(host_path(u"\\rEADME.TXT"), device.fs() / "README.TXT");
}

// A name found ignoring case is remembered for its folder, and every change of the folder
// finds it again: right after the folder changed, and once the folder has long been still.
TEST(DevicePath, a_name_found_ignoring_case_follows_every_change_of_its_folder) {
  TempDevice device;
  const fs::path folder = device.fs() / "Data";
  touch(folder / "Notes.txt");
  // The fresh pass runs right after the folder was written. The settled pass runs after its folder
  // has been still for a while.
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled folder" : "fresh folder");
    // Older than the host's time-stamp tick, the listing is kept.
    if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(host_path(u"\\data\\NOTES.TXT"), folder / "Notes.txt");
    // The repeated lookup is answered from the remembered name, and it must give the same result
    // as the first one.
    EXPECT_EQ(host_path(u"\\data\\NOTES.TXT"), folder / "Notes.txt");
    // A name that comes first in the listing order.
    touch(folder / "NOTES.txt");
    EXPECT_EQ(host_path(u"\\data\\notes.TXT"), folder / "NOTES.txt");
    fs::remove(folder / "NOTES.txt");
    // After the remove and the rename, only notes.txt is left, so the remembered Notes.txt must
    // not be returned.
    fs::rename(folder / "Notes.txt", folder / "notes.txt");
    EXPECT_EQ(host_path(u"\\data\\NOTES.TXT"), folder / "notes.txt");
    // Restores the starting layout so that the settled pass begins from the same folder contents.
    fs::rename(folder / "notes.txt", folder / "Notes.txt");
  }
}

// Refused inputs include climbing above the root, a drive prefix, wildcard and reserved
// characters, a control character, an embedded NUL and an unpaired high surrogate.
TEST(DevicePath, refuses_paths_the_device_cannot_hold) {
  TempDevice device;
  const std::u16string cases[] = {
      u"\\..\\outside",
      u"..",
      u"\\Windows\\..\\..\\x",
      u"C:\\Windows",
      u"\\a*",
      u"\\a?b",
      u"\\a\"b",
      u"\\a<b",
      u"\\a>b",
      u"\\a|b",
      std::u16string(u"\\a\u0001b"),
      std::u16string(u"\\a\0b", 4),
      std::u16string(u"\\x") + char16_t(0xD800),
  };
  // Each case must give an empty optional, not a path.
  for (const std::u16string& path : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(path));
    EXPECT_FALSE(host_path(path));
  }
}

// The link points at device.root()/outside, which is outside fs.
TEST(DevicePath, a_link_may_end_a_path_but_no_path_passes_through_one) {
  TempDevice device;
  fs::path outside = device.root() / "outside";
  fs::create_directories(outside / "Inner");
  fs::create_directories(device.fs() / "Program Files");
  fs::create_directory_symlink(outside, device.fs() / "Program Files" / "Linked");
  // The link's own name is found ignoring case and returned as the path of the link itself.
  EXPECT_EQ(host_path(u"\\program files\\LINKED"), device.fs() / "Program Files" / "Linked");
  // Paths through the link are refused whether the part past the link exists (Inner) or not
  // (new\\x.exe).
  for (const char16_t* path : {u"\\Program Files\\Linked\\Inner", u"\\Program Files\\Linked\\new\\x.exe"}) {
    SCOPED_TRACE(platform::utf16_to_utf8(path));
    EXPECT_FALSE(host_path(path));
  }
}

// Folders such as Windows need not exist on the host to map back. A trailing empty component is
// dropped and ".." is removed. A link to fs maps as fs does. Anything outside fs, or holding a
// name the device cannot hold such as "bad:name", gives nullopt.
TEST(DevicePath, host_paths_inside_fs_map_back_to_device_paths) {
  TempDevice device;
  touch(device.fs() / "Program Files" / "Marn" / "Bellwick.exe");
  fs::path linked = device.root() / "linked-fs";
  fs::create_directory_symlink(device.fs(), linked);
  const struct {
    fs::path host;
    std::optional<std::u16string> device_path;
  } cases[] = {
      {device.fs() / "Program Files" / "Marn" / "Bellwick.exe", u"\\Program Files\\Marn\\Bellwick.exe"},
      {device.fs(), u"\\"},
      {device.fs() / "Windows" / "", u"\\Windows"},
      {device.fs() / "Windows" / ".." / "Windows" / "x.ini", u"\\Windows\\x.ini"},
      {linked / "Program Files" / "Marn" / "Bellwick.exe", u"\\Program Files\\Marn\\Bellwick.exe"},
      {device.fs() / "..", std::nullopt},
      {device.state() / "registry", std::nullopt},
      {"/usr/bin/env", std::nullopt},
      {device.fs() / "bad:name", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host.string());
    EXPECT_EQ(device_path_of(c.host), c.device_path);
  }
}

// Simple folding maps each character to one character, so the German sharp s does not equal "SS".
// A trailing space counts, and two empty names are equal.
TEST(DevicePath, names_compare_by_simple_case_folding) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  } cases[] = {
      {u"Program Files", u"PROGRAM FILES", true},
      {u"\u00c4rger.WAV", u"\u00e4rger.wav", true},
      {u"\u041f\u0420\u0418\u0412\u0415\u0422", u"\u043f\u0440\u0438\u0432\u0435\u0442", true},
      {u"\u03a3\u039f\u03a6\u0399\u0391", u"\u03c3\u03bf\u03c6\u03b9\u03b1", true},
      {u"a.txt", u"a.txt ", false},
      {u"a.txt", u"b.txt", false},
      {u"stra\u00dfe", u"STRASSE", false},
      {u"", u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.a) + " / " + platform::utf16_to_utf8(c.b));
    // Each pair is checked in both orders, so the comparison must be symmetric.
    EXPECT_EQ(names_equal(c.a, c.b), c.equal);
    EXPECT_EQ(names_equal(c.b, c.a), c.equal);
  }
}

// A "*" matches any run, including an empty one, and "?" takes exactly one character. "*.*" and
// "summer.*" also match a name with no dot, but "summer.*" does not match "summers".
TEST(DevicePath, wildcards_match_ignoring_case) {
  const struct {
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u"*.lng", u"English.LNG", true},
      {u"*.lng", u"English.lng.bak", false},
      {u"*.lng", u"lng", false},
      {u"*.*", u"README", true},
      {u"*.*", u"a.b.c", true},
      {u"*", u"anything at all", true},
      {u"?.txt", u"a.txt", true},
      {u"?.txt", u"ab.txt", false},
      {u"?.txt", u".txt", false},
      {u"a?", u"a", false},
      {u"Memo??.wav", u"memo07.WAV", true},
      {u"a*b*c", u"aXXbYYc", true},
      {u"a*b*c", u"aXXbYY", false},
      {u"*a", u"banana", true},
      {u"summer.*", u"summer", true},
      {u"summer.*", u"summers", false},
      {u"*.\u0422\u0425\u0422", u"\u0444\u0430\u0439\u043b.\u0442\u0445\u0442", true},
      {u"exact.ini", u"EXACT.INI", true},
      {u"exact.ini", u"exact.in", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.pattern) + " / " + platform::utf16_to_utf8(c.name));
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches);
  }
}

}  // namespace
