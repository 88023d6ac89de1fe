// Serves: RegCreateKeyExW, RegOpenKeyExW, RegCloseKey, RegSetValueExW, RegQueryValueExW,
// RegDeleteValueW, RegDeleteKeyW (recursive, as on the device).
// Any value type is stored as its bytes; REG_SZ and REG_DWORD are written readably.
// Deliberately not supported: access rights (the device ignores them too), key classes,
// security attributes, volatile keys, last-write times, change notification, and roots
// other than the four predefined ones.
#include "win32/registry.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/RegistryStore.h"

namespace {

using platform::registry::fold;
using platform::registry::RegistryKey;
using platform::registry::RegistryStore;
using platform::registry::RegistryTree;
using platform::registry::RegistryValue;

// The predefined roots are the handle values kFirstRoot to kFirstRoot + 3; an OpenKey's root is
// the offset from kFirstRoot, so 0x80000002 gives root 2.
constexpr std::uintptr_t kFirstRoot = 0x80000000;
constexpr std::uintptr_t kRootCount = 4;

// An open key is its place in the tree (root and folded names), so it reaches the key
// another process stored there as well.
struct OpenKey {
  // The root's index, 0 to 3, and the folded names below it; an empty path is the root itself.
  int root = 0;
  std::vector<std::u16string> path;
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, OpenKey> keys;
  // Handles start at 0x1000 and only grow, by 4 each, so a closed handle's value is not given out
  // again.
  std::uintptr_t next = 0x1000;
};

HandleTable& handles() {
  static HandleTable* table = new HandleTable;  // never destroyed: keys may be closed at exit
  return *table;
}

// A root needs no table entry and always resolves; other handles are copied out under the lock, so
// the caller holds no lock while it reaches the store. A closed or unknown handle gives nullopt.
std::optional<OpenKey> lookup(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  if (value >= kFirstRoot && value < kFirstRoot + kRootCount) return OpenKey{static_cast<int>(value - kFirstRoot), {}};
  HandleTable& table = handles();
  std::lock_guard lock(table.mutex);
  auto found = table.keys.find(value);
  if (found == table.keys.end()) return std::nullopt;
  return found->second;
}

HKEY add_handle(OpenKey key) {
  HandleTable& table = handles();
  std::lock_guard lock(table.mutex);
  // Handles step by 4 and jump over the predefined roots, so an open key never reads as one.
  if (table.next >= kFirstRoot && table.next < kFirstRoot + 0x100) table.next = kFirstRoot + 0x100;
  std::uintptr_t value = table.next;
  table.next += 4;
  table.keys.emplace(value, std::move(key));
  return reinterpret_cast<HKEY>(value);
}

// A null name reads as empty, which split turns into no names, so a null subKey means the base key
// itself.
std::u16string_view text_of(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// "a\b\c" -> its names; empty parts (doubled or outer separators) are skipped.
std::vector<std::u16string> split(std::u16string_view path) {
  std::vector<std::u16string> names;
  std::size_t start = 0;
  // The <= takes the part after the last separator: "a\b\" (size 4) gives "a", then "b", then an
  // empty part at 4 that is skipped.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The base is copied and each name folded, so paths compare by their folded form.
OpenKey below(const OpenKey& base, const std::vector<std::u16string>& names) {
  OpenKey target = base;
  for (const std::u16string& name : names) target.path.push_back(fold(name));
  return target;
}

LONG status(DWORD error) { return static_cast<LONG>(error); }

}  // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, HKEY* result,
                     LPDWORD disposition) {
  if (!result) return status(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::optional<OpenKey> base = lookup(key);
  if (!base) return status(ERROR_INVALID_HANDLE);
  std::vector<std::u16string> names = split(text_of(subKey));
  for (const std::u16string& name : names)
    if (!platform::registry::valid_key_name(name)) return status(ERROR_INVALID_PARAMETER);
  // kMaxDepth bounds the names below the root: a base three deep plus two new names needs a limit
  // of at least five.
  if (base->path.size() + names.size() > platform::registry::kMaxDepth) return status(ERROR_INVALID_PARAMETER);
  OpenKey target = below(*base, names);

  // Opening a key that exists only reads, so the frequent open-to-read never rewrites the file.
  RegistryStore& store = RegistryStore::instance();
  // The check and the creation are two separate store calls; modify walks the path again and
  // reuses any key found, so a key another process made in between is opened, not duplicated, and
  // then reports REG_OPENED_EXISTING_KEY.
  bool exists = false;
  LONG outcome = store.read([&](const RegistryTree& tree) {
    // A handle whose key was deleted after it was opened gets ERROR_KEY_DELETED; the key is not
    // made again.
    if (!tree.find(base->root, base->path)) return status(ERROR_KEY_DELETED);
    exists = tree.find(target.root, target.path) != nullptr;
    return status(ERROR_SUCCESS);
  });
  bool created = false;
  if (outcome == ERROR_SUCCESS && !exists) {
    outcome = store.modify([&](RegistryTree& tree, bool& changed) {
      RegistryKey* parent = tree.find(base->root, base->path);
      if (!parent) return status(ERROR_KEY_DELETED);
      for (const std::u16string& name : names) {
        RegistryKey* child = parent->child(fold(name));
        if (!child) {
          // The key is added under the name as given, while lookups go by its folded form.
          child = &parent->add_child(name);
          created = true;
        }
        parent = child;
      }
      // Tells the store whether anything was added; it stays false when every key already existed.
      changed = created;
      return status(ERROR_SUCCESS);
    });
  }
  if (outcome != ERROR_SUCCESS) return outcome;
  *result = add_handle(std::move(target));
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return status(ERROR_SUCCESS);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return status(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::optional<OpenKey> base = lookup(key);
  if (!base) return status(ERROR_INVALID_HANDLE);
  OpenKey target = below(*base, split(text_of(subKey)));
  LONG outcome = RegistryStore::instance().read([&](const RegistryTree& tree) {
    if (!tree.find(base->root, base->path)) return status(ERROR_KEY_DELETED);
    // A missing base gives ERROR_KEY_DELETED, a missing target ERROR_FILE_NOT_FOUND.
    return status(tree.find(target.root, target.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  });
  if (outcome != ERROR_SUCCESS) return outcome;
  *result = add_handle(std::move(target));
  return status(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  // Closing a root succeeds and does nothing; closing the same handle twice gives
  // ERROR_INVALID_HANDLE, since erase then finds nothing.
  if (value >= kFirstRoot && value < kFirstRoot + kRootCount) return status(ERROR_SUCCESS);
  HandleTable& table = handles();
  std::lock_guard lock(table.mutex);
  return status(table.keys.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // A null data pointer is accepted only with size 0, which stores an empty value.
  if (!data && size > 0) return status(ERROR_INVALID_PARAMETER);
  std::optional<OpenKey> target = lookup(key);
  if (!target) return status(ERROR_INVALID_HANDLE);
  std::u16string_view name = text_of(valueName);
  if (!platform::registry::valid_value_name(name)) return status(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> bytes(data, data + size);
  return RegistryStore::instance().modify([&](RegistryTree& tree, bool& changed) {
    RegistryKey* found = tree.find(target->root, target->path);
    if (!found) return status(ERROR_KEY_DELETED);
    found->set_value(name, type, std::move(bytes));
    changed = true;
    return status(ERROR_SUCCESS);
  });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  // size may be null only when data is; with both null the call only reports whether the value
  // exists and its type.
  if (data && !size) return status(ERROR_INVALID_PARAMETER);
  std::optional<OpenKey> target = lookup(key);
  if (!target) return status(ERROR_INVALID_HANDLE);
  std::u16string folded = fold(text_of(valueName));
  return RegistryStore::instance().read([&](const RegistryTree& tree) {
    const RegistryKey* found = tree.find(target->root, target->path);
    if (!found) return status(ERROR_KEY_DELETED);
    const RegistryValue* value = found->value(folded);
    if (!value) return status(ERROR_FILE_NOT_FOUND);
    auto needed = static_cast<DWORD>(value->data.size());
    if (type) *type = value->type;
    // A buffer too small gets ERROR_MORE_DATA with *size set to the need, type still written and
    // data untouched: an 8-byte value in a 4-byte buffer sets *size to 8.
    if (data && *size < needed) {
      *size = needed;
      return status(ERROR_MORE_DATA);
    }
    if (data && needed > 0) std::memcpy(data, value->data.data(), needed);
    // With data null but size given, this is a size query that succeeds with the value's length.
    if (size) *size = needed;
    return status(ERROR_SUCCESS);
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  std::optional<OpenKey> target = lookup(key);
  if (!target) return status(ERROR_INVALID_HANDLE);
  std::u16string folded = fold(text_of(valueName));
  return RegistryStore::instance().modify([&](RegistryTree& tree, bool& changed) {
    RegistryKey* found = tree.find(target->root, target->path);
    if (!found) return status(ERROR_KEY_DELETED);
    // remove_value's result both marks the store changed and picks the status, so a missing value
    // changes nothing.
    changed = found->remove_value(folded);
    return status(changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return status(ERROR_INVALID_PARAMETER);
  std::optional<OpenKey> base = lookup(key);
  if (!base) return status(ERROR_INVALID_HANDLE);
  // With an empty subKey on an opened key, the last name of that key's own path is taken, so the
  // key itself is removed from its parent.
  OpenKey target = below(*base, split(subKey));
  if (target.path.empty()) return status(ERROR_ACCESS_DENIED);  // a predefined root stays
  std::u16string last = target.path.back();
  target.path.pop_back();
  return RegistryStore::instance().modify([&](RegistryTree& tree, bool& changed) {
    // The base must still exist; a missing parent or child leaves changed false and gives
    // ERROR_FILE_NOT_FOUND.
    if (!tree.find(base->root, base->path)) return status(ERROR_KEY_DELETED);
    RegistryKey* parent = tree.find(target.root, target.path);
    changed = parent && parent->remove_child(last);
    return status(changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  });
}
