// clock: the device clock shared by every process of the device.
#include "platform/kernel/Clock.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "tools/device/Tool.h"
#include "win32/kernel.h"

namespace device_tool {
namespace {

constexpr char kTimeFormat[] = "\"YYYY-MM-DD HH:MM[:SS]\"";

std::string time_text(std::uint64_t ticks) {
  FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME time{};
  if (!FileTimeToSystemTime(&file_time, &time)) return "(out of range)";
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond);
  return text;
}

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", every field with all its digits, and a
// date and time that exist.
std::optional<std::uint64_t> parse_time(std::string_view text) {
  constexpr std::string_view pattern = "0000-00-00 00:00:00";
  if (text.size() != 16 && text.size() != pattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '0' ? !digit : text[i] != pattern[i]) return std::nullopt;
  }
  auto field = [&](std::size_t at, std::size_t length) {
    WORD value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = static_cast<WORD>(value * 10 + (text[i] - '0'));
    return value;
  };
  SYSTEMTIME time{field(0, 4), field(5, 2), 0, field(8, 2), field(11, 2), field(14, 2), 0, 0};
  if (text.size() == pattern.size()) time.wSecond = field(17, 2);
  FILETIME file_time{};
  if (!SystemTimeToFileTime(&time, &file_time)) return std::nullopt;
  return (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
}

}  // namespace

int clock_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device clock\n"
                 "       bellwick-device clock set "
              << kTimeFormat
              << "\n"
                 "       bellwick-device clock reset\n"
                 "Prints the device time, sets it (every program of the device follows at once), or puts\n"
                 "the device back on host time.\n";
    return 0;
  }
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
    std::optional<std::uint64_t> ticks = parse_time(arguments[1]);
    if (!ticks) return fail(kBadInput, "clock set: invalid time '" + arguments[1] + "' (expected " + kTimeFormat + ")");
    if (!platform::clock::set_local_now(*ticks)) return fail(kFailed, "clock set: cannot store the device clock");
  } else if (action == "reset") {
    if (arguments.size() > 1) return fail(kBadInput, "clock reset: unexpected argument '" + arguments[1] + "'");
    if (!platform::clock::reset_device_offset()) return fail(kFailed, "clock reset: cannot store the device clock");
  } else {
    return fail(kBadInput, "clock: unknown action '" + action + "' (expected set or reset)");
  }
  std::cout << time_text(platform::clock::local_now()) << "\n";
  return 0;
}

}  // namespace device_tool
