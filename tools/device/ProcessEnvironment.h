// The start-up environment of another process, as /proc shows it, and its variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace device_tool {

// A process's start-up environment (NUL-separated), read through /proc up to a bound far
// above what a shell hands its programs; none when it cannot be read (another user's process,
// a kernel thread, one that has ended) or passes the bound.
std::optional<std::string> environment_of(int pid);

// The value of the variable `name` in such an environment; none when it is missing or empty.
std::optional<std::string> variable(std::string_view environment, std::string_view name);

}  // namespace device_tool
