#include "platform/window/WindowTable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/device/Device.h"
#include "platform/kernel/StateFile.h"
#include "platform/kernel/Utf.h"

namespace platform::window {
namespace {

constexpr std::uintptr_t first_handle = 0x10000;
constexpr std::uintptr_t handle_step = 4;
constexpr std::uintptr_t handle_block = 32;

std::optional<std::uint64_t> read_start_time(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!in || !std::getline(in, text)) return std::nullopt;
  // The command name in parentheses may hold blanks; the fields after it do not.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return std::nullopt;  // ended, not yet reaped
  std::string field;
  for (int index = 4; index < 22 && fields >> field; ++index) {
  }
  std::uint64_t start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

std::string escape(std::u16string_view text) {
  std::string out;
  for (char c : utf16_to_utf8(text)) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '%' || byte == 0x7F) {
      static const char digits[] = "0123456789ABCDEF";
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::u16string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return utf8_to_utf16(out);
}

template <class T>
bool parse_number(std::string_view text, T& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return parts;
}

HWND to_handle(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }
std::uintptr_t to_number(HWND handle) { return reinterpret_cast<std::uintptr_t>(handle); }

struct Table {
  std::uintptr_t next = first_handle;
  HWND foreground = nullptr;
  HWND home = nullptr;
  std::vector<WindowRecord> windows;  // top of the z-order first
};

// The extended style, the last field, came later: a line without it has none.
std::optional<WindowRecord> parse_window(const std::vector<std::string_view>& f) {
  if (f.size() != 11 && f.size() != 12) return std::nullopt;
  WindowRecord r;
  std::uintptr_t handle = 0, owner = 0;
  int visible = 0, enabled = 0;
  if (!parse_number(f[1], handle) || !parse_number(f[2], r.process.pid) || !parse_number(f[3], r.process.start_time) ||
      !parse_number(f[4], r.thread_id) || !parse_number(f[5], r.style) || !parse_number(f[6], owner) ||
      !parse_number(f[7], visible) || !parse_number(f[8], enabled) || handle == 0)
    return std::nullopt;
  r.handle = to_handle(handle);
  r.owner = to_handle(owner);
  r.visible = visible != 0;
  r.enabled = enabled != 0;
  r.class_name = unescape(f[9]);
  r.title = unescape(f[10]);
  if (f.size() == 12 && !parse_number(f[11], r.ex_style)) return std::nullopt;
  return r;
}

Table parse(std::string_view text) {
  Table table;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<std::string_view> fields = split(line);
    std::uintptr_t number = 0;
    if (fields[0] == "next" && fields.size() == 2 && parse_number(fields[1], number)) {
      table.next = std::max(number, first_handle);
    } else if (fields[0] == "foreground" && fields.size() == 2 && parse_number(fields[1], number)) {
      table.foreground = to_handle(number);
    } else if (fields[0] == "home" && fields.size() == 2 && parse_number(fields[1], number)) {
      table.home = to_handle(number);
    } else if (fields[0] == "window") {
      if (auto record = parse_window(fields)) table.windows.push_back(std::move(*record));
    }
  }
  return table;
}

template <class T>
void append_number(std::string& out, T value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// A tab, then the number in decimal.
template <class T>
void append_field(std::string& out, T value) {
  out += '\t';
  append_number(out, value);
}

std::string format(const Table& table) {
  std::string out = "next";
  append_field(out, table.next);
  out += "\nforeground";
  append_field(out, to_number(table.foreground));
  out += "\nhome";
  append_field(out, to_number(table.home));
  out += '\n';
  for (const WindowRecord& r : table.windows) {
    out += "window";
    append_field(out, to_number(r.handle));
    append_field(out, r.process.pid);
    append_field(out, r.process.start_time);
    append_field(out, r.thread_id);
    append_field(out, r.style);
    append_field(out, to_number(r.owner));
    append_field(out, r.visible ? 1 : 0);
    append_field(out, r.enabled ? 1 : 0);
    out.append("\t").append(escape(r.class_name)).append("\t").append(escape(r.title));
    append_field(out, r.ex_style);
    out += '\n';
  }
  return out;
}

// The table file: a header line of fixed width naming the place of the current version's
// text, then the texts. A change writes its text where no reader looks yet (before the current
// text when it fits there, else after it) and then rewrites the header, so that the table is
// whole at every moment, also when a writer dies half-way, and no change makes, renames or
// removes a file. A file without the header is a table of text alone.
constexpr std::string_view header_word = "bellwick-windows ";
constexpr std::size_t serial_width = 20;
constexpr std::size_t place_width = 10;
constexpr std::size_t header_size = header_word.size() + serial_width + 1 + place_width + 1 + place_width + 1;
// A file grown past this (texts written after others) is cut back once a text is written first.
constexpr std::uint64_t file_size_kept = 64 * 1024;

// Where the current version lies in the table file.
struct Version {
  std::uint64_t serial = 0;  // the number of changes written so far
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t file_size = 0;
};

// The number in decimal, with leading zeros to the width.
void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  std::string digits;
  append_number(digits, value);
  out.append(width - std::min(width, digits.size()), '0').append(digits);
}

std::string header_of(std::uint64_t serial, std::uint64_t offset, std::uint64_t length) {
  std::string header(header_word);
  append_padded(header, serial, serial_width);
  header += ' ';
  append_padded(header, offset, place_width);
  header += ' ';
  append_padded(header, length, place_width);
  header += '\n';
  return header;
}

// The current text of the file's contents; a header that names no text within the file gives
// an empty table.
std::string_view current_text(std::string_view contents, Version& version) {
  version = {};
  version.file_size = contents.size();
  if (!contents.starts_with(header_word)) return contents;
  if (contents.size() < header_size || contents[header_size - 1] != '\n') return {};
  const std::string_view fields = contents.substr(header_word.size(), header_size - 1 - header_word.size());
  std::uint64_t serial = 0, offset = 0, length = 0;
  if (!parse_number(fields.substr(0, serial_width), serial) ||
      !parse_number(fields.substr(serial_width + 1, place_width), offset) ||
      !parse_number(fields.substr(serial_width + 1 + place_width + 1, place_width), length) || offset < header_size ||
      offset > contents.size() || length > contents.size() - offset)
    return {};
  version.serial = serial;
  version.offset = offset;
  version.length = length;
  return contents.substr(offset, length);
}

// The table's lock file and table file on one device, kept open by the process: opening them
// for every look would cost more than the rest of the look. The threads of the process take
// turns at them through `turn`; the process takes its turn among the device's processes by
// locking the lock file.
struct TableFiles {
  std::mutex turn;
  unsigned generation = 0;
  std::filesystem::path dir;
  int lock = -1;
  int table = -1;

