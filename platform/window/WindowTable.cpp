#include "platform/window/WindowTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/device/Device.h"
#include "platform/kernel/FolderWatch.h"
#include "platform/window/SocketAddress.h"
#include "platform/window/TableFile.h"
#include "platform/window/TableText.h"

namespace platform::window {
namespace {

constexpr std::uintptr_t handle_step = 4;
constexpr std::uintptr_t handle_block = 32;
// How long the device waits for its programs to publish their windows in a table made anew.
constexpr std::uint64_t republish_wait_ms = 3000;

std::uint64_t now_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// The table a text holds, none when it is damaged: a wait further ahead than any is damage too.
std::optional<Table> parse_checked(std::string_view text) {
  std::optional<Table> table = parse_table(text);
  if (table && table->awaited.until > now_ms() + republish_wait_ms) table.reset();
  return table;
}

bool live(const WindowRecord& record) { return record.process == this_process() || is_alive(record.process); }

bool has_window(const Table& table, HWND handle) {
  return handle && std::any_of(table.windows.begin(), table.windows.end(),
                               [&](const WindowRecord& r) { return r.handle == handle; });
}

// Drops the entries of dead processes, and their sockets, before a change is written; and the
// wait for programs that ended or that the device waited for long enough.
void clean(Table& table, const std::filesystem::path& dir) {
  auto dead = std::stable_partition(table.windows.begin(), table.windows.end(), live);
  for (auto it = dead; it != table.windows.end(); ++it) {
    std::error_code ignored;
    std::filesystem::remove(dir / socket_name(it->process.pid), ignored);
  }
  table.windows.erase(dead, table.windows.end());
  std::erase_if(table.awaited.processes, [](const ProcessId& process) { return !is_alive(process); });
  if (now_ms() >= table.awaited.until) table.awaited.processes.clear();
}

// Whether the table still waits for a program other than this one to publish its windows.
bool awaits_others(const Table& table) {
  if (table.awaited.processes.empty() || now_ms() >= table.awaited.until) return false;
  return std::any_of(table.awaited.processes.begin(), table.awaited.processes.end(),
                     [](const ProcessId& process) { return process != this_process() && is_alive(process); });
}

bool awaits_this_process(const Table& table) {
  return std::count(table.awaited.processes.begin(), table.awaited.processes.end(), this_process()) > 0;
}

// What this process has published, as the table held it after the process's last change: a
// table made anew, or one whose entries of this process were lost, gets them back from here.
struct OwnWindows {
  std::mutex mutex;
  unsigned generation = 0;
  std::vector<WindowRecord> windows;  // top of the z-order first
  HWND home = nullptr;
  HWND foreground = nullptr;
};

OwnWindows& own_windows() {
  static auto* own = new OwnWindows;  // never destroyed: a thread may change the table at exit
  return *own;
}

// Puts back the windows of this process that the table lacks, above the others, and raises the
// next handle above them; with `marks`, also the home screen and the foreground window when the
// table has none (it was made anew). The process no longer awaited. A window this process
// removed is no longer its own, so nothing comes back that was meant to go.
void restore_own(Table& table, bool marks) {
  OwnWindows& own = own_windows();
  std::lock_guard lock(own.mutex);
  if (own.generation != device::generation()) {
    own.generation = device::generation();
    own.windows.clear();
    own.home = own.foreground = nullptr;
  }
  std::erase(table.awaited.processes, this_process());
  std::vector<WindowRecord> missing;
  for (const WindowRecord& record : own.windows) {
    if (!has_window(table, record.handle)) missing.push_back(record);
    table.next = std::max(table.next, to_number(record.handle) + handle_step);
  }
  table.windows.insert(table.windows.begin(), missing.begin(), missing.end());
  if (!marks) return;
  if (own.home && !has_window(table, table.home) && has_window(table, own.home)) table.home = own.home;
  if (own.foreground && !has_window(table, table.foreground) && has_window(table, own.foreground))
    table.foreground = own.foreground;
}

// Remembers this process's entries of the table just written, taking them from it.
void remember_own(Table&& table) {
  OwnWindows& own = own_windows();
  const ProcessId self = this_process();
  std::lock_guard lock(own.mutex);
  own.windows.clear();
  own.home = own.foreground = nullptr;
  for (WindowRecord& record : table.windows) {
    if (record.process != self) continue;
    if (record.handle == table.home) own.home = table.home;
    if (record.handle == table.foreground) own.foreground = table.foreground;
    own.windows.push_back(std::move(record));
  }
}

// The other programs of the device that have published windows and still listen on their
// sockets (a socket left by an ended program, or one whose pid another process took since,
// refuses the connection).
std::vector<ProcessId> listening_programs(const TableTurn& turn) {
  std::vector<ProcessId> programs;
  const int listed = ::dup(turn.dir_fd());
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!entries) {
    if (listed >= 0) ::close(listed);
    return programs;
  }
  ::rewinddir(entries);
  while (const dirent* entry = ::readdir(entries)) {
    const std::optional<int> pid = socket_pid(entry->d_name);
    const std::optional<ProcessId> process = pid ? kernel::running_process(*pid) : std::nullopt;
    if (!process || *process == this_process()) continue;
    const SocketAddress address(turn.dir(), entry->d_name);
    const int probe = address.ok() ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (probe < 0) continue;
    const int result = ::connect(probe, address.get(), address.size());
    if (result == 0 || errno == EAGAIN || errno == EINPROGRESS) programs.push_back(*process);
    ::close(probe);
  }
  ::closedir(entries);
  return programs;
}

// The table that replaces one the file does not hold (`damage` says why): this process's own
// windows, and the other programs that listen awaited, which publish theirs on being told.
// Said once, by the process that makes it, unless nothing was lost (a new device).
Table table_anew(const TableTurn& turn, TableTurn::Read read, const std::string& damage) {
  Table table;
  table.awaited.until = now_ms() + republish_wait_ms;
  table.awaited.processes = listening_programs(turn);
  restore_own(table, true);
  if (read == TableTurn::Read::damaged || !table.awaited.processes.empty() || !table.windows.empty())
    std::fprintf(stderr,
                 "bellwick: the device's window table %s %s: it is made anew, and the running programs publish their "
                 "windows again\n",
                 (turn.dir() / "table").c_str(), damage.c_str());
  return table;
}

// Waits a moment for the programs the table awaits: until something in the table's folder
// changes, or a short while (an awaited program may end without a word), never past `until`.
void wait_for_others(const std::filesystem::path& dir, std::uint64_t until) {
  const std::uint64_t now = now_ms();
  if (now >= until) return;
  const int timeout = static_cast<int>(std::min<std::uint64_t>(until - now, 20));
  const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notices >= 0 && ::inotify_add_watch(notices, dir.c_str(),
                                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE |
                                              IN_ONLYDIR | IN_DONT_FOLLOW) >= 0) {
    pollfd wait{notices, POLLIN, 0};
    ::poll(&wait, 1, timeout);
  } else {
    ::usleep(static_cast<useconds_t>(timeout) * 1000);
  }
  if (notices >= 0) ::close(notices);
}

