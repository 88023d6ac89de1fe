/*
 * Reads another process's start-up environment from /proc/PID/environ and looks up one variable in
 * it. environment_of gathers the raw NUL-separated text in chunks, with a size bound, and variable
 * then scans that text entry by entry.
 */
#include "tools/device/ProcessEnvironment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/kernel/DeviceFiles.h"

namespace device_tool {
namespace {

// 1 MiB bound: an environ file longer than this gives nullopt.
constexpr std::size_t kEnvironmentLimit = 1 << 20;

}  // namespace

std::optional<std::string> environment_of(int pid) {
  platform::kernel::Descriptor file(
      ::open(("/proc/" + std::to_string(pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    // Reads interrupted by a signal are retried; end of file returns everything gathered so far.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kEnvironmentLimit) return std::nullopt;
  }
}

std::optional<std::string> variable(std::string_view environment, std::string_view name) {
  while (!environment.empty()) {
    const std::size_t end = environment.find('\0');
    const std::string_view entry = environment.substr(0, end);
    // The name must be followed directly by '=', so an entry "PATHX=1" does not match the name
    // "PATH".
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return std::string(entry.substr(name.size() + 1));
    // The last entry may lack a terminating NUL; npos ends the scan after that entry has been
    // checked.
    if (end == std::string_view::npos) break;
    environment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace device_tool
