#include "platform/notify/NotifyStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

namespace platform::notify {
namespace {

constexpr char kFileName[] = "notifications.txt";
constexpr char kTemporaryName[] = "notifications.txt.tmp";
constexpr char kLockName[] = "notifications.lock";

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_forbidden(char16_t c) {
  return c < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

// A lone surrogate would not survive the trip through the UTF-8 file.
bool valid_component(std::u16string_view component) {
  if (std::any_of(component.begin(), component.end(), is_forbidden)) return false;
  return utf8_to_utf16(utf16_to_utf8(component)) == component;
}

bool read_all(int file, std::string& text) {
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

bool write_all(int file, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(file, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool read_file(const std::filesystem::path& file, Registrations& registrations) {
  int opened = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    if (errno != ENOENT) return false;
    registrations = {};
    return true;
  }
  std::string text;
  bool complete = read_all(opened, text);
  ::close(opened);
  if (!complete) return false;
  registrations = parse(text);
  return true;
}

bool write_file(const std::filesystem::path& folder, const Registrations& registrations) {
  std::filesystem::path temporary = folder / kTemporaryName;
  int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  bool written = write_all(file, serialize(registrations));
  written = ::close(file) == 0 && written;
  if (written && ::rename(temporary.c_str(), (folder / kFileName).c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

// Holds state/notifications.lock exclusively for its scope. flock locks belong to the open file,
// so two threads of one process exclude each other as two processes do.
class StoreLock final {
 public:
  explicit StoreLock(const std::filesystem::path& folder) {
    file_ = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file_ < 0) return;
    int result;
    while ((result = ::flock(file_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
  }
  ~StoreLock() {
    if (file_ >= 0) ::close(file_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  bool held() const { return held_; }

 private:
  int file_ = -1;
  bool held_ = false;
};

}  // namespace

std::optional<std::u16string> program_path(std::u16string_view application) {
  std::vector<std::u16string_view> components;
  std::size_t start = 0;
  while (start <= application.size()) {
    std::size_t end = start;
    while (end < application.size() && !is_separator(application[end])) ++end;
    std::u16string_view component = application.substr(start, end - start);
    if (component == u"..") {
      if (components.empty()) return std::nullopt;
      components.pop_back();
    } else if (!component.empty() && component != u".") {
      if (!valid_component(component)) return std::nullopt;
      components.push_back(component);
    }
    start = end + 1;
  }
  if (components.empty()) return std::nullopt;
  std::u16string path;
  for (std::u16string_view component : components) {
    path += u'\\';
    path += component;
  }
  return path;
}

bool same_program(std::u16string_view a, std::u16string_view b) { return kernel::names_equal(a, b); }

bool set_time(Registrations& registrations, std::u16string_view program, std::optional<std::uint64_t> moment) {
  auto& times = registrations.times;
  auto found = std::find_if(times.begin(), times.end(),
                            [&](const TimeRegistration& entry) { return same_program(entry.program, program); });
  if (!moment) {
    if (found == times.end()) return false;
    times.erase(found);
    return true;
  }
  if (found == times.end()) {
    times.push_back({std::u16string(program), *moment});
    return true;
  }
  if (found->program == program && found->moment == *moment) return false;
  *found = {std::u16string(program), *moment};
  return true;
}

bool add_event(Registrations& registrations, std::u16string_view program, LONG event) {
  for (const EventRegistration& entry : registrations.events)
    if (entry.event == event && same_program(entry.program, program)) return false;
  registrations.events.push_back({std::u16string(program), event});
  return true;
}

bool clear_events(Registrations& registrations, std::u16string_view program) {
  return std::erase_if(registrations.events,
                       [&](const EventRegistration& entry) { return same_program(entry.program, program); }) > 0;
}

std::vector<TimeRegistration> take_due(Registrations& registrations, std::uint64_t local_now) {
  std::vector<TimeRegistration> due;
  std::erase_if(registrations.times, [&](const TimeRegistration& entry) {
    if (entry.moment > local_now) return false;
    due.push_back(entry);
    return true;
  });
  return due;
}

std::string serialize(const Registrations& registrations) {
  std::string out = "; Bellwick run-at-time and run-at-event registrations (UTF-8). Programs compare ignoring case.\n";
  for (const TimeRegistration& entry : registrations.times)
    out += "time\t" + platform::clock::moment_text(entry.moment) + "\t" + utf16_to_utf8(entry.program) + "\n";
  for (const EventRegistration& entry : registrations.events)
    out += "event\t" + std::to_string(entry.event) + "\t" + utf16_to_utf8(entry.program) + "\n";
  return out;
}

Registrations parse(std::string_view text) {
  Registrations registrations;
  while (!text.empty()) {
    // The file is only ever replaced whole, so a last line without its end was written by hand.
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find('\t');
    std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view kind = line.substr(0, first);
    std::string_view value = line.substr(first + 1, second - first - 1);
    std::optional<std::u16string> program = program_path(utf8_to_utf16(line.substr(second + 1)));
    if (!program) continue;
    if (kind == "time") {
      if (std::optional<std::uint64_t> moment = platform::clock::parse_moment(value)) set_time(registrations, *program, moment);
    } else if (kind == "event") {
      LONG event = 0;
      auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), event);
      if (error == std::errc() && stop == value.data() + value.size() && event > 0)
        add_event(registrations, *program, event);
    }
  }
  return registrations;
}

std::filesystem::path store_file() { return device::state_dir() / kFileName; }

bool read(Registrations& registrations) { return read_file(store_file(), registrations); }

bool modify(const std::function<bool(Registrations&)>& change) {
  std::filesystem::path folder = device::state_dir();
  StoreLock lock(folder);
  if (!lock.held()) return false;
  // Another process may have written since this one last read: change its version.
  Registrations registrations;
  if (!read_file(folder / kFileName, registrations)) return false;
  if (!change(registrations)) return true;
  return write_file(folder, registrations);
}

}  // namespace platform::notify
