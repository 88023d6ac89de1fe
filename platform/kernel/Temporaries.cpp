/*
 * Builds, parses and sweeps the temporary names used when a file is replaced whole. temporary_name
 * joins the file name, the marker, this process's pid and start time, and a serial.
 * parse_temporary_name reads such a name back. remove_leftover_temporaries uses
 * parse_temporary_name with writer_ended so that only this file's temporaries whose writer has
 * ended are unlinked.
 */
#include "platform/kernel/Temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "platform/kernel/Decimal.h"

namespace platform::kernel {
namespace {

// A number of decimal digits alone, no sign and no leading zero (as the writer made it).
bool decimal(std::string_view text, std::uint64_t& out) {
  // Refusing a leading zero such as "07" keeps each number to the one spelling std::to_string
  // writes.
  return !(text.size() > 1 && text[0] == '0') && parse_decimal(text, out);
}

}  // namespace

std::string temporary_name(std::string_view file_name) {
  // The serial goes up by one on every call from any thread, so one process never gives out a name
  // twice. For example, pid 412, start time 9000 and serial 0 give
  // "alarms.ini.bellwick-tmp-412-9000-0".
  static std::atomic<std::uint64_t> serial{0};
  const ProcessId writer = this_process();
  std::string name(file_name);
  name += temporary_marker;
  name += std::to_string(writer.pid) + "-" + std::to_string(writer.start_time) + "-" + std::to_string(serial++);
  return name;
}

std::optional<TemporaryName> parse_temporary_name(std::string_view name) {
  const std::size_t marker = name.rfind(temporary_marker);
  // The last marker is taken, so a file name that itself contains the marker still parses. A
  // marker at position 0 would leave no file name.
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view rest = name.substr(marker + temporary_marker.size());
  std::uint64_t numbers[3];
  for (int i = 0; i < 3; ++i) {
    // The first two numbers end at a dash and the third takes everything left, so "412-9000-0"
    // yields 412, 9000 and 0.
    const std::size_t dash = i < 2 ? rest.find('-') : rest.size();
    if (dash == std::string_view::npos || !decimal(rest.substr(0, dash), numbers[i])) return std::nullopt;
    rest.remove_prefix(i < 2 ? dash + 1 : dash);
  }
  // The pid is stored as an int, so 0 and values above INT_MAX are refused.
  if (numbers[0] == 0 || numbers[0] > INT_MAX) return std::nullopt;
  // file_name is a view into the caller's string and must not outlive it.
  return TemporaryName{name.substr(0, marker), ProcessId{static_cast<int>(numbers[0]), numbers[1]}};
}

// The temporaries of this process are never counted as ended, even while they are being written.
bool writer_ended(const ProcessId& writer) { return writer != this_process() && !is_alive(writer); }

std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  return file.parent_path() / temporary_name(file.filename().native());
}

void remove_leftover_temporaries(const std::filesystem::path& file) {
  const std::filesystem::path folder_path = file.parent_path().empty() ? "." : file.parent_path();
  const std::string file_name = file.filename().native();
  const int folder = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  // On success fdopendir takes over the descriptor and closedir closes it, so it is closed by hand
  // only when fdopendir fails.
  DIR* entries = ::fdopendir(folder);
  if (!entries) {
    ::close(folder);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::optional<TemporaryName> temporary = parse_temporary_name(entry->d_name);
    if (temporary && temporary->file_name == file_name && writer_ended(temporary->writer))
      ::unlinkat(::dirfd(entries), entry->d_name, 0);
  }
  ::closedir(entries);
}

}  // namespace platform::kernel
