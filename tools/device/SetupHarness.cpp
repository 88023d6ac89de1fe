/*
 * Runs the setup library's install and uninstall hooks and reports what each one changed on the
 * device. run_hook takes an observation before and after the hook: the watched registry subtrees,
 * the notification registrations and the processes that own windows. It prints the differences as
 * lines headed by the hook's name. SetupLibrary must load successfully before any of its four hook
 * calls. programs_running_from uses the same process scan to list device programs still running
 * from a folder.
 */
#include "tools/device/SetupHarness.h"

#include <cstdio>
#include <iostream>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "platform/registry/RegistryStore.h"
#include "platform/window/WindowTable.h"
#include "setup/SetupExports.h"
#include "tools/device/ProcessEnvironment.h"
#include "win32/kernel.h"
#include "win32/notify.h"
#include "win32/registry.h"
#include "win32/resources.h"

namespace device_tool::setup_harness {
namespace {

using platform::utf16_to_utf8;

// Indexes into tree.roots and platform::registry::kRootNames.
constexpr int kCurrentUser = 1;
constexpr int kLocalMachine = 2;

struct WatchedKey {
  int root;
  const char16_t* path;
};
// Each entry's whole subtree is taken. A key absent from the tree adds nothing and is not an
// error.
constexpr WatchedKey kWatched[] = {
    {kLocalMachine, u"Software\\Microsoft\\Today\\Items"},
    {kLocalMachine, u"Software\\Marn"},
    {kCurrentUser, u"Software\\Marn"},
};

// folded matches a value across two observations; text, made by value_text, decides whether it
// changed.
struct ValueSnapshot {
  std::u16string folded;
  std::string name;
  std::string text;
};

struct KeySnapshot {
  std::u16string folded;  // root and path, for finding the same key again
  std::string path;       // as shown
  std::vector<ValueSnapshot> values;
};

struct RunningProcess {
  platform::kernel::ProcessId id;
  std::string program;  // the device path, or the window class when it cannot be told
};

struct Observation {
  std::vector<KeySnapshot> keys;  // parents before their children
  platform::notify::Registrations registrations;
  std::vector<RunningProcess> processes;
};

// REG_SZ data is read as little-endian UTF-16 with trailing NULs dropped: bytes 41 00 00 00 give
// "A", and an odd last byte is ignored. A 4-byte REG_DWORD is little-endian: 01 02 00 00 gives
// dword:513. Every other value, including a DWORD of another size, prints as hex: 0a ff gives
// hex:0a,ff.
std::string value_text(const platform::registry::RegistryValue& value) {
  if (value.type == REG_SZ) {
    std::u16string text(value.data.size() / sizeof(char16_t), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return "\"" + utf16_to_utf8(text) + "\"";
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    const DWORD number =
        value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<DWORD>(value.data[3]) << 24);
    return "dword:" + std::to_string(number);
  }
  std::string text = "hex:";
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    char byte[4];
    // Four bytes hold ",xx" and its terminating NUL.
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", value.data[i]);
    text += byte;
  }
  return text;
}

// Pre-order walk: a key is pushed before its children, which gives the parent-first order
// registry_differences relies on. The folded path is built from folded child names; the shown path
// keeps the names as stored.
void take_key(const platform::registry::RegistryKey& key, const std::u16string& folded, const std::string& path,
              std::vector<KeySnapshot>& keys) {
  KeySnapshot snapshot{folded, path, {}};
  for (const platform::registry::RegistryValue& value : key.values)
    snapshot.values.push_back({value.folded, utf16_to_utf8(value.name), value_text(value)});
  keys.push_back(std::move(snapshot));
  for (const auto& child : key.children)
    take_key(*child, folded + u"\\" + child->folded, path + "\\" + utf16_to_utf8(child->name), keys);
}

std::vector<KeySnapshot> observe_registry() {
  std::vector<KeySnapshot> keys;
  platform::registry::RegistryStore::instance().read([&](const platform::registry::RegistryTree& tree) -> LONG {
    for (const WatchedKey& watched : kWatched) {
      std::vector<std::u16string> folded_path;
      std::u16string folded = platform::registry::fold(tree.roots[watched.root].name);
      // Splits the path at backslashes, e.g. "Software\\Marn" gives folded_path {fold("Software"),
      // fold("Marn")} and appends each part to folded after the folded root name.
      for (std::u16string_view rest = watched.path; !rest.empty();) {
        const std::size_t separator = rest.find(u'\\');
        folded_path.push_back(platform::registry::fold(rest.substr(0, separator)));
        folded += u"\\" + folded_path.back();
        rest = separator == std::u16string_view::npos ? std::u16string_view() : rest.substr(separator + 1);
      }
      if (const platform::registry::RegistryKey* key = tree.find(watched.root, folded_path))
        take_key(*key, folded,
                 std::string(platform::registry::kRootNames[watched.root]) + "\\" + utf16_to_utf8(watched.path), keys);
    }
    return ERROR_SUCCESS;
  });
  return keys;
}

// The device path a program of the device runs as, from its environment.
std::string module_of(int pid) {
  // Empty when the environment cannot be read or lacks BELLWICK_MODULE; the caller then falls back
  // to the window class.
  if (const std::optional<std::string> environment = environment_of(pid))
    return variable(*environment, "BELLWICK_MODULE").value_or("");
  return {};
}

std::vector<RunningProcess> observe_processes() {
  std::vector<RunningProcess> processes;
  // Windows are scanned, so a process owning several windows is listed once, and this tool's own
  // process is skipped. A process without windows is never seen.
  for (const platform::window::WindowRecord& window : platform::window::table::list()) {
    bool known = false;
    for (const RunningProcess& process : processes) known = known || process.id == window.process;
    if (known || window.process == platform::kernel::this_process()) continue;
    std::string program = module_of(window.process.pid);
    if (program.empty()) program = "window class " + utf16_to_utf8(window.class_name);
    processes.push_back({window.process, program});
  }
  return processes;
}

Observation observe() {
  Observation observation;
  observation.keys = observe_registry();
  // An unreadable store is only reported; the observation still returns, with whatever read left
  // in registrations.
  if (!platform::notify::read(observation.registrations))
    std::cerr << "bellwick-device: cannot read " << platform::notify::store_file().string() << "\n";
  observation.processes = observe_processes();
  return observation;
}

const KeySnapshot* find_key(const std::vector<KeySnapshot>& keys, const std::u16string& folded) {
  for (const KeySnapshot& key : keys)
    if (key.folded == folded) return &key;
  return nullptr;
}

const ValueSnapshot* find_value(const KeySnapshot& key, const std::u16string& folded) {
  for (const ValueSnapshot& value : key.values)
    if (value.folded == folded) return &value;
  return nullptr;
}

// "a\\b" is below "a", but "ab" is not, because the next character must be a backslash.
bool is_below(const std::u16string& key, const std::u16string& ancestor) {
  return key.size() > ancestor.size() && key.starts_with(ancestor) && key[ancestor.size()] == u'\\';
}

// Removed keys are reported first. Because parents come before children, a removed parent is
// already in removed when its descendants are met, so only the subtree's top gets a line. The
// values of removed keys get no lines. For an added key every value shows as set, and a kept value
// counts as changed when its text differs.
void registry_differences(const std::vector<KeySnapshot>& before, const std::vector<KeySnapshot>& after,
                          std::vector<std::string>& lines) {
  std::vector<std::u16string> removed;
  for (const KeySnapshot& key : before) {
    if (find_key(after, key.folded)) continue;
    // Only the top of a removed subtree is worth a line.
    bool inside_removed = false;
    for (const std::u16string& top : removed) inside_removed = inside_removed || is_below(key.folded, top);
    if (!inside_removed) lines.push_back("removed key " + key.path);
    removed.push_back(key.folded);
  }
  for (const KeySnapshot& key : after) {
    const KeySnapshot* earlier = find_key(before, key.folded);
    if (!earlier) lines.push_back("added key " + key.path);
    for (const ValueSnapshot& value : key.values) {
      const ValueSnapshot* old = earlier ? find_value(*earlier, value.folded) : nullptr;
      if (!old || old->text != value.text)
        lines.push_back("set " + key.path + " \"" + value.name + "\" = " + value.text);
    }
    if (earlier)
      for (const ValueSnapshot& value : earlier->values)
        if (!find_value(key, value.folded)) lines.push_back("removed value " + key.path + " \"" + value.name + "\"");
  }
}

std::string event_name(LONG event) {
  // Any event other than the wake-up event is shown by its number.
  return event == NOTIFICATION_EVENT_WAKEUP ? "AppRunAfterWakeup" : "AppRunAtEvent " + std::to_string(event);
}

// A linear search by ==. With duplicates, an entry stored twice before and once after is not
// reported.
template <class Entry>
bool contains(const std::vector<Entry>& entries, const Entry& wanted) {
  for (const Entry& entry : entries)
    if (entry == wanted) return true;
  return false;
}

// Cleared lines come before registered ones. A time registration moved to another moment appears
// as one cleared and one registered line.
void registration_differences(const platform::notify::Registrations& before,
                              const platform::notify::Registrations& after, std::vector<std::string>& lines) {
  const auto time_line = [](const char* what, const platform::notify::TimeRegistration& entry) {
    return std::string(what) + " \"" + utf16_to_utf8(entry.program) + "\" AppRunAtTime at " +
           platform::clock::moment_text(entry.moment);
  };
  const auto event_line = [](const char* what, const platform::notify::EventRegistration& entry) {
    return std::string(what) + " \"" + utf16_to_utf8(entry.program) + "\" " + event_name(entry.event);
  };
  for (const auto& entry : before.times)
    if (!contains(after.times, entry)) lines.push_back(time_line("cleared", entry));
  for (const auto& entry : before.events)
    if (!contains(after.events, entry)) lines.push_back(event_line("cleared", entry));
  for (const auto& entry : after.times)
    if (!contains(before.times, entry)) lines.push_back(time_line("registered", entry));
  for (const auto& entry : after.events)
    if (!contains(before.events, entry)) lines.push_back(event_line("registered", entry));
}

// The export as the hook's own type (through the generic function pointer type, which any
// function pointer converts to and back).
template <class Hook>
Hook as_hook(FARPROC address) {
  return reinterpret_cast<Hook>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

// Unloads the library, if one is loaded, when the holder goes.
SetupLibrary::~SetupLibrary() { free(); }

// Any library already loaded is freed first. A missing file and a wrong format get their own
// messages; other codes are shown as numbers.
bool SetupLibrary::load(std::string& error) {
  free();
  module_ = LoadLibraryW(kSetupLibrary);
  if (!module_) {
    const DWORD code = GetLastError();
    error = "cannot load the setup library " + utf16_to_utf8(kSetupLibrary) + ": " +
            (code == ERROR_MOD_NOT_FOUND    ? std::string("no such file, or the host file it leads to is gone")
             : code == ERROR_BAD_EXE_FORMAT ? std::string("not a library the host can load")
                                            : "error " + std::to_string(code));
    return false;
  }
  const struct {
    const char16_t* name;
    FARPROC* hook;
  } hooks[] = {{u"Install_Init", &install_init_},
               {u"Install_Exit", &install_exit_},
               {u"Uninstall_Init", &uninstall_init_},
               {u"Uninstall_Exit", &uninstall_exit_}};
  // All four exports are required. If one is missing, the library is freed and every hook pointer
  // is reset, so a partial load never remains.
  for (const auto& hook : hooks) {
    *hook.hook = GetProcAddressW(module_, hook.name);
    if (!*hook.hook) {
      error = "the setup library " + utf16_to_utf8(kSetupLibrary) + " does not export " + utf16_to_utf8(hook.name);
      free();
      return false;
    }
  }
  return true;
}

// Also fine when nothing is loaded: then it only resets the hook pointers.
void SetupLibrary::free() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  install_init_ = install_exit_ = uninstall_init_ = uninstall_exit_ = nullptr;
}

// Calls the export directly, so load must have returned true beforehand.
int SetupLibrary::install_init(HWND parent, BOOL first_call, BOOL previously_installed, LPCWSTR folder) const {
  return as_hook<InstallInitHook>(install_init_)(parent, first_call, previously_installed, folder);
}

int SetupLibrary::install_exit(HWND parent, LPCWSTR folder) const {
  // Nothing the harness copies is counted as failed: a failed copy stops it before this hook.
  return as_hook<InstallExitHook>(install_exit_)(parent, folder, 0, 0, 0, 0, 0);
}

int SetupLibrary::uninstall_init(HWND parent, LPCWSTR folder) const {
  return as_hook<UninstallInitHook>(uninstall_init_)(parent, folder);
}

int SetupLibrary::uninstall_exit(HWND parent) const { return as_hook<UninstallExitHook>(uninstall_exit_)(parent); }

// A process counts as closed if it is dead after the hook, and processes the hook started are not
// reported. Lines are printed in order: closed processes, registry, then registrations. A hook
// that changes nothing and answers 0 prints just "NAME: no changes"; a non-zero answer is added
// after the changes.
int run_hook(std::string_view name, const std::function<int()>& hook) {
  const Observation before = observe();
  const int answer = hook();
  const Observation after = observe();

  std::vector<std::string> lines;
  for (const RunningProcess& process : before.processes)
    if (!platform::kernel::is_alive(process.id))
      lines.push_back("closed process " + std::to_string(process.id.pid) + " \"" + process.program + "\"");
  registry_differences(before.keys, after.keys, lines);
  registration_differences(before.registrations, after.registrations, lines);
  if (lines.empty()) lines.push_back("no changes");
  if (answer != 0) lines.push_back("answered " + std::to_string(answer));
  for (const std::string& line : lines) std::cout << name << ": " << line << "\n";
  std::cout.flush();
  return answer;
}

// Only ASCII letters are lowered on both sides. The trailing backslash keeps folder "\\A" from
// matching "\\AB\\x". A program shown by its window class never matches a folder that begins with
// a backslash.
std::vector<std::string> programs_running_from(std::u16string_view folder) {
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  const std::string prefix = lower(utf16_to_utf8(folder) + "\\");
  std::vector<std::string> found;
  for (const RunningProcess& process : observe_processes())
    if (lower(process.program).starts_with(prefix) && platform::kernel::is_alive(process.id))
      found.push_back("process " + std::to_string(process.id.pid) + " \"" + process.program + "\"");
  return found;
}

}  // namespace device_tool::setup_harness
