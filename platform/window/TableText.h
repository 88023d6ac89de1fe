// The text of the device's window table, as TableFile.h keeps it: a line each for the next
// handle to give out, the foreground window and the home screen, a line naming the programs
// awaited while a table made anew is filled again, then a line for each window, the top of the
// z-order first, its fields separated by tabs and its texts escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/Decimal.h"
#include "platform/window/WindowTable.h"

namespace platform::window {

// No window of the device has a smaller handle.
inline constexpr std::uintptr_t first_handle = 0x10000;

inline HWND to_handle(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }
inline std::uintptr_t to_number(HWND handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Every number of the table is written as a plain decimal field.
using kernel::parse_decimal;

// The programs that must publish their windows again in a table made anew, and until when the
// device waits for them (milliseconds of the host's monotonic clock).
struct AwaitedPrograms {
  std::uint64_t until = 0;
  std::vector<ProcessId> processes;
};

struct Table {
  std::uintptr_t next = first_handle;
  HWND foreground = nullptr;
  HWND home = nullptr;
  AwaitedPrograms awaited;
  std::vector<WindowRecord> windows;  // top of the z-order first
};

// The table a text holds; none when any line is not as format_table() writes it (the file
// was damaged).
std::optional<Table> parse_table(std::string_view text);
std::string format_table(const Table& table);

}  // namespace platform::window