// The home screen's window goes to the bottom, after whatever change raised it.
void keep_home_at_bottom(Table& table) {
  auto home = std::find_if(table.windows.begin(), table.windows.end(),
                           [&](const WindowRecord& r) { return r.handle == table.home; });
  if (home == table.windows.end()) {
    table.home = nullptr;
    return;
  }
  std::rotate(home, home + 1, table.windows.end());
}

enum class Turn { waits, republishes };

// One read and, unless the change leaves the table as it was, one write of the next version
// in place. A table the file does not hold is made anew first. While the table awaits other
// programs, a change waits for them (a moment at most, however often the table is made anew
// meanwhile), so that no handle they hold is given out again and no window of theirs is
// missed; a `republishes` turn does not.
template <class Change>
bool change_table(Change&& change, Turn kind = Turn::waits) {
  std::uint64_t patience = 0;  // the moment the change stops waiting
  for (;;) {
    std::uint64_t wait_until = 0;
    std::filesystem::path dir;
    {
      TableTurn turn(kernel::LockMode::exclusive);
      if (!turn.ok()) return false;
      std::string_view before;
      std::string damage;
      const TableTurn::Read read = turn.read(before, damage);
      std::optional<Table> table;
      if (read == TableTurn::Read::text) {
        table = parse_checked(before);
        if (!table) damage = "has a line that is no entry of the table";
      }
      const bool anew = !table;
      if (anew) table = table_anew(turn, read == TableTurn::Read::missing ? read : TableTurn::Read::damaged, damage);
      clean(*table, turn.dir());
      restore_own(*table, kind == Turn::republishes || awaits_this_process(*table));
      if (kind == Turn::waits && awaits_others(*table) && (patience == 0 || now_ms() < patience)) {
        // The others learn of the table from this version.
        std::string now = format_table(*table);
        if (anew ? !turn.write_anew(now) : now != before && !turn.write(now)) return false;
        if (patience == 0) patience = table->awaited.until;
        wait_until = patience;
        remember_own(std::move(*table));
        dir = turn.dir();
      } else {
        const bool changed = change(*table);
        keep_home_at_bottom(*table);
        const std::string after = format_table(*table);
        const bool written = anew ? turn.write_anew(after) : after == before || turn.write(after);
        if (written) remember_own(std::move(*table));
        return changed && written;
      }
    }
    wait_for_others(dir, wait_until);
  }
}

