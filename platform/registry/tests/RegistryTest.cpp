/*
 * Exercises the Win32-style registry calls end to end on a fresh temporary device per test,
 * checking both their results and the text left in state/registry.txt. Helpers build value bytes
 * the way the calls store them and run a separate writer program as another process. values_at
 * collects every value at given key and name pairs into a map that tests compare whole. The
 * fixture reads and overwrites the file directly. reload() drops this process's cached tree, so
 * the next call is answered from the file and proves the data went through it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostDiskFull.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

using platform::testing::ChildProcess;

// A deleter, so each Key closes its handle when it goes out of scope. HKEY points to HKEY__, so
// unique_ptr can hold it.
struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<HKEY__, KeyCloser>;

// Returns the raw UTF-16 bytes with no terminator: "abc" gives 6 bytes.
std::vector<BYTE> bytes_of(std::u16string_view text) {
  std::vector<BYTE> bytes(text.size() * sizeof(char16_t));
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Text with its terminator, as REG_SZ data is stored.
std::vector<BYTE> sz(std::u16string_view text) { return bytes_of(std::u16string(text) + u'\0'); }

// Returns the number in host byte order, as the store copies it.
std::vector<BYTE> dword_bytes(DWORD value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

ChildProcess start_program(const std::string& name, std::vector<std::string> arguments) {
  // The program's path goes first, so the rest become its arguments.
  arguments.insert(arguments.begin(), platform::testing::test_program(name));
  return ChildProcess(arguments);
}

// The child's exit status; -1 when it did not start or end within five seconds.
int finish_program(ChildProcess& child) {
  int status = 0;
  if (!child.started() || !child.wait_exit(&status)) return -1;
  // A child ended by a signal also gives -1, so only a normal exit code can match a test's 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_program(const std::string& name, const std::vector<std::string>& arguments) {
  ChildProcess child = start_program(name, arguments);
  return finish_program(child);
}

// Defaulted equality lets whole maps of values be compared in one assertion.
struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const StoredValue&) const = default;
};

// The values found at every pairing of the given keys below HKEY_CURRENT_USER ("" for the root)
// and value names, by "key\path|name", read through the open and query calls.
std::map<std::string, StoredValue> values_at(const std::vector<std::u16string>& keys,
                                             const std::vector<std::u16string>& names) {
  std::map<std::string, StoredValue> found;
  for (const std::u16string& path : keys) {
    HKEY key = nullptr;
    // A key that cannot be opened contributes nothing, so a missing key and a key without values
    // look the same.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    for (const std::u16string& name : names) {
      // 600 bytes holds every value these tests store. A larger one would fail the EXPECT below
      // with ERROR_MORE_DATA.
      BYTE data[600];
      DWORD size = sizeof data;
      DWORD type = 0;
      LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size);
      // Absent values are skipped; any other failure is a test failure, so the map holds exactly
      // what can be read.
      if (result == ERROR_FILE_NOT_FOUND) continue;
      EXPECT_EQ(result, ERROR_SUCCESS);
      // Entries are keyed as "key\path|name"; the unnamed value ends in "|".
      found[platform::utf16_to_utf8(path) + "|" + platform::utf16_to_utf8(name)] = {
          type, std::vector<BYTE>(data, data + size)};
    }
    RegCloseKey(key);
  }
  return found;
}

class Registry : public ::testing::Test {
 protected:
  // A failed create is recorded as a test failure but still returns a Key holding null, so the
  // test goes on.
  Key create(HKEY root, std::u16string_view path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    std::u16string text(path);
    LONG result = RegCreateKeyExW(root, text.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition);
    EXPECT_EQ(result, ERROR_SUCCESS) << platform::utf16_to_utf8(path);
    return Key(key);
  }
  Key create(std::u16string_view path, DWORD* disposition = nullptr) {
    return create(HKEY_CURRENT_USER, path, disposition);
  }

  static LONG set(HKEY key, std::u16string_view name, DWORD type, const std::vector<BYTE>& data) {
    std::u16string text(name);
    return RegSetValueExW(key, text.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  }
  static void set_dword(HKEY key, std::u16string_view name, DWORD value) {
    ASSERT_EQ(set(key, name, REG_DWORD, dword_bytes(value)), ERROR_SUCCESS);
  }
  // Returns nullopt on any failure, missing value included, so tests can check absence with the
  // same call.
  static std::optional<DWORD> dword(HKEY key, std::u16string_view name) {
    std::u16string text(name);
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, text.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
      return std::nullopt;
    EXPECT_EQ(type, REG_DWORD);
    return value;
  }

  std::string file_text() const {
    std::ifstream in(device.state() / "registry.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_file(const std::string& text) const {
    // Truncates first, so a shorter text never keeps the tail of an older file.
    std::ofstream out(device.state() / "registry.txt", std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Drops what this process has cached, so the next call reads the file as a new process would.
  void reload() const { platform::device::set_root(device.root()); }

  // Each test gets its own device, so no test sees another's registry.
  platform::testing::TempDevice device;
};

TEST_F(Registry, query_follows_the_win32_size_contract) {
  Key marn = create(u"Software\\Marn");
  ASSERT_EQ(set(marn.get(), u"Language", REG_SZ, sz(u"abc")), ERROR_SUCCESS);
  set_dword(marn.get(), u"Log", 1);
  ASSERT_EQ(set(marn.get(), u"Empty", REG_BINARY, {}), ERROR_SUCCESS);

  // kUntouched marks type and size the call must leave alone. 0xEEEE is neither a valid type nor a
  // size in use here.
  constexpr DWORD kUntouched = 0xEEEE;
  struct Case {
    const char* label;
    const char16_t* name;
    bool buffer;
    DWORD buffer_size;
    LONG result;
    DWORD type;
    DWORD size;
  };
  // "abc" plus terminator is 8 bytes. A short buffer gets ERROR_MORE_DATA with the full size and
  // no data. An empty value fits even a 0-byte buffer. A missing value leaves type and size as
  // they were.
  const Case cases[] = {
      {"string, size only", u"Language", false, 0, ERROR_SUCCESS, REG_SZ, 8},
      {"string, 1-byte probe", u"Language", true, 1, ERROR_MORE_DATA, REG_SZ, 8},
      {"string, one byte short", u"Language", true, 7, ERROR_MORE_DATA, REG_SZ, 8},
      {"string, exact", u"Language", true, 8, ERROR_SUCCESS, REG_SZ, 8},
      {"string, roomy", u"Language", true, 64, ERROR_SUCCESS, REG_SZ, 8},
      {"dword, 1-byte probe", u"Log", true, 1, ERROR_MORE_DATA, REG_DWORD, 4},
      {"dword, exact", u"Log", true, 4, ERROR_SUCCESS, REG_DWORD, 4},
      {"empty value, 1-byte probe", u"Empty", true, 1, ERROR_SUCCESS, REG_BINARY, 0},
      {"empty value, no room", u"Empty", true, 0, ERROR_SUCCESS, REG_BINARY, 0},
      {"missing, size only", u"Nope", false, 0, ERROR_FILE_NOT_FOUND, kUntouched, kUntouched},
      {"missing, with buffer", u"Nope", true, 8, ERROR_FILE_NOT_FOUND, kUntouched, 8},
  };
  const std::map<std::u16string, std::vector<BYTE>> stored = {
      {u"Language", sz(u"abc")}, {u"Log", dword_bytes(1)}, {u"Empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Filling with 0xAB catches any byte written past the data or on a failed call.
    std::vector<BYTE> buffer(64, 0xAB);
    DWORD type = kUntouched;
    DWORD size = c.buffer ? c.buffer_size : kUntouched;
    LONG result = RegQueryValueExW(marn.get(), c.name, nullptr, &type, c.buffer ? buffer.data() : nullptr, &size);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    std::vector<BYTE> expected(64, 0xAB);  // untouched unless the data was delivered
    if (c.buffer && result == ERROR_SUCCESS) {
      const std::vector<BYTE>& data = stored.at(c.name);
      std::copy(data.begin(), data.end(), expected.begin());
    }
    EXPECT_EQ(buffer, expected);
  }

  BYTE data[8];
  // A data buffer without a size is refused, while a query with neither only checks that the value
  // exists.
  EXPECT_EQ(RegQueryValueExW(marn.get(), u"Log", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(marn.get(), u"Log", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(Registry, abc_is_stored_as_eight_bytes_in_a_readable_file) {
  Key bellwick = create(u"Software\\Marn\\Bellwick");
  ASSERT_EQ(set(bellwick.get(), u"Language", REG_SZ, sz(u"abc")), ERROR_SUCCESS);
  set_dword(bellwick.get(), u"Log", 1);

  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(bellwick.get(), u"Language", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  std::string text = file_text();
  // The unnamed spelling "abc" shows text is quoted; the 8-byte size shows the terminator was
  // kept.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Marn\\Bellwick]\n\"Language\"=\"abc\"\n\"Log\"=dword:00000001\n"),
            std::string::npos)
      << text;
}

TEST_F(Registry, names_ignore_case_and_keep_the_case_they_were_created_with) {
  Key created = create(u"Software\\Marn\\Будильник");
  DWORD disposition = 0;
  // Both Cyrillic and Latin parts differ only in case, so this opens the key created above.
  Key again = create(u"SOFTWARE\\marn\\БУДИЛЬНИК", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  set_dword(created.get(), u"Log", 1);
  EXPECT_EQ(dword(again.get(), u"LOG"), 1u);
  set_dword(again.get(), u"lOg", 2);  // the same value, keeping its first name
  EXPECT_EQ(dword(created.get(), u"log"), 2u);

  // One key and one value, each stored under the name it was first given.
  std::string text = file_text();
  EXPECT_NE(text.find("\n[HKEY_CURRENT_USER\\Software\\Marn\\Будильник]\n\"Log\"=dword:00000002\n"), std::string::npos)
      << text;
  // Neither later spelling reaches the file; the first ones are kept.
  EXPECT_EQ(text.find("БУДИЛЬНИК"), std::string::npos) << text;
  EXPECT_EQ(text.find("lOg"), std::string::npos) << text;
}

// The registry and the file system fold names alike: a capital with two small forms (dotted
// capital I lowers to i) meets its small letter in both.
TEST_F(Registry, names_fold_as_the_file_system_folds_them) {
  Key created = create(u"Software\\İnfo");
  set_dword(created.get(), u"İndex", 7);
  Key again = create(u"software\\info");
  EXPECT_EQ(dword(again.get(), u"index"), 7u);

  // The file system gets the same pair of names, so its folding and the registry's agree.
  HANDLE file = CreateFileW(u"\\İnfo.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_NE(GetFileAttributesW(u"\\info.TXT"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Registry, create_makes_the_missing_keys_and_reports_the_disposition) {
  DWORD disposition = 0;
  // Four missing parent keys are created by one call, and the disposition reports the deepest as
  // new.
  Key deep = create(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\MarnBellwick", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Key middle = create(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // A path relative to an open key adds below it, and the key is then found by its full path from
  // the root.
  Key relative = create(middle.get(), u"Items\\Other", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Other", 0, 0, &opened),
            ERROR_SUCCESS);
  RegCloseKey(opened);
  // The roots are separate trees.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft", 0, 0, &opened), ERROR_FILE_NOT_FOUND);
  // A failed open sets the result to null.
  EXPECT_EQ(opened, nullptr);
}

TEST_F(Registry, opening_an_existing_key_does_not_rewrite_the_file) {
  Key marn = create(u"Software\\Marn");
  set_dword(marn.get(), u"Log", 1);
  // The file's inode before any further call.
  struct stat before {};
  ASSERT_EQ(stat((device.state() / "registry.txt").c_str(), &before), 0);

  DWORD disposition = 0;
  Key again = create(u"Software\\Marn", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  HKEY opened = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, 0, &opened), ERROR_SUCCESS);
  RegCloseKey(opened);

  // Every write replaces the file, so an untouched file keeps its inode.
  struct stat after {};
  ASSERT_EQ(stat((device.state() / "registry.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  set_dword(marn.get(), u"Log", 0);
  ASSERT_EQ(stat((device.state() / "registry.txt").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

// Handles for the four roots are 0x80000000 to 0x80000003. Fifty real handles must stay outside
// that range, and any handle must be refused once closed.
TEST_F(Registry, handles_are_checked_and_never_look_like_a_root) {
  std::vector<Key> keys;
  for (int i = 0; i < 50; ++i) {
    keys.push_back(create(u"Software\\Marn"));
    auto value = reinterpret_cast<std::uintptr_t>(keys.back().get());
    EXPECT_TRUE(value < 0x80000000u || value > 0x80000003u);
  }
  HKEY stale = keys.back().release();
  EXPECT_EQ(RegCloseKey(stale), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(stale), ERROR_INVALID_HANDLE);
  DWORD value = 1;
  EXPECT_EQ(RegSetValueExW(stale, u"Log", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(stale, u"Log", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyExW(stale, u"x", 0, 0, &result), ERROR_INVALID_HANDLE);
  // 0x80000005 is in the predefined range but is none of the four roots, so it is refused.
  auto config = reinterpret_cast<HKEY>(std::uintptr_t{0x80000005});
  EXPECT_EQ(RegCreateKeyExW(config, u"x", 0, nullptr, 0, 0, nullptr, &result, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // a predefined root is never closed
  // A null result pointer is refused before anything is created.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"x", 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, delete_key_removes_everything_below_it) {
  Key item = create(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\MarnBellwick");
  set_dword(item.get(), u"Enabled", 1);
  Key deeper = create(item.get(), u"Options\\More");
  set_dword(deeper.get(), u"Flag", 1);
  Key sibling = create(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Other");

  // Deletion folds the path like every other call.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"software\\microsoft\\today\\items\\MARNBELLWICK"), ERROR_SUCCESS);
  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\MarnBellwick\\Options\\More", 0, 0,
                          &opened),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\MarnBellwick"),
            ERROR_FILE_NOT_FOUND);
  // The file is read again from disk, so the deletion must have been stored.
  reload();  // and it is gone from the file, not only from this process
  EXPECT_EQ(file_text().find("MarnBellwick"), std::string::npos);
  for (const char16_t* gone : {u"Software\\Microsoft\\Today\\Items\\MarnBellwick",
                               u"Software\\Microsoft\\Today\\Items\\MarnBellwick\\Options\\More"}) {
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, gone, 0, 0, &opened), ERROR_FILE_NOT_FOUND);
  }
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Other", 0, 0, &opened),
            ERROR_SUCCESS);
  RegCloseKey(opened);

  // Keys still open on the deleted branch refuse further use.
  EXPECT_EQ(RegQueryValueExW(item.get(), u"Enabled", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(deeper.get(), u"Flag", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
  HKEY result = nullptr;
  EXPECT_EQ(RegCreateKeyExW(item.get(), u"Again", 0, nullptr, 0, 0, nullptr, &result, nullptr), ERROR_KEY_DELETED);

  // An empty subkey under a root would delete the root itself, which is denied.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);  // a root stays
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  // An empty subkey under an ordinary key deletes that key.
  EXPECT_EQ(RegDeleteKeyW(sibling.get(), u""), ERROR_SUCCESS);  // the open key itself
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Other", 0, 0, &opened),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, delete_value_removes_only_that_value) {
  Key marn = create(u"Software\\Marn");
  set_dword(marn.get(), u"Log", 1);
  set_dword(marn.get(), u"Flicker", 1);
  // The deletion folds the name, and a second delete finds nothing.
  EXPECT_EQ(RegDeleteValueW(marn.get(), u"LOG"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(marn.get(), u"Log"), ERROR_FILE_NOT_FOUND);
  // After the reload, the remaining value must still be there and the deleted one gone, as read
  // from the file.
  reload();
  EXPECT_EQ(dword(marn.get(), u"Log"), std::nullopt);
  EXPECT_EQ(dword(marn.get(), u"Flicker"), 1u);
}

TEST_F(Registry, keys_and_values_keep_their_creation_order_through_the_file) {
  Key marn = create(u"Software\\Marn");
  // Children are created out of alphabetical order to show the file keeps creation order.
  for (const char16_t* name : {u"Zeta", u"Alpha", u"Mid"}) create(marn.get(), name);
  ASSERT_EQ(set(marn.get(), u"Second", REG_SZ, sz(u"two")), ERROR_SUCCESS);
  // The empty name is the unnamed value, written as @ after "Second" because it was created later.
  ASSERT_EQ(set(marn.get(), u"", REG_SZ, sz(u"unnamed")), ERROR_SUCCESS);
  reload();  // the next write stores what was read back from the file
  set_dword(marn.get(), u"Third", 3);

  std::string text = file_text();
  EXPECT_NE(text.find("\n[HKEY_CURRENT_USER\\Software\\Marn]\n"
                      "\"Second\"=\"two\"\n"
                      "@=\"unnamed\"\n"
                      "\"Third\"=dword:00000003\n"
                      "\n[HKEY_CURRENT_USER\\Software\\Marn\\Zeta]\n"
                      "\n[HKEY_CURRENT_USER\\Software\\Marn\\Alpha]\n"
                      "\n[HKEY_CURRENT_USER\\Software\\Marn\\Mid]\n"),
            std::string::npos)
      << text;
}

TEST_F(Registry, every_value_reads_back_byte_for_byte_from_the_file) {
  struct Case {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Three bytes, not whole UTF-16 units.
  std::vector<BYTE> odd = {'a', 0, 'b'};
  // Several cases cannot be quoted: a lone surrogate, no terminator, an inner terminator, an odd
  // size, no bytes and a 2-byte dword. These go to hex form, and every one must read back exactly
  // after a reload.
  const std::vector<Case> cases = {
      {u"Language", REG_SZ, sz(u"Languages\\English.xml")},
      {u"Empty text", REG_SZ, sz(u"")},
      {u"Escapes", REG_SZ, sz(u"a \"quoted\" \\ path\r\nnext line\\n")},
      {u"Wide", REG_SZ, sz(u"\u00dcn\u00efc\u00f8d\u00e9 \u20ac \U0001F600 \u0416")},
      {u"Lone surrogate", REG_SZ, sz(u"x\xD800y")},
      {u"No terminator", REG_SZ, bytes_of(u"abc")},
      {u"Inner terminator", REG_SZ, sz(std::u16string(u"a\0b", 3))},
      {u"Odd size", REG_SZ, odd},
      {u"No bytes", REG_SZ, {}},
      {u"Log", REG_DWORD, dword_bytes(0xDEADBEEF)},
      {u"Short dword", REG_DWORD, {1, 2}},
      {u"Binary", REG_BINARY, {0, 1, 0x7F, 0xFF}},
      {u"Empty binary", REG_BINARY, {}},
      {u"Other type", 0x12345678, {9, 8, 7}},
      {u"", REG_SZ, sz(u"the unnamed value")},
      {u"Name \"with\" \\ and\nline end", REG_DWORD, dword_bytes(7)},
      {u"[brackets]=@", REG_SZ, sz(u"=")},
  };
  // The key name holds a leading space, brackets and quotes, none of which a key name refuses.
  Key odd_key = create(u"Software\\ spaced ]key[ \"x\"\\\u0416");
  for (const Case& c : cases) ASSERT_EQ(set(odd_key.get(), c.name, c.type, c.data), ERROR_SUCCESS);
  reload();

  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.name));
    // 128 bytes fits the largest case, the "Wide" text.
    BYTE data[128];
    DWORD data_length = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(odd_key.get(), c.name.c_str(), nullptr, &type, data, &data_length), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<BYTE>(data, data + data_length), c.data);
  }
  std::string text = file_text();
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\ spaced ]key[ \"x\"\\\u0416]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"Language\"=\"Languages\\\\English.xml\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"Log\"=dword:deadbeef\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n@=\"the unnamed value\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"Name \\\"with\\\" \\\\ and\\nline end\"=dword:00000007\n"), std::string::npos) << text;
}

TEST_F(Registry, key_names_the_file_cannot_hold_are_refused) {
  std::u16string deepest;
  // The trailing separator is ignored, so this is 512 levels; adding "k" makes 513.
  for (std::size_t i = 0; i < 512; ++i) deepest += u"k\\";
  struct Case {
    const char* label;
    std::u16string path;
    LONG result;
  };
  const Case cases[] = {
      {"line end", u"Software\\Bad\nName", ERROR_INVALID_PARAMETER},
      {"control character", u"Software\\Bad\x01", ERROR_INVALID_PARAMETER},
      {"lone surrogate", u"Software\\\xDC00", ERROR_INVALID_PARAMETER},
      {"513 levels", deepest + u"k", ERROR_INVALID_PARAMETER},
      {"512 levels", deepest, ERROR_SUCCESS},
      {"doubled and outer separators", u"\\Software\\\\Marn\\", ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr), c.result);
    if (key) RegCloseKey(key);
  }
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, 0, &key), ERROR_SUCCESS);
  DWORD one = 1;
  // A lone surrogate is refused in value names too, since the file could not hold it.
  EXPECT_EQ(RegSetValueExW(key, u"\xD800", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

// The file mixes forms that serialize never writes. It has a byte order mark, CRLF line ends, a
// lower-case root, spaces around =, upper-case hex digits, hex(7), # comments and a last line
// without its line end. That last line is still trusted because its closing quote shows it is
// whole.
TEST_F(Registry, a_hand_written_file_is_read) {
  write_file(
      "\xEF\xBB\xBF; written by hand\r\n"
      "\r\n"
      "  [hkey_current_user\\Software\\Marn]  \r\n"
      "\"Log\" = dword:0000002A\r\n"
      "@=\"default\"\r\n"
      "\"Blob\"=hex:0a,FF\r\n"
      "\"Multi\"=hex(7):61,00,00,00\r\n"
      "# another comment\n"
      "\"Language\"=\"Languages\\\\Fran\xC3\xA7"
      "ais.xml\"");  // a last line without its line end
  // The empty and "Software" keys are searched too, to show nothing was read into them.
  EXPECT_EQ(values_at({u"", u"Software", u"Software\\Marn"}, {u"Log", u"", u"Blob", u"Multi", u"Language"}),
            (std::map<std::string, StoredValue>{
                {"Software\\Marn|Log", {REG_DWORD, dword_bytes(42)}},
                {"Software\\Marn|", {REG_SZ, sz(u"default")}},
                {"Software\\Marn|Blob", {REG_BINARY, {0x0A, 0xFF}}},
                {"Software\\Marn|Multi", {7, {0x61, 0, 0, 0}}},
                {"Software\\Marn|Language", {REG_SZ, sz(u"Languages\\Fran\u00e7ais.xml")}},
            }));
}

TEST_F(Registry, corrupt_lines_are_skipped_and_the_rest_is_kept) {
  // sizeof minus one keeps the embedded NUL and drops only the terminator.
  const char junk[] = "\0\xFF\xFE\x01 binary junk\n";
  std::string too_deep = "[HKEY_CURRENT_USER";
  // 100000 levels is far over the depth limit, so the whole section is refused.
  for (int i = 0; i < 100000; ++i) too_deep += "\\a";
  // Each bad line fails on a different check: digit count, an unclosed quote, an unknown escape,
  // trailing text, a missing =, a malformed hex list, an unknown prefix or an empty name. An
  // unknown root, an unclosed bracket or too deep a path drops its "Lost" value. The second Marn
  // section adds to the first, while the cut hex line is dropped.
  write_file(
      "\"Orphan\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Marn]\n"
      "\"Log\"=dword:00000001\n"
      "\"Short\"=dword:0001\n"
      "\"Long\"=dword:000000001\n"
      "\"NotHex\"=dword:0000000g\n"
      "\"Unclosed\"=\"abc\n"
      "\"BadEscape\"=\"a\\qb\"\n"
      "\"Trailing\"=\"abc\" junk\n"
      "\"NoEquals\" \"x\"\n"
      "\"Bin\"=hex:01,2\n"
      "\"Bin2\"=hex:01,,02\n"
      "\"Bin3\"=hex(zz):01\n"
      "\"Bin4\"=hex(123456789):01\n"
      "\"Bin5\"=hex(3)01\n"
      "\"Word\"=word:00000001\n"
      "=dword:00000001\n"
      "garbage without quotes\n" +
      std::string(junk, sizeof junk - 1) +
      "\"Language\"=\"English\"\n"
      "[HKEY_NOWHERE\\Software]\n"
      "\"Lost\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Unclosed\n"
      "\"Lost\"=dword:00000002\n" +
      too_deep + "]\n" +
      "\"Lost\"=dword:00000003\n"
      "[HKEY_CURRENT_USER\\Software\\Marn]\n"
      "\"Flicker\"=dword:00000002\n"
      "\"Cut\"=hex:01,02");  // cut off in the middle of a write
  // Every key and value name the file mentions, read or not.
  const std::vector<std::u16string> keys = {u"", u"Software", u"Software\\Marn"};
  std::vector<std::u16string> names = {
      u"Orphan", u"Log",  u"Short", u"Long", u"NotHex", u"Unclosed", u"BadEscape", u"Trailing", u"NoEquals", u"Bin",
      u"Bin2",   u"Bin3", u"Bin4",  u"Bin5", u"Word",   u"",         u"Language",  u"Lost",     u"Flicker",  u"Cut"};
  const std::map<std::string, StoredValue> good = {
      {"Software\\Marn|Log", {REG_DWORD, dword_bytes(1)}},
      {"Software\\Marn|Language", {REG_SZ, sz(u"English")}},
      {"Software\\Marn|Flicker", {REG_DWORD, dword_bytes(2)}},
  };
  EXPECT_EQ(values_at(keys, names), good);
  for (const char16_t* skipped : {u"Software\\Unclosed", u"Software\\a"}) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, skipped, 0, 0, &key), ERROR_FILE_NOT_FOUND)
        << platform::utf16_to_utf8(skipped);
  }

  // A write rewrites the file with what could be read, plus the new value.
  Key marn = create(u"Software\\Marn");
  // The write re-reads the file first, so only the values it could read, plus the new one, are
  // stored.
  set_dword(marn.get(), u"New", 3);
  reload();
  std::map<std::string, StoredValue> expected = good;
  expected["Software\\Marn|New"] = {REG_DWORD, dword_bytes(3)};
  names.push_back(u"New");
  EXPECT_EQ(values_at(keys, names), expected);
}

TEST_F(Registry, a_file_cut_off_anywhere_never_gives_a_wrong_value) {
  Key marn = create(u"Software\\Marn");
  set_dword(marn.get(), u"Log", 0x10000001);
  ASSERT_EQ(set(marn.get(), u"Language", REG_SZ, sz(u"Languages\\English.xml")), ERROR_SUCCESS);
  ASSERT_EQ(set(marn.get(), u"Blob", REG_BINARY, {1, 2, 3, 4}), ERROR_SUCCESS);
  // The key name's ']' means its section line has a prefix that ends in ']' and names the shorter
  // key Marn.
  Key tricky = create(u"Software\\Marn]\\x");  // its key lines have shorter valid-looking prefixes
  set_dword(tricky.get(), u"Log", 5);
  // Data without a terminator is written as hex(1), the form a cut can shorten.
  ASSERT_EQ(set(tricky.get(), u"Unnamed", REG_SZ, bytes_of(u"no terminator")), ERROR_SUCCESS);
  // Each value looked for under every key, so one that lands in the wrong key is seen too.
  const std::vector<std::u16string> keys = {u"", u"Software", u"Software\\Marn", u"Software\\Marn]\\x"};
  const std::vector<std::u16string> names = {u"Log", u"Language", u"Blob", u"Unnamed"};
  const std::map<std::string, StoredValue> full = values_at(keys, names);
  // Three values under Marn and two under the bracketed key.
  ASSERT_EQ(full.size(), 5u);
  const std::string text = file_text();

  // Every prefix of the file, from empty to whole, is tried. A value may be missing after a cut,
  // but any value found must equal the full version under the same key and name.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    write_file(text.substr(0, cut));
    reload();
    for (const auto& [place, value] : values_at(keys, names)) {
      auto original = full.find(place);
      ASSERT_NE(original, full.end()) << "cut at " << cut << ": " << place;
      ASSERT_EQ(original->second, value) << "cut at " << cut << ": " << place;
    }
  }
  // The last loop pass wrote the whole text, so every value is back.
  EXPECT_EQ(values_at(keys, names), full);
}

TEST_F(Registry, a_failed_write_is_reported_and_not_pretended) {
  Key marn = create(u"Software\\Marn");
  set_dword(marn.get(), u"Log", 1);
  DWORD two = 2;
  {
    // A full disk makes every write fail, even for root.
    const platform::testing::HostDiskFull full;
    EXPECT_EQ(RegSetValueExW(marn.get(), u"Log", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4),
              ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(RegSetValueExW(marn.get(), u"Flicker", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4),
              ERROR_REGISTRY_IO_FAILED);
  }
  // The failed writes left neither the changed Log nor the new Flicker, in this process or the
  // file.
  EXPECT_EQ(dword(marn.get(), u"Log"), 1u);
  EXPECT_EQ(dword(marn.get(), u"Flicker"), std::nullopt);

  // Once the disk has room, writes succeed again.
  set_dword(marn.get(), u"Log", 2);
  EXPECT_EQ(dword(marn.get(), u"Log"), 2u);
}

TEST_F(Registry, each_device_has_its_own_registry) {
  Key marn = create(u"Software\\Marn");
  set_dword(marn.get(), u"Log", 1);
  {
    // Creating a second device switches the process to it. Its registry must start empty, and
    // leaving the block brings the first one back.
    platform::testing::TempDevice other;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, 0, &key), ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(dword(marn.get(), u"Log"), 1u);
}

TEST_F(Registry, a_value_written_by_another_process_is_seen_at_the_next_read) {
  Key marn = create(u"Software\\Marn");
  set_dword(marn.get(), u"Log", 0);
  // Each toggle leaves a file of the same size, often within the same file-time tick.
  for (DWORD round = 1; round <= 10; ++round) {
    // Alternates 1, 0, 1, and so on, so each round changes the stored value.
    DWORD expected = round % 2;
    ASSERT_EQ(run_program("reg_writer", {"Software\\Marn", "Log", std::to_string(expected)}), 0);
    EXPECT_EQ(dword(marn.get(), u"Log"), expected) << "round " << round;
  }
}

TEST_F(Registry, two_processes_writing_different_values_keep_both) {
  Key marn = create(u"Software\\Marn");
  // Each writer is expected to set its letter plus 0 to 39 to its base plus the index, while this
  // process writes its own 40 values at the same time.
  ChildProcess first = start_program("reg_writer", {"Software\\Marn", "A", "1000", "40"});
  ChildProcess second = start_program("reg_writer", {"Software\\Marn", "B", "2000", "40"});
  for (DWORD i = 0; i < 40; ++i) set_dword(marn.get(), u"C" + platform::utf8_to_utf16(std::to_string(i)), 3000 + i);
  EXPECT_EQ(finish_program(first), 0);
  EXPECT_EQ(finish_program(second), 0);

  // All 120 values must survive; a write that skipped the re-read under the device lock would drop
  // another's values.
  for (DWORD i = 0; i < 40; ++i) {
    std::u16string number = platform::utf8_to_utf16(std::to_string(i));
    EXPECT_EQ(dword(marn.get(), u"A" + number), 1000 + i);
    EXPECT_EQ(dword(marn.get(), u"B" + number), 2000 + i);
    EXPECT_EQ(dword(marn.get(), u"C" + number), 3000 + i);
  }
}

TEST_F(Registry, threads_writing_different_values_keep_all) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread opens its own handle and checks each value right after writing it.
    threads.emplace_back([this, t] {
      Key key = create(u"Software\\Marn");
      for (DWORD i = 0; i < 25; ++i) {
        std::u16string name = platform::utf8_to_utf16("T" + std::to_string(t) + "_" + std::to_string(i));
        set_dword(key.get(), name, i);
        EXPECT_EQ(dword(key.get(), name), i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A reload proves all 100 values reached the file, not only this process's tree.
  reload();
  Key marn = create(u"Software\\Marn");
  for (int t = 0; t < 4; ++t) {
    for (DWORD i = 0; i < 25; ++i) {
      EXPECT_EQ(dword(marn.get(), platform::utf8_to_utf16("T" + std::to_string(t) + "_" + std::to_string(i))), i);
    }
  }
}

}  // namespace