  void close_files() {
    if (lock >= 0) ::close(lock);
    if (table >= 0) ::close(table);
    lock = table = -1;
  }

  // Opens the files of the current device, again when the device changed or the table file
  // was removed; false when the device has no room for them.
  bool open_files() {
    const unsigned current = device::generation();
    struct stat status {};
    if (current == generation && table >= 0 && lock >= 0 && ::fstat(table, &status) == 0 && status.st_nlink > 0)
      return true;
    close_files();
    generation = current;
    dir = windows_dir();
    lock = ::open((dir / "table.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    table = ::open((dir / "table").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock >= 0 && table >= 0) return true;
    close_files();
    return false;
  }
};

TableFiles& table_files() {
  // Never destroyed: a thread may still look at the table while the process exits.
  static auto* files = new TableFiles;
  return *files;
}

// Holds the table's lock for one read or one read-change-write.
class TableLock final {
 public:
  explicit TableLock(kernel::LockMode mode) : files_(table_files()), turn_(files_.turn) {
    held_ = files_.open_files() && kernel::lock_file(files_.lock, mode);
  }
  ~TableLock() {
    if (held_) ::flock(files_.lock, LOCK_UN);
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  bool ok() const { return held_; }

  // The table, and its text as read (empty when there is none).
  Table read(std::string* read_text = nullptr) {
    if (!kernel::read_whole(files_.table, contents_)) {
      version_ = {};
      return {};
    }
    const std::string_view text = current_text(contents_, version_);
    Table table = parse(text);
    if (read_text) read_text->assign(text);
    return table;
  }

  // Writes the text as the next version of what was read last.
  bool write(std::string_view text) {
    std::uint64_t offset = header_size;
    if (!contents_.starts_with(header_word))
      offset = std::max<std::uint64_t>(header_size, version_.file_size);
    else if (version_.offset < header_size + text.size())
      offset = std::max<std::uint64_t>(header_size, version_.offset + version_.length);
    if (!kernel::write_at(files_.table, text, static_cast<off_t>(offset)) ||
        !kernel::write_at(files_.table, header_of(version_.serial + 1, offset, text.size()), 0))
      return false;
    if (offset == header_size && version_.file_size > file_size_kept)
      static_cast<void>(::ftruncate(files_.table, static_cast<off_t>(offset + text.size())));
    return true;
  }

  std::uint64_t serial() const { return version_.serial; }
  const std::filesystem::path& dir() const { return files_.dir; }

 private:
  TableFiles& files_;
  std::lock_guard<std::mutex> turn_;
  bool held_ = false;
  std::string contents_;
  Version version_;
};

bool live(const WindowRecord& record) { return record.process == this_process() || is_alive(record.process); }

// Drops the entries of dead processes, and their sockets, before a change is written.
void clean(Table& table, const std::filesystem::path& dir) {
  auto dead = std::stable_partition(table.windows.begin(), table.windows.end(), live);
  for (auto it = dead; it != table.windows.end(); ++it) {
    std::error_code ignored;
    std::filesystem::remove(dir / (std::to_string(it->process.pid) + ".sock"), ignored);
  }
  table.windows.erase(dead, table.windows.end());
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

// One read and, unless the change leaves the table as it was, one write: every write replaces
// the shared file, which every process of the device then reads again.
template <class Change>
bool change_table(Change&& change) {
  TableLock lock(kernel::LockMode::exclusive);
  if (!lock.ok()) return false;
  std::string before;
  Table table = lock.read(&before);
  clean(table, lock.dir());
  if (!change(table)) return false;
  keep_home_at_bottom(table);
  const std::string after = format(table);
  return after == before || lock.write(after);
}

// Takes a window of this process out of the table; the foreground goes with it.
bool erase_own(Table& table, HWND handle) {
  const ProcessId self = this_process();
  const bool removed =
      std::erase_if(table.windows, [&](const WindowRecord& r) { return r.handle == handle && r.process == self; }) > 0;
  if (removed && table.foreground == handle) table.foreground = nullptr;
  return removed;
}

}  // namespace

ProcessId this_process() {
  static const ProcessId self{static_cast<int>(::getpid()), read_start_time(::getpid()).value_or(0)};
  return self;
}

bool is_alive(const ProcessId& process) {
  if (process.pid <= 0) return false;
  std::optional<std::uint64_t> start = read_start_time(process.pid);
  return start && *start == process.start_time;
}

std::optional<ProcessId> running_process(int pid) {
  if (pid <= 0) return std::nullopt;
  std::optional<std::uint64_t> start = read_start_time(pid);
  if (!start) return std::nullopt;
  return ProcessId{pid, *start};
}

std::filesystem::path windows_dir() {
  std::filesystem::path dir = device::state_dir() / "windows";
  // Made once per device, as the state folder.
  static std::mutex made_mutex;
  static std::string made;
  std::lock_guard lock(made_mutex);
  if (dir.native() == made) return dir;
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) made = dir.native();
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
  return change_table([&](Table& table) {
    std::erase_if(table.windows, [&](const WindowRecord& r) { return r.handle == record.handle; });
    table.windows.insert(table.windows.begin(), record);
    if (previous_foreground) {
      // Only a window that still lives was the foreground window.
      const bool live_foreground = std::any_of(table.windows.begin(), table.windows.end(),
                                               [&](const WindowRecord& r) { return r.handle == table.foreground; });
      *previous_foreground = live_foreground ? table.foreground : nullptr;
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
  TableLock lock(kernel::LockMode::shared);
  std::string current;
  if (lock.ok()) lock.read(&current);
  return current;
}

std::uint64_t version() {
  TableLock lock(kernel::LockMode::shared);
  if (!lock.ok()) return 0;
  lock.read();
  return lock.serial();
}

std::vector<WindowRecord> list() {
  TableLock lock(kernel::LockMode::shared);
  if (!lock.ok()) return {};
  std::vector<WindowRecord> windows = lock.read().windows;
  std::erase_if(windows, [](const WindowRecord& r) { return !live(r); });
  return windows;
}

std::optional<WindowRecord> find(HWND handle) {
  if (!handle) return std::nullopt;
  TableLock lock(kernel::LockMode::shared);
  if (!lock.ok()) return std::nullopt;
  for (WindowRecord& r : lock.read().windows) {
    if (r.handle == handle) {
      if (!live(r)) return std::nullopt;
      return std::move(r);
    }
  }
  return std::nullopt;
}

HWND foreground() {
  TableLock lock(kernel::LockMode::shared);
  if (!lock.ok()) return nullptr;
  Table table = lock.read();
  for (const WindowRecord& r : table.windows)
    if (r.handle == table.foreground) return live(r) ? r.handle : nullptr;
  return nullptr;
}

HWND home_screen() {
  TableLock lock(kernel::LockMode::shared);
  if (!lock.ok()) return nullptr;
  Table table = lock.read();
  for (const WindowRecord& r : table.windows)
    if (r.handle == table.home) return live(r) ? r.handle : nullptr;
  return nullptr;
}

std::vector<HWND> own_order() {
  TableLock lock(kernel::LockMode::shared);
  if (!lock.ok()) return {};
  const ProcessId self = this_process();
  std::vector<HWND> order;
  for (const WindowRecord& r : lock.read().windows)
    if (r.process == self) order.push_back(r.handle);
  return order;
}

}  // namespace table
}  // namespace platform::window