// The table for a look: made anew first when the file does not hold one, and once the
// programs it awaits have published their windows again (a moment at most). `text` gets its
// text. None when the device has no usable table.
std::optional<Table> read_table(std::string* text = nullptr, std::uint64_t* serial = nullptr) {
  std::uint64_t patience = 0;
  // A file damaged again and again while it is read is no table.
  for (int changes = 0; changes < 3;) {
    std::optional<Table> table;
    std::filesystem::path dir;
    {
      TableTurn turn(kernel::LockMode::shared);
      if (!turn.ok()) return std::nullopt;
      std::string_view current;
      std::string damage;
      if (turn.read(current, damage) == TableTurn::Read::text) table = parse_checked(current);
      if (table && !awaits_this_process(*table) &&
          (!awaits_others(*table) || (patience != 0 && now_ms() >= patience))) {
        if (text) text->assign(current);
        if (serial) *serial = turn.serial();
        return table;
      }
      dir = turn.dir();
    }
    // Made anew, or this process's own windows published, by a turn that changes the table.
    if (!table || awaits_this_process(*table)) {
      if (!change_table([](Table&) { return true; }, Turn::republishes)) return std::nullopt;
      ++changes;
      continue;
    }
    if (patience == 0) patience = table->awaited.until;
    wait_for_others(dir, patience);
  }
  return std::nullopt;
}

void table_touched();

// A program that has published windows watches the table file, so that it publishes them again
// even while it sleeps: told when the file was made anew, replaced, or written by a process
// that then closed it, it puts back those of its windows that the table lacks.
class TableWatch final {
 public:
  static TableWatch& get() {
    static auto* watch = new TableWatch;  // never destroyed: its thread runs until the process ends
    return *watch;
  }

  void watch() {
    std::lock_guard lock(mutex_);
    const unsigned generation = device::generation();
    if (generation == watched_generation_) return;
    if (folder_.watch(windows_dir())) watched_generation_ = generation;
  }

  // Whether the watched table is the current device's: a device left behind (a test's, being
  // removed) is not changed.
  bool current() {
    std::lock_guard lock(mutex_);
    return watched_generation_ == device::generation();
  }

 private:
  std::mutex mutex_;
  unsigned watched_generation_ = 0;
  kernel::FolderWatch folder_{"table", IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO, table_touched};
};

void table_touched() {
  if (TableWatch::get().current()) change_table([](Table&) { return true; }, Turn::republishes);
}

void watch_table() { TableWatch::get().watch(); }

// Takes a window of this process out of the table; the foreground goes with it.
bool erase_own(Table& table, HWND handle) {
  const ProcessId self = this_process();
  const bool removed =
      std::erase_if(table.windows, [&](const WindowRecord& r) { return r.handle == handle && r.process == self; }) > 0;
  if (removed && table.foreground == handle) table.foreground = nullptr;
  return removed;
}

}  // namespace

std::filesystem::path windows_dir() {
  std::filesystem::path dir = device::state_dir() / "windows";
  // Made once per device, as the state folder. Never destroyed: a thread may look at the table
  // while the process exits.
  static auto* made_mutex = new std::mutex;
  static auto* made = new std::string;
  std::lock_guard lock(*made_mutex);
  if (dir.native() == *made) return dir;
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) *made = dir.native();
  return dir;
}

