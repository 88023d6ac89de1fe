#include "base/Registry.h"

#include <algorithm>
#include <array>
#include <vector>

namespace os {
namespace {

struct RootName {
  std::u16string_view name;
  HKEY key;
};

// Tested in this order; no name is a prefix of another.
const std::array<RootName, 4>& root_names() {
  static const std::array<RootName, 4> names{{
      {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {u"HKEY_USERS", HKEY_USERS},
      {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
  }};
  return names;
}

// An open key that is closed when the guard leaves scope.
class OpenKey final {
 public:
  // Opens the key of a place, creating it when missing (also for reading).
  OpenKey(std::u16string_view path, REGSAM access) {
    HKEY root = nullptr;
    const std::u16string key_path = registry_split(path, root);
    if (!root) return;
    HKEY opened = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, 0, access, nullptr, &opened, &disposition) == ERROR_SUCCESS)
      key_ = opened;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The type and size of a value, asked with a one-byte buffer as the device's callers do.
struct Probe {
  LONG result;
  DWORD type;
  DWORD size;
};

Probe probe_value(HKEY key, const std::u16string& name) {
  BYTE byte = 0;
  Probe probe{0, REG_NONE, 1};
  probe.result = RegQueryValueExW(key, name.c_str(), nullptr, &probe.type, &byte, &probe.size);
  return probe;
}

}  // namespace

std::u16string registry_split(std::u16string_view path, HKEY& root) {
  for (const RootName& candidate : root_names()) {
    if (!path.starts_with(candidate.name)) continue;
    root = candidate.key;
    // The separator after the root name is skipped; a bare root name has none.
    if (path.size() <= candidate.name.size()) return {};
    return std::u16string(path.substr(candidate.name.size() + 1));
  }
  root = nullptr;
  return {};
}

bool registry_write_string(std::u16string_view path, std::u16string_view name, std::u16string_view text) {
  OpenKey key(path, KEY_ALL_ACCESS);
  if (!key.get()) return false;
  const std::u16string value_name(name);
  const std::u16string data(text);
  const DWORD size = static_cast<DWORD>((data.size() + 1) * sizeof(char16_t));
  return RegSetValueExW(key.get(), value_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), size) ==
         ERROR_SUCCESS;
}

bool registry_read_string(std::u16string_view path, std::u16string_view name, std::u16string& text) {
  OpenKey key(path, KEY_READ);
  if (!key.get()) return false;
  const std::u16string value_name(name);
  const Probe probe = probe_value(key.get(), value_name);
  if (probe.result == ERROR_SUCCESS) {
    text.clear();
    return true;
  }
  if (probe.result != static_cast<LONG>(ERROR_MORE_DATA) || probe.type != REG_SZ) return false;

  // A zeroed buffer one character longer than the data, read no further than the byte
  // count the second query reports: a value stored without its terminator still ends.
  std::vector<char16_t> buffer(probe.size / sizeof(char16_t) + 1, u'\0');
  DWORD type = REG_NONE;
  DWORD size = probe.size;
  if (RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  const std::u16string_view stored(buffer.data(), std::min<std::size_t>(size / sizeof(char16_t), buffer.size()));
  text.assign(stored.substr(0, stored.find(u'\0')));
  return true;
}

bool registry_read_dword(std::u16string_view path, std::u16string_view name, std::uint32_t& value) {
  OpenKey key(path, KEY_READ);
  if (!key.get()) return false;
  const std::u16string value_name(name);
  const Probe probe = probe_value(key.get(), value_name);
  if (probe.result != static_cast<LONG>(ERROR_MORE_DATA) || probe.type != REG_DWORD) return true;
  DWORD stored = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof(stored);
  if (RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(stored))
    value = stored;
  return true;
}

bool write_language_setting(std::u16string_view language_path) {
  return registry_write_string(u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", u"Language", language_path);
}

}  // namespace os
