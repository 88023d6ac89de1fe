// What tests of the display hardware reach beyond the device's own calls: restarting the
// emulated machine, moving its registers, and reading what it and its libraries were asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace platform::device {

// Restarts the emulated hardware from the current device's profile on the next use, in user
// mode with no yields counted. (A device switch rebuilds the memory the same way but keeps
// the mode and the count.) Pointers handed out before stay valid: old memory is kept for
// the process's life.
void restart_hardware();

// The reading a register gives while a hook is set: called for every read32 of (object,
// offset) with the value stored there. An empty function removes it.
void set_register_hook(const std::string& object, std::uint32_t offset,
                       std::function<std::uint32_t(std::uint32_t stored)> hook);
// Stores a value into a register from any thread (what the hardware would change itself).
void set_register(const std::string& object, std::uint32_t offset, std::uint32_t value);

// Words written into a slow object through write32/write_block since the machine started.
std::uint64_t slow_writes(const std::string& name);
// Calls of Sleep(0) since the machine started.
std::uint64_t yield_count();

struct LibraryCounts {
  int loads = 0;
  int frees = 0;
};
// By file name as the profile writes it, e.g. "gx.dll".
LibraryCounts library_counts(std::string_view name);
// Calls made into a library, oldest first, as "Name(argument, ...)" with numbers in decimal.
std::vector<std::string> library_calls(std::string_view name);

// The last AllKeys flag, and the last SHFullScreen state given for a window.
bool all_keys();
std::optional<DWORD> full_screen_state(HWND window);

}  // namespace platform::device
