// reg: registry values and keys of the device, through the platform registry calls.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "platform/kernel/Utf.h"
#include "tools/device/Tool.h"
#include "win32/registry.h"

namespace device_tool {
namespace {

// Printed for --help; the error messages below repeat its expected argument forms.
constexpr char kUsage[] =
    "usage: bellwick-device reg get KEY NAME\n"
    "       bellwick-device reg set KEY NAME VALUE [--dword]\n"
    "       bellwick-device reg delete KEY [NAME]\n"
    "KEY is a root and a path, such as HKEY_CURRENT_USER\\Software\\Marn; key and value names\n"
    "ignore case. get prints the value (a DWORD in decimal); set stores VALUE as text, or with\n"
    "--dword as a number (decimal, or hex after 0x); delete removes one value, or without NAME\n"
    "the key with everything below it.\n";

// Pairs a root's full name, as typed, with its predefined handle.
struct Root {
  std::string_view name;
  HKEY key;
};

struct KeyPath {
  HKEY root = nullptr;
  std::u16string path;  // below the root; empty for the root itself
};

// Splits at the first backslash, upper-cases the ASCII letters before it and compares them with
// the four full root names, so "hkey_users\A" matches. Text without a backslash names the root
// itself, and an unknown root gives nullopt. Leading and trailing backslashes of the rest are
// stripped, so a trailing backslash after A still gives the path "A".
std::optional<KeyPath> parse_key(const std::string& text) {
  const Root roots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                        {"HKEY_USERS", HKEY_USERS}};
  std::size_t separator = text.find('\\');
  std::string root_name = text.substr(0, separator);
  for (char& c : root_name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Root& root : roots) {
    if (root.name != root_name) continue;
    KeyPath key{root.key, {}};
    if (separator != std::string::npos) key.path = platform::utf8_to_utf16(text.substr(separator + 1));
    // On a path of only backslashes, find_first_not_of returns npos and erase(0, npos) empties the
    // path, which then names the root.
    key.path.erase(0, key.path.find_first_not_of(u'\\'));
    while (!key.path.empty() && key.path.back() == u'\\') key.path.pop_back();
    return key;
  }
  return std::nullopt;
}

// Closes the key when the subcommand ends.
class OpenKey final {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  // Not copyable, so each opened key is closed exactly once.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // out() lends the handle slot to the Reg*KeyEx calls that fill it. The destructor closes
  // whatever they stored, and a slot still null means there is nothing to close.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Turns the registry results these messages meet into words; any other result shows its number.
std::string explain(LONG error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return "not found";
    case ERROR_INVALID_PARAMETER:
      return "a name the registry cannot hold";
    case ERROR_REGISTRY_IO_FAILED:
      return "the registry file cannot be written";
    case ERROR_KEY_DELETED:
      return "the key was deleted meanwhile";
    default:
      return "error " + std::to_string(error);
  }
}

// A 0x or 0X prefix switches to base 16. from_chars must consume all the remaining text and fails
// on out-of-range values, so "0x1F" gives 31, while "4294967296", "-1", "12a" and a bare "0x" give
// nullopt.
std::optional<DWORD> parse_dword(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  DWORD value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A REG_DWORD of exactly 4 bytes prints in decimal; one of any other size falls through to hex.
// REG_SZ is decoded as UTF-16 up to its first NUL. Every other type prints as comma-separated hex
// bytes: REG_BINARY {0x01, 0xab} gives "hex:01,ab", and type 7 gives "hex(7):" followed by the
// bytes.
std::string value_text(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_DWORD && data.size() == 4) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), 4);
    return std::to_string(number);
  }
  if (type == REG_SZ) {
    // size / 2 drops an odd trailing byte.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    return platform::utf16_to_utf8(text.substr(0, text.find(u'\0')));
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, type == REG_BINARY ? "hex:" : "hex(%x):", type);
  std::string text = buffer;
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", data[i]);
    text += buffer;
  }
  return text;
}

// The first query passes no buffer and asks only for type and size; the loop then reads with that
// size. If the value grows in between, ERROR_MORE_DATA brings a new size and the read is retried.
int get(const std::string& key_text, const KeyPath& key, const std::string& name_text) {
  std::u16string name = platform::utf8_to_utf16(name_text);
  OpenKey open;
  LONG result = RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_READ, open.out());
  if (result != ERROR_SUCCESS) return fail(kFailed, "reg get: no key " + key_text + " (" + explain(result) + ")");
  std::vector<BYTE> data;
  DWORD type = 0;
  DWORD size = 0;
  result = RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, nullptr, &size);
  // Any other result ends the loop and is reported below, with not-found getting its own message.
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    data.resize(size);
    result = RegQueryValueExW(open.get(), name.c_str(), nullptr, &type, data.data(), &size);
    if (result == ERROR_SUCCESS) {
      data.resize(size);
      std::cout << value_text(type, data) << "\n";
      return 0;
    }
  }
  if (result == ERROR_FILE_NOT_FOUND) return fail(kFailed, "reg get: no value '" + name_text + "' under " + key_text);
  return fail(kFailed, "reg get: " + explain(result));
}

