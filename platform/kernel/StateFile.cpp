/*
 * Opens state files only as regular files reached without a final symbolic link, and builds on
 * that the scoped flock, bounded whole-file reads, and replacement by writing a temporary and
 * renaming it over the file. StateFile keeps the open descriptor and stat identity of the last
 * version it read or wrote. refresh compares a fresh lstat with that identity and reads again only
 * when they differ. hold is where the kept descriptor is closed or swapped, so every change of the
 * seen version goes through it.
 */
#include "platform/kernel/StateFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/kernel/Temporaries.h"

namespace platform::kernel {
namespace {

// Writes and renames; the written file stays open for the caller (-1 on failure).
int write_and_rename(const std::filesystem::path& file, std::string_view text) {
  const std::filesystem::path temporary = temporary_beside(file);
  // O_EXCL makes the open fail when the name already exists, so this writer never writes into a
  // file another one made.
  int written = open_state_file(temporary, O_RDWR | O_CREAT | O_EXCL, 0644);
  // The rename happens only after the whole text is written, so the file is never replaced by a
  // part. On failure the temporary is closed and unlinked, and -1 is returned.
  if (written >= 0 && (!write_at(written, text, 0) || ::rename(temporary.c_str(), file.c_str()) != 0)) {
    ::close(written);
    ::unlink(temporary.c_str());
    written = -1;
  }
  // Runs on success and failure alike, including when the temporary could not be opened.
  remove_leftover_temporaries(file);
  return written;
}

}  // namespace

int open_state_file_at(int folder, const char* name, int flags, mode_t mode) {
  // Not blocking, so that a FIFO in the file's place cannot hold the open up.
  int file;
  // O_NOFOLLOW makes a final link fail with ELOOP instead of opening its target.
  while ((file = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
  }
  if (file < 0) return -1;
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    // When fstat itself fails, status is still zeroed, so S_ISDIR is false and the error is ENXIO.
    const int error = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    ::close(file);
    errno = error;
    return -1;
  }
  ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
  return file;
}

int open_state_file(const std::filesystem::path& file, int flags, mode_t mode) {
  return open_state_file_at(AT_FDCWD, file.c_str(), flags, mode);
}

std::string kind_of_entry(const std::filesystem::path& path) {
  struct stat status {};
  // lstat, not stat, so a link is reported as a link rather than as whatever it points to.
  if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return {};
  if (S_ISLNK(status.st_mode)) return "a symbolic link";
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "a device file";
}

bool lock_file(int file, LockMode mode) {
  int result;
  while ((result = ::flock(file, mode == LockMode::exclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

bool write_at(int file, std::string_view text, off_t offset) {
  while (!text.empty()) {
    ssize_t written = ::pwrite(file, text.data(), text.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

bool read_whole(int file, std::string& contents, off_t limit) {
  contents.clear();
  char buffer[16384];
  for (;;) {
    // Each read starts at the bytes already kept, so the descriptor's position plays no part.
    ssize_t got = ::pread(file, buffer, sizeof buffer, static_cast<off_t>(contents.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // Checked before appending: with a 16 MiB limit, a file of exactly 16 MiB passes and one byte
    // more fails.
    if (static_cast<off_t>(contents.size()) + got > limit) return false;
    contents.append(buffer, static_cast<std::size_t>(got));
    // A regular file reads short only at its end.
    if (static_cast<std::size_t>(got) < sizeof buffer) return true;
  }
}

StateLock::StateLock(const std::filesystem::path& lock_file_path, LockMode mode) : mode_(mode) {
  // When the open or the flock fails, file_ stays -1 and held() reports false.
  int file = open_state_file(lock_file_path, O_RDWR | O_CREAT, 0600);
  if (file < 0) return;
  if (!lock_file(file, mode)) {
    ::close(file);
    return;
  }
  file_ = file;
}

StateLock::~StateLock() {
  if (file_ >= 0) ::close(file_);
}

ReadResult read_file(const std::filesystem::path& file, std::string& text, off_t limit) {
  int opened = open_state_file(file, O_RDONLY);
  if (opened < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
  std::string contents;
  bool complete = read_whole(opened, contents, limit);
  ::close(opened);
  if (!complete) return ReadResult::failed;
  text = std::move(contents);
  return ReadResult::read;
}

bool replace_file(const std::filesystem::path& file, std::string_view text) {
  int written = write_and_rename(file, text);
  if (written < 0) return false;
  ::close(written);
  return true;
}

StateFile::Version StateFile::Version::of(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool StateFile::Version::operator==(const Version& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

StateFile::StateFile(std::filesystem::path file) : path_(std::move(file)) {}

StateFile::~StateFile() { hold(-1, std::nullopt); }

StateFile::StateFile(StateFile&& other) noexcept
    : path_(std::move(other.path_)), looked_(other.looked_), seen_(other.seen_), held_(std::exchange(other.held_, -1)) {
  other.looked_ = false;
}

StateFile& StateFile::operator=(StateFile&& other) noexcept {
  if (this != &other) {
    // hold closes this object's own descriptor before taking the other's.
    hold(std::exchange(other.held_, -1), other.seen_);
    path_ = std::move(other.path_);
    looked_ = std::exchange(other.looked_, false);
  }
  return *this;
}

void StateFile::hold(int file, std::optional<Version> version) {
  if (held_ >= 0) ::close(held_);
  held_ = file;
  seen_ = version;
}

void StateFile::forget() {
  hold(-1, std::nullopt);
  looked_ = false;
}

StateFile::Look StateFile::refresh(std::string& text) {
  struct stat status {};
  if (::lstat(path_.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      forget();
      return Look::failed;
    }
    // A file missing at this look and the last one is unchanged. The first look at an absent file
    // gives missing, and a second gives unchanged.
    bool known = looked_ && !seen_;
    hold(-1, std::nullopt);
    looked_ = true;
    return known ? Look::unchanged : Look::missing;
  }
  if (looked_ && seen_ && *seen_ == Version::of(status)) return Look::unchanged;

  // Identity and text come from the same open file, so a replacement racing with this read is
  // noticed at the next look.
  int opened = open_state_file(path_, O_RDONLY);
  // The file was removed between the lstat and the open.
  if (opened < 0 && errno == ENOENT) {
    hold(-1, std::nullopt);
    looked_ = true;
    return Look::missing;
  }
  std::string contents;
  // fstat on the opened descriptor replaces the lstat result, so the version kept is that of the
  // text actually read.
  if (opened < 0 || ::fstat(opened, &status) != 0 || !read_whole(opened, contents)) {
    if (opened >= 0) ::close(opened);
    forget();
    return Look::failed;
  }
  hold(opened, Version::of(status));
  looked_ = true;
  text = std::move(contents);
  return Look::read;
}

bool StateFile::replace(std::string_view text) {
  int written = write_and_rename(path_, text);
  struct stat status {};
  // The written descriptor now names the renamed file, so its fstat is the version this replace
  // put in place.
  if (written < 0 || ::fstat(written, &status) != 0) {
    if (written >= 0) ::close(written);
    forget();
    return false;
  }
  hold(written, Version::of(status));
  looked_ = true;
  return true;
}

}  // namespace platform::kernel
