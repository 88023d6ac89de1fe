// notifications: list, make and clear the device's run-at-time and wake-up registrations.
#include <iostream>
#include <optional>
#include <string>

#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "platform/kernel/Clock.h"
#include "tools/device/Tool.h"
#include "win32/kernel.h"
#include "win32/notify.h"

namespace device_tool {
namespace {

// The time format as messages show it, quotes included, because a date and a time are two words
// and must reach the tool as one argument.
constexpr char kTimeFormat[] = "\"YYYY-MM-DD HH:MM[:SS]\"";
constexpr char kProgramExample[] = "a device path such as \\Program Files\\Marn\\Bellwick\\Bellwick.exe";

// Converts a stored UTF-16 program path to UTF-8 for console output.
std::string device_text(std::u16string_view text) { return platform::utf16_to_utf8(text); }

// Reads the whole store once, then prints every time registration before the event registrations.
// It returns kFailed only when the store cannot be read, and 0 otherwise, including when both
// lists are empty.
int list() {
  platform::notify::Registrations registrations;
  if (!platform::notify::read(registrations))
    return fail(kFailed, "notifications: cannot read " + platform::notify::store_file().string());
  for (const platform::notify::TimeRegistration& entry : registrations.times)
    std::cout << "time    " << platform::clock::moment_text(entry.moment) << "  " << device_text(entry.program)
              << "\n";
  for (const platform::notify::EventRegistration& entry : registrations.events) {
    // Wake-up events get their own label; any other event code is printed as its number.
    if (entry.event == NOTIFICATION_EVENT_WAKEUP)
      std::cout << "wakeup  " << device_text(entry.program) << "\n";
    else
      std::cout << "event " << entry.event << "  " << device_text(entry.program) << "\n";
  }
  if (registrations.times.empty() && registrations.events.empty()) std::cout << "no registrations\n";
  return 0;
}

// The program argument in the form the store keeps; nullopt after printing the error.
std::optional<std::u16string> program_argument(const std::string& action, const Arguments& words, int& status) {
  // status is written only on failure, and the caller returns it when nullopt comes back.
  if (words.empty()) {
    status = fail(kBadInput, "notifications " + action + ": missing the program (" + kProgramExample + ")");
    return std::nullopt;
  }
  // Only the first word is the program. program_path decides whether it is acceptable and gives
  // the form the store keeps, or nullopt.
  std::optional<std::u16string> program = platform::notify::program_path(platform::utf8_to_utf16(words[0]));
  // The optional is returned even when empty, so the caller sees nullopt together with the status
  // set here.
  if (!program) status = fail(kBadInput, "notifications " + action + ": '" + words[0] + "' is not " + kProgramExample);
  return program;
}

// words[0] is the program; the remaining words are one time and/or --wakeup, in any order.
int add(const Arguments& words) {
  int status = 0;
  std::optional<std::u16string> program = program_argument("add", words, status);
  if (!program) return status;
  bool wakeup = false;
  std::optional<std::string> time;
  // The scan starts at 1 because words[0] was consumed. A second non-flag word is rejected with a
  // hint to quote, since an unquoted date and time arrive as two words.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "--wakeup") {
      wakeup = true;
    } else if (!time) {
      time = words[i];
    } else {
      return fail(kBadInput,
                  "notifications add: unexpected argument '" + words[i] + "' (quote the time: " + kTimeFormat + ")");
    }
  }
  // Exactly one of the two must be given. With neither, both sides are false; with both, as in
  // "add P --wakeup T", both are true; either case fails here.
  if (wakeup == time.has_value())
    return fail(kBadInput, std::string("notifications add: give either a time ") + kTimeFormat + " or --wakeup");
  if (wakeup) {
    if (!CeRunAppAtEvent(program->c_str(), NOTIFICATION_EVENT_WAKEUP))
      return fail(kFailed, "notifications add: cannot store the registration");
    std::cout << "wakeup  " << device_text(*program) << "\n";
    return 0;
  }
  std::optional<std::uint64_t> moment = platform::clock::parse_moment(*time);
  if (!moment) return fail(kBadInput, "notifications add: invalid time '" + *time + "' (expected " + kTimeFormat + ")");
  // The 64-bit moment is split into its low and high 32 bits for FILETIME; for example
  // 0x0000000100000002 gives low 2 and high 1.
  const FILETIME file_time{static_cast<DWORD>(*moment), static_cast<DWORD>(*moment >> 32)};
  SYSTEMTIME fields{};
  // A failed conversion or a failed registration gives the same error; the short-circuit skips
  // registering when conversion fails.
  if (!FileTimeToSystemTime(&file_time, &fields) || !CeRunAppAtTime(program->c_str(), &fields))
    return fail(kFailed, "notifications add: cannot store the registration");
  std::cout << "time    " << platform::clock::moment_text(*moment) << "  " << device_text(*program) << "\n";
  return 0;
}

// Takes exactly one word, the program; any extra word is rejected before anything is changed.
int clear(const Arguments& words) {
  int status = 0;
  std::optional<std::u16string> program = program_argument("clear", words, status);
  if (!program) return status;
  if (words.size() > 1) return fail(kBadInput, "notifications clear: unexpected argument '" + words[1] + "'");
  // Clearing takes two calls: no time, then the none event, one for each kind of registration. If
  // the first call fails, the second is not attempted.
  if (!CeRunAppAtTime(program->c_str(), nullptr) || !CeRunAppAtEvent(program->c_str(), NOTIFICATION_EVENT_NONE))
    return fail(kFailed, "notifications clear: cannot store the change");
  std::cout << "cleared " << device_text(*program) << "\n";
  return 0;
}

}  // namespace

// With no words it lists; otherwise the first word picks add or clear, which receive the remaining
// words.
int notifications_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device notifications\n"
                 "       bellwick-device notifications add PROGRAM "
              << kTimeFormat
              << "\n"
                 "       bellwick-device notifications add PROGRAM --wakeup\n"
                 "       bellwick-device notifications clear PROGRAM\n"
                 "Lists the run-at-time and wake-up registrations, registers PROGRAM (a device path such as\n"
                 "\\Program Files\\Marn\\Bellwick\\Bellwick.exe) to start at a time on the device clock or\n"
                 "after a wake-up, or clears both of its registrations. A new time replaces the program's\n"
                 "earlier one; `bellwick-device run` starts the programs, `bellwick-device wake` wakes them.\n";
    return 0;
  }
  // Options are checked over every word before dispatch, so --wakeup passes here in any position.
  // clear then rejects it as an extra argument, and in the action position it is an unknown
  // action.
  for (const std::string& word : arguments)
    if (word.starts_with("-") && word != "--wakeup")
      return fail(kBadInput, "notifications: unknown option '" + word + "'");
  if (arguments.empty()) return list();
  // The action word is dropped so that add and clear see the program as words[0].
  Arguments rest(arguments.begin() + 1, arguments.end());
  if (arguments[0] == "add") return add(rest);
  if (arguments[0] == "clear") return clear(rest);
  return fail(kBadInput, "notifications: unknown action '" + arguments[0] + "' (expected add or clear)");
}

}  // namespace device_tool