namespace table {

HWND allocate_handle(std::uintptr_t floor) {
  // The process takes handles from the device's table a block at a time, so that making a
  // window rewrites the shared table only once a block.
  static std::mutex mutex;
  static unsigned generation = 0;
  static std::uintptr_t next = 0;
  static std::uintptr_t limit = 0;
  std::lock_guard lock(mutex);
  if (generation != device::generation()) {
    generation = device::generation();
    next = limit = 0;
  }
  const std::uintptr_t lowest = floor + handle_step;
  if (next < lowest || next >= limit) {
    bool ok = change_table([&](Table& table) {
      next = std::max(table.next, lowest);
      limit = next + handle_block * handle_step;
      table.next = limit;
      return true;
    });
    // Without a usable device the handle is still unique inside this process.
    if (!ok) {
      next = limit = 0;
      return to_handle(std::max(first_handle, lowest));
    }
  }
  const std::uintptr_t handle = next;
  next += handle_step;
  return to_handle(handle);
}

bool publish(const WindowRecord& record, bool make_foreground, HWND* previous_foreground) {
  watch_table();
  return change_table([&](Table& table) {
    std::erase_if(table.windows, [&](const WindowRecord& r) { return r.handle == record.handle; });
    table.windows.insert(table.windows.begin(), record);
    if (previous_foreground) {
      // Only a window that still lives was the foreground window.
      *previous_foreground = has_window(table, table.foreground) ? table.foreground : nullptr;
    }
    if (make_foreground) table.foreground = record.handle;
    return true;
  });
}

void remove(HWND handle) {
  change_table([&](Table& table) { return erase_own(table, handle); });
}

bool update(HWND handle, const std::function<void(WindowRecord&)>& change) {
  const ProcessId self = this_process();
  return change_table([&](Table& table) {
    for (WindowRecord& r : table.windows) {
      if (r.handle == handle && r.process == self) {
        change(r);
        return true;
      }
    }
    return false;
  });
}

bool bring_to_top(HWND handle, bool make_foreground, HWND removed) {
  return change_table([&](Table& table) {
    if (removed) erase_own(table, removed);
    auto found = std::find_if(table.windows.begin(), table.windows.end(),
                              [&](const WindowRecord& r) { return r.handle == handle; });
    if (found == table.windows.end()) return false;
    // The window and every window it owns, directly or not, keep their order among
    // themselves; owned windows stay above their owners.
    std::vector<HWND> group{handle};
    for (bool grew = true; grew;) {
      grew = false;
      for (const WindowRecord& r : table.windows) {
        if (r.owner && std::count(group.begin(), group.end(), r.owner) &&
            !std::count(group.begin(), group.end(), r.handle)) {
          group.push_back(r.handle);
          grew = true;
        }
      }
    }
    std::stable_partition(table.windows.begin(), table.windows.end(),
                          [&](const WindowRecord& r) { return std::count(group.begin(), group.end(), r.handle) > 0; });
    if (make_foreground) table.foreground = handle;
    return true;
  });
}

void clear_foreground(HWND handle) {
  change_table([&](Table& table) {
    if (table.foreground != handle) return false;
    table.foreground = nullptr;
    return true;
  });
}

bool set_home_screen(HWND handle) {
  const ProcessId self = this_process();
  return change_table([&](Table& table) {
    bool ours = std::any_of(table.windows.begin(), table.windows.end(),
                            [&](const WindowRecord& r) { return r.handle == handle && r.process == self; });
    if (ours) table.home = handle;
    return ours;
  });
}

void purge() {
  change_table([](Table&) { return true; });
}

std::string text() {
  std::string current;
  read_table(&current);
  return current;
}

std::uint64_t version() {
  std::uint64_t serial = 0;
  read_table(nullptr, &serial);
  return serial;
}

std::vector<WindowRecord> list() {
  std::optional<Table> table = read_table();
  if (!table) return {};
  std::erase_if(table->windows, [](const WindowRecord& r) { return !live(r); });
  return std::move(table->windows);
}

std::optional<WindowRecord> find(HWND handle) {
  if (!handle) return std::nullopt;
  std::optional<Table> table = read_table();
  if (!table) return std::nullopt;
  for (WindowRecord& r : table->windows) {
    if (r.handle == handle) {
      if (!live(r)) return std::nullopt;
      return std::move(r);
    }
  }
  return std::nullopt;
}

HWND foreground() {
  std::optional<Table> table = read_table();
  if (!table) return nullptr;
  for (const WindowRecord& r : table->windows)
    if (r.handle == table->foreground) return live(r) ? r.handle : nullptr;
  return nullptr;
}

HWND home_screen() {
  std::optional<Table> table = read_table();
  if (!table) return nullptr;
  for (const WindowRecord& r : table->windows)
    if (r.handle == table->home) return live(r) ? r.handle : nullptr;
  return nullptr;
}

std::vector<HWND> own_order() {
  std::optional<Table> table = read_table();
  if (!table) return {};
  const ProcessId self = this_process();
  std::vector<HWND> order;
  for (const WindowRecord& r : table->windows)
    if (r.process == self) order.push_back(r.handle);
  return order;
}

}  // namespace table
}  // namespace platform::window
