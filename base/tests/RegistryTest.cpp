/*
 * Checks the registry helpers against direct platform calls. raw_value and raw_set reach the
 * registry without going through the helpers, so each test can check both what a helper returns
 * and exactly where and in what form it stored the data. Path splitting is tested on its own. The
 * fixture tests keep a TempDevice alive for the whole test. The read tests also pin down how the
 * string and DWORD reads differ on a missing or mistyped value: one fails, the other succeeds and
 * keeps the caller's default.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Registry.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"

namespace {

// The stored type and raw bytes of one value, exactly as the platform returns them, terminator
// included.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Reads a value straight from the platform, to see where and how a value was stored.
std::optional<RawValue> raw_value(HKEY root, const std::u16string& key_path, const std::u16string& name) {
  HKEY key = nullptr;
  // A missing key gives nullopt, the same as a missing value, so callers cannot tell the two
  // apart.
  if (RegOpenKeyExW(root, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  // This first query passes no buffer and only learns the byte size. The second query fills the
  // buffer and sets size to the bytes it actually wrote.
  LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    value.data.resize(size);
    result = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
  }
  RegCloseKey(key);
  // This is reached when the key opens but either query fails, for example when the value name
  // does not exist.
  if (result != ERROR_SUCCESS) return std::nullopt;
  return value;
}

// Creates the key if it does not exist and stores exactly size bytes, adding no terminator. It
// returns void because gtest's ASSERT macros return from the enclosing function when they fail.
void raw_set(HKEY root, const std::u16string& key_path, const std::u16string& name, DWORD type, const void* data,
             DWORD size) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            static_cast<LONG>(ERROR_SUCCESS));
  ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
            static_cast<LONG>(ERROR_SUCCESS));
  RegCloseKey(key);
}

void raw_set_dword(HKEY root, const std::u16string& key_path, const std::u16string& name, DWORD value) {
  // Stores 4 bytes in the host's order, which is what the DWORD read under test expects.
  raw_set(root, key_path, name, REG_DWORD, &value, sizeof(value));
}

// Reinterprets the bytes as UTF-16 code units in host order. An odd trailing byte is dropped, so 9
// bytes give 4 characters. A stored terminator stays in the text, which is why the tests compare
// against strings that end in u'\0'.
std::u16string as_text(const RawValue& value) {
  std::u16string text(value.data.size() / 2, u'\0');
  std::copy(value.data.begin(), value.data.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
            reinterpret_cast<BYTE*>(text.data()));
  return text;
}

class RegistryTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
};

// A path that starts with none of the four exact, upper-case root names gives a null root and an
// empty key path. A bare root name, with or without a trailing separator, gives an empty key path.
TEST(RegistrySplit, recognises_the_four_roots_exactly_and_skips_one_separator) {
  struct Case {
    std::u16string path;
    HKEY root;
    std::u16string key_path;
  };
  const std::vector<Case> cases{
      {u"HKEY_CLASSES_ROOT\\.wav", HKEY_CLASSES_ROOT, u".wav"},
      {u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", HKEY_CURRENT_USER, u"Software\\Marn\\Bellwick"},
      {u"HKEY_LOCAL_MACHINE\\Software\\Sub", HKEY_LOCAL_MACHINE, u"Software\\Sub"},
      {u"HKEY_USERS\\Default", HKEY_USERS, u"Default"},
      {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER, u""},
      {u"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE, u""},
      {u"hkey_current_user\\Software", nullptr, u""},
      {u"HKEY_CURRENT_CONFIG\\Software", nullptr, u""},
      {u"Software\\Marn", nullptr, u""},
      {u"", nullptr, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    HKEY root = HKEY_USERS;  // an unrecognised path must not leave a stale root behind
    EXPECT_EQ(os::registry_split(c.path, root), c.key_path);
    EXPECT_EQ(root, c.root);
  }
}

TEST_F(RegistryTest, each_root_name_stores_under_its_own_root_only) {
  const std::vector<std::pair<std::u16string, HKEY>> roots{
      {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {u"HKEY_USERS", HKEY_USERS},
  };
  // All four values are written before any is checked. Each value holds its own root's name, so a
  // write sent to the wrong root shows up as the wrong text under that root.
  for (const auto& [name, root] : roots) {
    ASSERT_TRUE(os::registry_write_string(name + u"\\Software\\Sub", u"Owner", name));
  }
  for (const auto& [name, root] : roots) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const auto stored = raw_value(root, u"Software\\Sub", u"Owner");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, REG_SZ);
    EXPECT_EQ(as_text(*stored), name + u'\0');
  }
}

TEST_F(RegistryTest, a_lower_case_root_fails_every_operation_and_keeps_the_outputs) {
  const std::u16string path = u"hkey_current_user\\Software\\Marn";
  // The value really exists under the correct upper-case root. So the failures below come from the
  // lower-case root name alone, not from a missing value.
  raw_set_dword(HKEY_CURRENT_USER, u"Software\\Marn", u"Log", 1);

  EXPECT_FALSE(os::registry_write_string(path, u"Language", u"x"));
  std::u16string text = u"before";
  EXPECT_FALSE(os::registry_read_string(path, u"Language", text));
  EXPECT_EQ(text, u"before");
  std::uint32_t value = 42;
  EXPECT_FALSE(os::registry_read_dword(path, u"Log", value));
  EXPECT_EQ(value, 42u);
}

TEST_F(RegistryTest, a_dword_read_gives_the_stored_dword_and_otherwise_keeps_the_default) {
  raw_set_dword(HKEY_CURRENT_USER, u"Software\\Marn", u"Stored", 7);
  const char16_t text[] = u"9";
  // sizeof includes the terminator, so 4 bytes of REG_SZ are stored. Reading this as a DWORD must
  // keep the default rather than convert "9" to a number.
  raw_set(HKEY_CURRENT_USER, u"Software\\Marn", u"Text", REG_SZ, text, sizeof(text));

  struct Case {
    std::u16string path;
    std::u16string name;
    std::uint32_t expected;
  };
  const std::vector<Case> cases{
      {u"HKEY_CURRENT_USER\\Software\\Marn", u"Stored", 7},
      {u"HKEY_CURRENT_USER\\Software\\Marn", u"stored", 7},  // value names ignore case
      {u"HKEY_CURRENT_USER\\Software\\Marn", u"Missing", 42},
      {u"HKEY_CURRENT_USER\\Software\\Marn", u"Text", 42},
      {u"HKEY_CURRENT_USER\\Software\\Missing\\Key", u"Stored", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    std::uint32_t value = 42;
    // The DWORD read succeeds in every case, even for a missing value, a missing key or a string
    // value. Success here only means the caller's value is usable, not that it was found.
    EXPECT_TRUE(os::registry_read_dword(c.path, c.name, value));
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(RegistryTest, a_string_read_fails_for_a_dword_or_missing_value) {
  raw_set_dword(HKEY_CURRENT_USER, u"Software\\Marn", u"Log", 1);
  // Unlike the DWORD read, the string read fails both for a value of another type and for a
  // missing value, and it leaves the output untouched.
  for (const std::u16string name : {u"Log", u"Missing"}) {
    std::u16string text = u"before";
    EXPECT_FALSE(os::registry_read_string(u"HKEY_CURRENT_USER\\Software\\Marn", name, text));
    EXPECT_EQ(text, u"before");
  }
}

TEST_F(RegistryTest, abc_is_stored_as_8_bytes_with_its_terminator) {
  ASSERT_TRUE(os::registry_write_string(u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", u"Name", u"abc"));
  const auto stored = raw_value(HKEY_CURRENT_USER, u"Software\\Marn\\Bellwick", u"Name");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, REG_SZ);
  // Three characters plus the terminator make 4 UTF-16 code units, which is 8 bytes.
  EXPECT_EQ(stored->data.size(), 8u);
  EXPECT_EQ(as_text(*stored), std::u16string(u"abc", 4));
}

TEST_F(RegistryTest, written_strings_read_back_unchanged) {
  // These cover the empty string, a character outside the Basic Multilingual Plane (stored as a
  // surrogate pair) and a long value of 6000 bytes.
  const std::vector<std::u16string> texts{
      u"",
      u"x",
      u"\\Program Files\\Marn\\Bellwick\\languages\\Deutsch.lng",
      u"Zeit \u6642\u8A08 \U0001F570",
      std::u16string(3000, u'w'),
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(text.size());
    ASSERT_TRUE(os::registry_write_string(u"HKEY_CURRENT_USER\\Software\\Marn", u"Text", text));
    // The read buffer starts non-empty, so the empty case proves the read overwrote it.
    std::u16string read = u"before";
    EXPECT_TRUE(os::registry_read_string(u"HKEY_CURRENT_USER\\Software\\Marn", u"Text", read));
    EXPECT_EQ(read, text);
  }
}

TEST_F(RegistryTest, a_string_read_stops_at_the_stored_bytes_or_the_first_terminator) {
  struct Case {
    std::u16string stored;  // written without an added terminator
    std::u16string expected;
  };
  const std::vector<Case> cases{
      {u"abc", u"abc"},
      {std::u16string(u"ab\0cd", 5), u"ab"},
      {std::u16string(u"abc\0\0\0", 6), u"abc"},
  };
  for (const Case& c : cases) {
    // Twice the character count in bytes means no terminator is stored. For "ab\0cd" the read must
    // stop at the first NUL, giving "ab". For "abc" it must stop at the stored bytes.
    raw_set(HKEY_CURRENT_USER, u"Software\\Marn", u"Raw", REG_SZ, c.stored.data(),
            static_cast<DWORD>(c.stored.size() * 2));
    std::u16string read;
    EXPECT_TRUE(os::registry_read_string(u"HKEY_CURRENT_USER\\Software\\Marn", u"Raw", read));
    EXPECT_EQ(read, c.expected);
  }
}

TEST_F(RegistryTest, a_bare_root_name_reads_and_writes_values_of_the_root_itself) {
  ASSERT_TRUE(os::registry_write_string(u"HKEY_CURRENT_USER", u"AtRoot", u"here"));
  // An empty key path makes RegOpenKeyExW open the root itself, so this finds the value the helper
  // stored directly on the root.
  const auto stored = raw_value(HKEY_CURRENT_USER, u"", u"AtRoot");
  ASSERT_TRUE(stored);
  // 5 code units: "here" and the terminator the helper stored.
  EXPECT_EQ(as_text(*stored), std::u16string(u"here", 5));

  std::u16string text;
  EXPECT_TRUE(os::registry_read_string(u"HKEY_CURRENT_USER", u"AtRoot", text));
  EXPECT_EQ(text, u"here");
}

TEST_F(RegistryTest, the_language_setting_goes_to_the_programs_key) {
  // The setting is then found with the ordinary string read under the current user's program key,
  // as the value named Language.
  ASSERT_TRUE(os::write_language_setting(u"languages\\Deutsch.lng"));
  std::u16string text;
  EXPECT_TRUE(os::registry_read_string(u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", u"Language", text));
  EXPECT_EQ(text, u"languages\\Deutsch.lng");
}

}  // namespace