// The data is built before the key is opened, so invalid --dword input fails without creating a
// key.
int set(const std::string& key_text, const KeyPath& key, const std::string& name_text, const std::string& value,
        bool as_dword) {
  std::vector<BYTE> data;
  DWORD type = REG_SZ;
  if (as_dword) {
    std::optional<DWORD> number = parse_dword(value);
    if (!number)
      return fail(kBadInput, "reg set: --dword needs a whole number from 0 to 4294967295, not '" + value + "'");
    type = REG_DWORD;
    data.resize(4);
    std::memcpy(data.data(), &*number, 4);
  } else {
    std::u16string text = platform::utf8_to_utf16(value);
    // REG_SZ is stored with its terminating NUL, so "ab" becomes 6 bytes.
    data.resize((text.size() + 1) * 2);  // with the terminator
    std::memcpy(data.data(), text.c_str(), data.size());
  }
  std::u16string name = platform::utf8_to_utf16(name_text);
  OpenKey open;
  // Opens the key, creating it when it does not exist yet.
  LONG result =
      RegCreateKeyExW(key.root, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, open.out(), nullptr);
  if (result != ERROR_SUCCESS) return fail(kFailed, "reg set: cannot create " + key_text + ": " + explain(result));
  result = RegSetValueExW(open.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  if (result != ERROR_SUCCESS) return fail(kFailed, "reg set: cannot set '" + name_text + "': " + explain(result));
  return 0;
}

// Without a name the key itself is deleted; the root is refused before any registry call.
int remove(const std::string& key_text, const KeyPath& key, const std::optional<std::string>& name_text) {
  if (!name_text) {
    if (key.path.empty()) return fail(kBadInput, "reg delete: a root key cannot be deleted");
    LONG result = RegDeleteKeyW(key.root, key.path.c_str());
    if (result == ERROR_FILE_NOT_FOUND) return fail(kFailed, "reg delete: no key " + key_text);
    if (result != ERROR_SUCCESS) return fail(kFailed, "reg delete: " + explain(result));
    return 0;
  }
  OpenKey open;
  // Opened with full access because deleting a value writes to the key.
  LONG result = RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_ALL_ACCESS, open.out());
  if (result != ERROR_SUCCESS) return fail(kFailed, "reg delete: no key " + key_text + " (" + explain(result) + ")");
  std::u16string name = platform::utf8_to_utf16(*name_text);
  result = RegDeleteValueW(open.get(), name.c_str());
  if (result == ERROR_FILE_NOT_FOUND)
    return fail(kFailed, "reg delete: no value '" + *name_text + "' under " + key_text);
  if (result != ERROR_SUCCESS) return fail(kFailed, "reg delete: " + explain(result));
  return 0;
}

}  // namespace

// Checks the action, separates options from words, enforces the word counts, parses the key and
// then dispatches.
int reg_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.empty()) return fail(kBadInput, "reg: missing the action get, set or delete (see reg --help)");
  const std::string& action = arguments[0];
  if (action != "get" && action != "set" && action != "delete")
    return fail(kBadInput, "reg: unknown action '" + action + "' (expected get, set or delete)");

  Arguments words;
  bool as_dword = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // --dword is recognised only for set; under get or delete it falls through to the
    // unknown-option error.
    if (arguments[i] == "--dword" && action == "set") {
      as_dword = true;
    } else if (arguments[i].starts_with("--")) {
      return fail(kBadInput, "reg " + action + ": unknown option '" + arguments[i] + "'");
    } else {
      words.push_back(arguments[i]);
    }
  }
  // set takes exactly 3 words, get exactly 2, and delete 1 or 2. For "delete K N X", words[most]
  // is "X", the first word too many.
  const std::size_t least = action == "set" ? 3 : action == "get" ? 2 : 1;
  const std::size_t most = action == "delete" ? 2 : least;
  const char* wanted = action == "set" ? "KEY NAME VALUE" : action == "get" ? "KEY NAME" : "KEY [NAME]";
  if (words.size() < least) return fail(kBadInput, "reg " + action + ": missing arguments (expected " + wanted + ")");
  if (words.size() > most) return fail(kBadInput, "reg " + action + ": unexpected argument '" + words[most] + "'");

  std::optional<KeyPath> key = parse_key(words[0]);
  if (!key)
    return fail(kBadInput, "reg " + action + ": unknown root in '" + words[0] +
                               "' (expected HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS)");
  if (action == "get") return get(words[0], *key, words[1]);
  if (action == "set") return set(words[0], *key, words[1], words[2], as_dword);
  // delete receives a value name only when a second word was given.
  return remove(words[0], *key, words.size() == 2 ? std::optional<std::string>(words[1]) : std::nullopt);
}

}  // namespace device_tool
