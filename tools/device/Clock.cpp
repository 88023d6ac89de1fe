// clock: the device clock shared by every process of the device.
#include "platform/kernel/Clock.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "tools/device/Tool.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace device_tool {
namespace {

// The quotes are part of the text because the time holds a space and must reach the tool as one
// argument.
constexpr char kTimeFormat[] = "\"YYYY-MM-DD HH:MM[:SS]\"";

// Whole seconds: the clock is shown as the user sets it.
std::string time_text(std::uint64_t ticks) {
  // Ticks count 100-nanosecond units, so dropping the remainder truncates to the second: 12.7
  // seconds prints as 12.
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  return platform::clock::moment_text(ticks - ticks % kTicksPerSecond);
}

}  // namespace

int clock_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device clock\n"
                 "       bellwick-device clock set "
              << kTimeFormat
              << "\n"
                 "       bellwick-device clock reset\n"
                 "Prints the device time, sets it (every program of the device follows at once, and its\n"
                 "windows are told with WM_TIMECHANGE), or puts the device back on host time.\n";
    return 0;
  }
  // With no action the current device time is printed; set and reset also print it after changing
  // the clock.
  if (arguments.empty()) {
    std::cout << time_text(platform::clock::local_now()) << "\n";
    return 0;
  }
  const std::string& action = arguments[0];
  if (action == "set") {
    if (arguments.size() < 2) return fail(kBadInput, std::string("clock set: missing the time ") + kTimeFormat);
    if (arguments.size() > 2)
      return fail(kBadInput,
                  "clock set: unexpected argument '" + arguments[2] + "' (quote the time: " + kTimeFormat + ")");
    std::optional<std::uint64_t> ticks = platform::clock::parse_moment(arguments[1]);
    if (!ticks) return fail(kBadInput, "clock set: invalid time '" + arguments[1] + "' (expected " + kTimeFormat + ")");
    // The 64-bit tick count is split into FILETIME's low and high 32-bit halves, in that order.
    const FILETIME file_time{static_cast<DWORD>(*ticks), static_cast<DWORD>(*ticks >> 32)};
    SYSTEMTIME local{};
    // SetLocalTime takes local time, so the parsed moment is stored as the user typed it, with no
    // zone shift.
    if (!FileTimeToSystemTime(&file_time, &local) || !SetLocalTime(&local))
      return fail(kFailed, "clock set: cannot store the device clock");
  } else if (action == "reset") {
    if (arguments.size() > 1) return fail(kBadInput, "clock reset: unexpected argument '" + arguments[1] + "'");
    if (!platform::clock::reset_device_offset()) return fail(kFailed, "clock reset: cannot store the device clock");
    // Back on host time is a new time too, as SetLocalTime would announce it.
    PostMessageW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0);
  } else {
    return fail(kBadInput, "clock: unknown action '" + action + "' (expected set or reset)");
  }
  // The time is read back after the change, so the output shows what the clock now holds.
  std::cout << time_text(platform::clock::local_now()) << "\n";
  return 0;
}

}  // namespace device_tool
