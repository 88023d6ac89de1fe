#include "tools/skin-compiler/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "tools/skin-compiler/Descriptor.h"
#include "tools/skin-compiler/InputFile.h"

namespace skin_compiler {
namespace {

// Tries this many names for the temporary before giving up; another writer of the same
// output takes one name at most.
constexpr int kTemporaryAttempts = 100;

std::string with_errno(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool is_null_device(const struct stat& status) {
  struct stat null_device {};
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         status.st_rdev == null_device.st_rdev;
}

// A new file beside the output, under a name nobody else holds: it is created, never opened
// where something already stands (a file, a pipe or a link left there). -1 on failure.
int create_temporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = path;
    temporary += "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool is_null_device(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && is_null_device(status);
}

std::string output_fault(const std::filesystem::path& path) {
  struct stat status {};
  // Nothing there, or nothing this program could reach: the write itself says why it fails.
  if (::lstat(path.c_str(), &status) != 0) return {};
  if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode) || is_null_device(status)) return {};
  return file_type_fault(status.st_mode) + ", so it is not replaced";
}

bool write_output_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& reason) {
  if (reason = output_fault(path); !reason.empty()) return false;
  if (is_null_device(path)) {
    // Written into, as into any null device: no temporary may be made in its folder.
    Descriptor device(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (device.get() < 0 || !write_all(device.get(), bytes) || !device.close()) {
      reason = with_errno("cannot write the file");
      return false;
    }
    return true;
  }
  std::filesystem::path temporary;
  Descriptor file(create_temporary(path, temporary));
  if (file.get() < 0) {
    reason = with_errno("cannot write the file");
    return false;
  }
  const bool written = write_all(file.get(), bytes) && file.close();
  const int write_error = errno;
  // Checked again at the last moment: what stands there now is what the rename replaces.
  if (written) reason = output_fault(path);
  if (!written || !reason.empty() || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (reason.empty()) reason = "cannot write the file: " + std::string(std::strerror(written ? errno : write_error));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace skin_compiler
