#include "tools/skin-compiler/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tools/skin-compiler/Descriptor.h"

namespace skin_compiler {
namespace {

std::string too_large(std::size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

}  // namespace

std::string file_type_fault(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

bool read_input_file(const std::filesystem::path& path, std::size_t limit, std::string_view cannot_open,
                     std::string& bytes, std::string& reason) {
  // The type is known before anything is opened: opening a pipe waits for a writer.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    reason = cannot_open;
    return false;
  }
  if (reason = file_type_fault(status.st_mode); !reason.empty()) return false;
  if (static_cast<std::uintmax_t>(status.st_size) > limit) {
    reason = too_large(limit);
    return false;
  }
  // Without waiting, and checked again on what was opened, in case the name changed hands.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    reason = cannot_open;
    return false;
  }
  if (fstat(file.get(), &status) != 0 || !(reason = file_type_fault(status.st_mode)).empty()) {
    if (reason.empty()) reason = cannot_open;
    return false;
  }
  // A file may hold more than its size says (the kernel's own files say 0): one byte past
  // the bound tells it is too large.
  std::string content;
  char buffer[64 * 1024];
  while (content.size() <= limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - content.size());
    const ssize_t got = read(file.get(), buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      reason = std::string("cannot read the file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (content.size() > limit) {
    reason = too_large(limit);
    return false;
  }
  bytes = std::move(content);
  reason.clear();
  return true;
}

}  // namespace skin_compiler
