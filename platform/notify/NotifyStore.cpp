/*
 * Keeps the device's run-at-time and run-at-event registrations as a tab-separated UTF-8 text
 * file, and provides the in-memory changes applied to them. set_time, add_event, clear_events,
 * find_due, remove_fired, serialize and parse work only on a Registrations value; read() and
 * modify() connect them to the file. modify() takes the exclusive lock, reads the file again under
 * it, runs the caller's change and writes the whole text back only when the change reports one.
 * Programs are matched ignoring case throughout: same_program() in the changes, folded keys in
 * parse() and remove_fired().
 */
#include "platform/notify/NotifyStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/StateFile.h"
#include "platform/kernel/Utf.h"
#include "platform/locale/NameFold.h"
#include "win32/kernel.h"

namespace platform::notify {
namespace {

constexpr char kFileName[] = "notifications.txt";
constexpr char kLockName[] = "notifications.lock";

// A missing file is a successful read of no registrations. Only a failed read returns false, and
// `registrations` is then left as it was.
bool read_store(const std::filesystem::path& file, Registrations& registrations) {
  std::string text;
  switch (kernel::read_file(file, text)) {
    case kernel::ReadResult::read:
      registrations = parse(text);
      return true;
    case kernel::ReadResult::missing:
      registrations = {};
      return true;
    case kernel::ReadResult::failed:
      break;
  }
  return false;
}

// Equal for two programs exactly when same_program() holds: the device's folding keeps lengths.
std::u16string program_key(std::u16string_view program) { return locale::fold_name(program); }

}  // namespace

// Each component gets one leading '\', so "a/b/x.exe" becomes "\a\b\x.exe". A text the device
// rejects, or one with no components (the root alone), gives nullopt.
std::optional<std::u16string> program_path(std::u16string_view application) {
  std::optional<std::vector<std::u16string_view>> components = kernel::device_path_components(application);
  if (!components || components->empty()) return std::nullopt;
  std::u16string path;
  for (std::u16string_view component : *components) {
    path += u'\\';
    path += component;
  }
  return path;
}

bool same_program(std::u16string_view a, std::u16string_view b) { return kernel::names_equal(a, b); }

// The program's entry is found ignoring case, so only one entry per program is ever touched.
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
  // Only the same spelling at the same moment counts as no change. Otherwise the entry is
  // overwritten in its place and takes the new spelling of the path.
  if (found->program == program && found->moment == *moment) return false;
  *found = {std::u16string(program), *moment};
  return true;
}

// The same event for the same program (ignoring case) changes nothing. A new pair goes to the end,
// so the list keeps the order of first registration.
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

// The bound is inclusive: an entry whose moment equals local_now is due. The entries are returned
// by value, so later changes to `registrations` do not affect them.
std::vector<TimeRegistration> find_due(const Registrations& registrations, std::uint64_t local_now) {
  std::vector<TimeRegistration> due;
  for (const TimeRegistration& entry : registrations.times)
    if (entry.moment <= local_now) due.push_back(entry);
  return due;
}

std::u16string registration_key(const TimeRegistration& registration) {
  // The key is the folded path, a tab, then the moment in decimal ticks; for "\A.exe" at moment 5
  // it is the fold of "\A.exe" followed by "\t5".
  const std::string moment = std::to_string(registration.moment);
  return program_key(registration.program) + u'\t' + std::u16string(moment.begin(), moment.end());
}

bool remove_fired(Registrations& registrations, const std::vector<TimeRegistration>& fired) {
  // A stored entry is erased only when both its program (ignoring case) and its moment match a
  // fired one, and every such entry is erased.
  std::unordered_set<std::u16string> keys;
  for (const TimeRegistration& entry : fired) keys.insert(registration_key(entry));
  return std::erase_if(registrations.times,
                       [&](const TimeRegistration& entry) { return keys.contains(registration_key(entry)); }) > 0;
}

std::string serialize(const Registrations& registrations) {
  // This comment line has no tab, so parse() skips it.
  std::string out = "; Bellwick run-at-time and run-at-event registrations (UTF-8). Programs compare ignoring case.\n";
  for (const TimeRegistration& entry : registrations.times)
    out += "time\t" + platform::clock::moment_text(entry.moment) + "\t" + utf16_to_utf8(entry.program) + "\n";
  for (const EventRegistration& entry : registrations.events)
    out += "event\t" + std::to_string(entry.event) + "\t" + utf16_to_utf8(entry.program) + "\n";
  return out;
}

Registrations parse(std::string_view text) {
  Registrations registrations;
  // Where each program's time registration is, and which events are there: a store of many
  // registrations reads in linear time.
  std::unordered_map<std::u16string, std::size_t> time_at;
  std::unordered_set<std::u16string> events;
  // Each pass removes one line from the front of `text`, so the loop ends once everything is
  // consumed, including a last line without '\n'.
  while (!text.empty()) {
    // The file is only ever replaced whole, so a last line without its end was written by hand.
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find('\t');
    std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    // A line needs at least two tabs. Everything after the second tab, further tabs included, is
    // the program.
    if (second == std::string_view::npos) continue;
    std::string_view kind = line.substr(0, first);
    std::string_view value = line.substr(first + 1, second - first - 1);
    // The path is normalized just as a registering call stores it, so hand-written '/' or doubled
    // separators match stored paths.
    std::optional<std::u16string> program = program_path(utf8_to_utf16(line.substr(second + 1)));
    if (!program) continue;
    if (kind == "time") {
      std::optional<std::uint64_t> moment = platform::clock::parse_moment(value);
      if (!moment) continue;
      // As set_time() does: a later line replaces the program's earlier one in its place.
      auto [found, added] = time_at.try_emplace(program_key(*program), registrations.times.size());
      if (added)
        registrations.times.push_back({std::move(*program), *moment});
      else
        registrations.times[found->second] = {std::move(*program), *moment};
    } else if (kind == "event") {
      LONG event = 0;
      auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), event);
      // The number must fill the whole field and be positive, so "x", "11a" and "-3" are all
      // skipped.
      if (error != std::errc() || stop != value.data() + value.size() || event <= 0) continue;
      const std::string number = std::to_string(event);
      // Keyed by folded program, a tab and the decimal event, so "\A.exe" and "\a.EXE" with event
      // 11 are one registration, and the first line's spelling is kept.
      if (events.insert(program_key(*program) + u'\t' + std::u16string(number.begin(), number.end())).second)
        registrations.events.push_back({std::move(*program), event});
    }
  }
  return registrations;
}

std::filesystem::path store_file() { return device::state_dir() / kFileName; }

bool read(Registrations& registrations) { return read_store(store_file(), registrations); }

bool modify(const std::function<bool(Registrations&)>& change) {
  std::filesystem::path folder = device::state_dir();
  kernel::StateLock lock(folder / kLockName, kernel::LockMode::exclusive);
  // Without the lock nothing is read or written, and the call fails.
  if (!lock.held()) return false;
  // Another process may have written since this one last read: change its version.
  Registrations registrations;
  // An unreadable store fails the call before `change` runs, so such a file is never replaced with
  // what `change` makes of an empty list.
  if (!read_store(folder / kFileName, registrations)) return false;
  // A change that reports nothing changed succeeds without touching the file.
  if (!change(registrations)) return true;
  return kernel::replace_file(folder / kFileName, serialize(registrations));
}

}  // namespace platform::notify
