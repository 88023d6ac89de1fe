#include "platform/kernel/ProcessIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/kernel/Decimal.h"

namespace platform::kernel {
namespace {

bool ended(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

// The next field after blanks; empty at the end.
std::string_view next_field(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return text = {};
  text.remove_prefix(start);
  const std::size_t end = text.find(' ');
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return field;
}

}  // namespace

std::optional<ProcessStatus> process_status(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  // The line is short: a command name of at most 64 bytes and about fifty numbers.
  char buffer[1024];
  ssize_t got;
  while ((got = ::read(file, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  ::close(file);
  if (got <= 0) return std::nullopt;
  std::string_view text(buffer, static_cast<std::size_t>(got));
  // The command name in parentheses may hold blanks and parentheses; the fields after it do not.
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  text.remove_prefix(close + 1);
  // Fields from the third on: state, the parent, then utime and stime at 14 and 15, starttime
  // at 22.
  ProcessStatus status;
  std::uint64_t user = 0, system = 0, parent = 0;
  for (int index = 3; index <= 22; ++index) {
    const std::string_view field = next_field(text);
    if (field.empty()) return std::nullopt;
    if (index == 3) status.state = field[0];
    if ((index == 4 && !parse_decimal(field, parent)) || (index == 14 && !parse_decimal(field, user)) ||
        (index == 15 && !parse_decimal(field, system)) || (index == 22 && !parse_decimal(field, status.start_time)))
      return std::nullopt;
  }
  status.cpu_ticks = user + system;
  status.parent = static_cast<int>(parent);
  return status;
}

ProcessId this_process() {
  static const ProcessId self{static_cast<int>(::getpid()), [] {
                                const std::optional<ProcessStatus> status = process_status(::getpid());
                                return status ? status->start_time : 0;
                              }()};
  return self;
}

bool is_alive(const ProcessId& process) {
  const std::optional<ProcessId> running = running_process(process.pid);
  return running && *running == process;
}

std::optional<ProcessId> running_process(int pid) {
  const std::optional<ProcessStatus> status = process_status(pid);
  if (!status || ended(status->state)) return std::nullopt;
  return ProcessId{pid, status->start_time};
}

}  // namespace platform::kernel
