// The run-at-time and run-at-event registrations of the device, kept in state/notifications.txt and
// shared by every process of the device. Writers take state/notifications.lock, read the file again,
// change it and replace it through a temporary file, so two processes registering at once both keep
// theirs; readers need no lock because the file is only ever replaced whole. CeRunAppAtTime,
// CeRunAppAtEvent, the device's service (`bellwick-device run`, `wake`, `notifications`) and tests
// all go through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace platform::notify {

struct TimeRegistration {
  std::u16string program;    // a device path as program_path() gives it
  std::uint64_t moment = 0;  // local time in FILETIME ticks
  bool operator==(const TimeRegistration&) const = default;
};

struct EventRegistration {
  std::u16string program;
  LONG event = 0;
  bool operator==(const EventRegistration&) const = default;
};

// At most one time registration per program, and no (program, event) pair twice; both lists in
// the order the registrations were first made.
struct Registrations {
  std::vector<TimeRegistration> times;
  std::vector<EventRegistration> events;
  bool operator==(const Registrations&) const = default;
};

// The form a program's path is kept in: '\' separators, one leading '\', no empty, "." or ".."
// components, the letter case as given. nullopt for a text that names no device file: empty, the
// root alone, ".." above the root, or a character the device forbids in names (control
// characters, ':' '*' '?' '"' '<' '>' '|', a lone surrogate).
std::optional<std::u16string> program_path(std::u16string_view application);
// Program paths compare as the device's file system compares names: ignoring case.
bool same_program(std::u16string_view a, std::u16string_view b);

// The changes, each returning whether anything changed. `program` must come from program_path().
// A time registration replaces the program's earlier one; none removes it.
bool set_time(Registrations& registrations, std::u16string_view program, std::optional<std::uint64_t> moment);
bool add_event(Registrations& registrations, std::u16string_view program, LONG event);
// Removes every event registration of the program.
bool clear_events(Registrations& registrations, std::u16string_view program);
// The time registrations whose moment is at or before `local_now` (ticks), in store order.
std::vector<TimeRegistration> find_due(const Registrations& registrations, std::uint64_t local_now);
// The same text for two time registrations exactly when they name the same program (ignoring
// case) at the same moment.
std::u16string registration_key(const TimeRegistration& registration);
// Removes each fired program's time registration that is still at the moment that fired: a
// program that registered again since keeps its new moment.
bool remove_fired(Registrations& registrations, const std::vector<TimeRegistration>& fired);

// The file's text: UTF-8, a comment line, then one line per registration, fields separated by a tab:
//   time<TAB>2024-12-12 07:00:00<TAB>\Program Files\Marn\Bellwick\Bellwick.exe
//   event<TAB>11<TAB>\Program Files\Marn\Bellwick\Bellwick.exe
// parse() skips every line it cannot read and folds duplicates as the changes above would.
std::string serialize(const Registrations& registrations);
Registrations parse(std::string_view text);

// state/notifications.txt of the current device.
std::filesystem::path store_file();

// The registrations as stored now (none when the file does not exist). False when the file exists
// but cannot be read.
bool read(Registrations& registrations);
// Runs `change` on the current registrations under the device's lock and stores the result when
// it returns true. False when the store cannot be read or written; nothing is changed then.
bool modify(const std::function<bool(Registrations&)>& change);

}  // namespace platform::notify
