// The device registry as a tree kept in one text file, state/registry.txt, shared by every
// process of the device. Readers re-read the file when it was replaced or changed; writers
// take state/registry.lock, re-read, change and replace the file through a temporary file,
// so that two processes writing different values both keep theirs.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kernel/StateFile.h"
#include "win32/types.h"

namespace platform::registry {

// Names compare through the device's name folding, so "LOG" finds "Log".
std::u16string fold(std::u16string_view name);

struct RegistryValue {
  std::u16string name;  // as created
  std::u16string folded;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Values and children are added and removed only through the calls below, which keep the
// indexes by folded name, so a key with many of them is still searched in constant time.
struct RegistryKey {
  std::u16string name;  // as created
  std::u16string folded;
  std::vector<RegistryValue> values;                   // in the order they were created
  std::vector<std::unique_ptr<RegistryKey>> children;  // likewise

  RegistryKey* child(std::u16string_view folded_name) const;  // null when missing
  RegistryKey& add_child(std::u16string_view name);           // a new child, or the one that exists
  RegistryValue* value(std::u16string_view folded_name);
  const RegistryValue* value(std::u16string_view folded_name) const;
  void set_value(std::u16string_view name, DWORD type, std::vector<BYTE> data);
  bool remove_value(std::u16string_view folded_name);
  bool remove_child(std::u16string_view folded_name);  // with everything below it

 private:
  // Positions in `values` and `children`.
  std::unordered_map<std::u16string, std::size_t> value_at_;
  std::unordered_map<std::u16string, std::size_t> child_at_;
};

// The four predefined roots, in the order of their handles (0x80000000 + index).
constexpr std::array<std::string_view, 4> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                        "HKEY_USERS"};

// Keys nest at most this deep below their root; a deeper path is refused.
constexpr std::size_t kMaxDepth = 512;

struct RegistryTree {
  std::array<RegistryKey, 4> roots;

  RegistryTree();
  // The key at the folded path below a root, or null.
  RegistryKey* find(int root, const std::vector<std::u16string>& folded_path);
  const RegistryKey* find(int root, const std::vector<std::u16string>& folded_path) const;
};

// The file's text: UTF-8, one "[ROOT\key\path]" line per key followed by its values as
// "name"="text", "name"=dword:0000002a, "name"=hex:01,02 or "name"=hex(N):..., @ for the
// unnamed value. parse() skips every line it cannot read.
std::string serialize(const RegistryTree& tree);
RegistryTree parse(std::string_view text);

// A key name the file can hold: not empty, no control character, no lone surrogate.
bool valid_key_name(std::u16string_view name);
// A value name the file can hold: no lone surrogate.
bool valid_value_name(std::u16string_view name);

class RegistryStore final {
 public:
  static RegistryStore& instance();

  // Runs `reader` on the current contents, under the process's registry lock.
  LONG read(const std::function<LONG(const RegistryTree&)>& reader);
  // Runs `change` on the current contents under the device's registry lock and stores the
  // result when `change` set its flag. A store that cannot be read or written gives
  // ERROR_REGISTRY_IO_FAILED and changes nothing.
  LONG modify(const std::function<LONG(RegistryTree&, bool& changed)>& change);

 private:
  RegistryStore() = default;
  void follow_device();
  bool refresh();
  bool store();  // with the device's registry lock held
  void forget();

  std::mutex mutex_;
  unsigned generation_ = 0;
  std::filesystem::path folder_;
  RegistryTree tree_;
  kernel::StateFile file_;  // the version `tree_` was read from or written to
};

}  // namespace platform::registry
