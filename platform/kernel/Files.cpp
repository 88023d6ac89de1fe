// Serves: CreateFileW, ReadFile, WriteFile, SetFilePointer, GetFileSize, SetEndOfFile,
// FlushFileBuffers, DeleteFileW, MoveFileExW, CopyFileW, CreateDirectoryW, RemoveDirectoryW,
// GetFileAttributesW, GetFileAttributesExW.
// Share modes hold between handles of one process and across the processes of the device:
// every open takes open-file-description locks on reserved bytes far beyond any data, and a
// file that anyone holds open cannot be deleted, moved or replaced, as on the device.
// Every name is resolved beneath fs/ and used relative to its open folder, never through a
// symbolic link: a link in fs/ (an installed program) and whatever lies behind a linked
// folder can be neither opened, created, copied, moved nor deleted (ERROR_ACCESS_DENIED).
// A device whose storage is full (StorageTestHooks.h: the file state/storage-full) takes no more
// data: every write of bytes fails with ERROR_DISK_FULL, as the host's full disk would make it.
// Not supported: overlapped I/O, security attributes, template files, attributes given at
// creation (a new file is a plain writable file), MOVEFILE flags other than
// MOVEFILE_REPLACE_EXISTING.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DeviceFiles.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/StorageTestHooks.h"
#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

// Reserved lock bytes: one per fact about an open, so the full sharing rule can be asked
// of the locks that every other open of the file holds.
constexpr off_t kShareBytes = off_t{1} << 62;
constexpr off_t kHasRead = 0;
constexpr off_t kHasWrite = 1;
constexpr off_t kDeniesRead = 2;
constexpr off_t kDeniesWrite = 3;
constexpr off_t kShareByteCount = 4;

// Serialises the check-then-lock of share modes between all openers of one file. A flock
// needs no write access and, like the share locks, belongs to the open file description.
class ShareGuard final {
 public:
  explicit ShareGuard(int fd) : fd_(fd) {
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    locked_ = result == 0;
  }
  ~ShareGuard() {
    if (locked_) ::flock(fd_, LOCK_UN);
  }
  ShareGuard(const ShareGuard&) = delete;
  ShareGuard& operator=(const ShareGuard&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

class FileObject final : public KernelObject {
 public:
  FileObject(Descriptor fd, bool readable, bool writable)
      : fd_(std::move(fd)), readable_(readable), writable_(writable) {}
  int fd() const { return fd_.get(); }
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }
  // Keeps a position query and the move that depends on it together.
  std::mutex& mutex() { return mutex_; }

 private:
  Descriptor fd_;
  bool readable_;
  bool writable_;
  std::mutex mutex_;
};

DWORD error_from_errno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

bool fail(DWORD error) {
  SetLastError(error);
  return false;
}

std::optional<DeviceLocation> resolve(LPCWSTR device_path) {
  if (!device_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  return locate(device_path);
}

bool is_root(const DeviceLocation& at) { return at.name == "."; }

bool is_read_only(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The entry itself, a link not followed; false with errno set.
bool stat_entry(const DeviceLocation& at, struct stat& status) {
  return ::fstatat(at.folder.get(), at.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool is_link(const DeviceLocation& at) {
  struct stat status {};
  return stat_entry(at, status) && S_ISLNK(status.st_mode);
}

bool is_storage_card(bool in_root, const std::string& host_name) {
  if (!in_root) return false;
  std::u16string name = utf8_to_utf16(host_name);
  for (const std::string& card : device::profile().storage_cards) {
    std::string_view folder = card;
    while (!folder.empty() && (folder.front() == '\\' || folder.front() == '/')) folder.remove_prefix(1);
    if (names_equal(name, utf8_to_utf16(folder))) return true;
  }
  return false;
}

FILETIME to_filetime(std::int64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  if (seconds < -kSecondsFrom1601To1970) return {};
  std::uint64_t ticks = static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * 10000000u + nanoseconds / 100;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

FILETIME to_filetime(const struct statx_timestamp& time) { return to_filetime(time.tv_sec, time.tv_nsec); }

void fill_info(const struct statx& status, bool storage_card, HostFileInfo& info) {
  if (S_ISLNK(status.stx_mode)) {
    info.attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
    info.size = 0;
  } else if (S_ISDIR(status.stx_mode)) {
    info.attributes = FILE_ATTRIBUTE_DIRECTORY | (storage_card ? FILE_ATTRIBUTE_TEMPORARY : 0);
    info.size = 0;
  } else {
    info.attributes = FILE_ATTRIBUTE_ARCHIVE | (is_read_only(status.stx_mode) ? FILE_ATTRIBUTE_READONLY : 0);
    info.size = status.stx_size;
  }
  info.last_write = to_filetime(status.stx_mtime);
  info.last_access = to_filetime(status.stx_atime);
  // Not every host file system records a birth time; the last write is the nearest truth.
  info.creation = (status.stx_mask & STATX_BTIME) ? to_filetime(status.stx_btime) : info.last_write;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the open file (it may have been deleted or replaced
// while this opener waited for the guard).
bool still_at(int fd, const DeviceLocation& at) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && stat_entry(at, named) && same_file(opened, named);
}

// 1 when another open holds a lock on one of the bytes, 0 when none does, -1 on failure.
int share_bytes_held(int fd, off_t first, off_t count) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kShareBytes + first;
  probe.l_len = count;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return -1;
  return probe.l_type == F_UNLCK ? 0 : 1;
}

bool take_share_byte(int fd, off_t byte) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareBytes + byte;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// How many times an open retries when the file it opened was removed or replaced before it
// could take its share locks.
constexpr int kOpenAttempts = 16;

// Opens a regular file with the device's dispositions and share modes; the last error is
// set either way (ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file).
std::optional<Descriptor> open_shared(const DeviceLocation& at, DWORD access, DWORD share, DWORD disposition) {
  const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  const bool reads = access & GENERIC_READ;
  const bool writes = (access & GENERIC_WRITE) || truncates;
  const bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  // O_NONBLOCK keeps a FIFO that was put into the device folder from hanging the open;
  // O_NOFOLLOW refuses a link (ELOOP), and O_EXCL never creates through one.
  const int flags = (writes ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool created = false;
    int fd = -1;
    if (creates) {
      fd = ::openat(at.folder.get(), at.name.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        created = true;
      } else if (errno != EEXIST) {
        SetLastError(error_from_errno(errno));
        return std::nullopt;
      } else if (disposition == CREATE_NEW) {
        SetLastError(is_link(at) ? ERROR_ACCESS_DENIED : ERROR_FILE_EXISTS);
        return std::nullopt;
      }
    }
    if (fd < 0) {
      fd = ::openat(at.folder.get(), at.name.c_str(), flags);
      if (fd < 0) {
        if (errno == ENOENT && creates) continue;  // removed since: create it after all
        SetLastError(error_from_errno(errno));
        return std::nullopt;
      }
    }
    Descriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      SetLastError(error_from_errno(errno));
      return std::nullopt;
    }
    if (!S_ISREG(status.st_mode) || (writes && !created && is_read_only(status.st_mode))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    ShareGuard guard(fd);
    if (!guard.locked()) {
      SetLastError(error_from_errno(errno));
      return std::nullopt;
    }
    if (!still_at(fd, at)) continue;

    // The full rule: this open's access must be shared by every other open, and every other
    // open's access must be shared by this one.
    const bool takes_part = reads || writes;
    const bool denies_read = takes_part && !(share & FILE_SHARE_READ);
    const bool denies_write = takes_part && !(share & FILE_SHARE_WRITE);
    const std::pair<bool, off_t> conflicts[] = {
        {reads, kDeniesRead}, {writes, kDeniesWrite}, {denies_read, kHasRead}, {denies_write, kHasWrite}};
    for (const auto& [applies, byte] : conflicts) {
      if (!applies) continue;
      int held = share_bytes_held(fd, byte, 1);
      if (held != 0) {
        SetLastError(held < 0 ? error_from_errno(errno) : ERROR_SHARING_VIOLATION);
        return std::nullopt;
      }
    }
    const std::pair<bool, off_t> facts[] = {
        {reads, kHasRead}, {writes, kHasWrite}, {denies_read, kDeniesRead}, {denies_write, kDeniesWrite}};
    for (const auto& [applies, byte] : facts) {
      if (applies && !take_share_byte(fd, byte)) {
        SetLastError(error_from_errno(errno));
        return std::nullopt;
      }
    }
    // Only now, with the sharing granted, may the content go.
    if (truncates && !created && ::ftruncate(fd, 0) != 0) {
      SetLastError(error_from_errno(errno));
      return std::nullopt;
    }
    SetLastError(!created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    return file;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return std::nullopt;
}

// Holds the share guard of a file while a name operation (delete, move, replace) checks
// that nobody has the file open and carries itself out.
class NameGuard final {
 public:
  // False with the last error set when the file is open somewhere. A folder, or a file this
  // process may not read (which it then cannot have open either), needs no guard.
  bool acquire(const DeviceLocation& at) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      int fd = ::openat(at.folder.get(), at.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
      if (fd < 0) return errno == EACCES || fail(error_from_errno(errno));
      Descriptor file(fd);
      struct stat status {};
      if (::fstat(fd, &status) != 0) return fail(error_from_errno(errno));
      if (!S_ISREG(status.st_mode)) return true;
      auto guard = std::make_unique<ShareGuard>(fd);
      if (!guard->locked()) return fail(error_from_errno(errno));
      if (!still_at(fd, at)) continue;
      int held = share_bytes_held(fd, 0, kShareByteCount);
      if (held != 0) return fail(held < 0 ? error_from_errno(errno) : ERROR_SHARING_VIOLATION);
      file_ = std::move(file);
      guard_ = std::move(guard);
      return true;
    }
    return fail(ERROR_SHARING_VIOLATION);
  }

  ~NameGuard() { guard_.reset(); }  // unlock before the descriptor closes

 private:
  Descriptor file_;
  std::unique_ptr<ShareGuard> guard_;
};

// Guards the files of a name operation in inode order, so two processes that move the
// same pair of files in opposite directions cannot wait on each other.
bool acquire_in_order(std::vector<const DeviceLocation*> places, std::vector<std::unique_ptr<NameGuard>>& guards) {
  struct Keyed {
    dev_t device;
    ino_t inode;
    const DeviceLocation* at;
  };
  std::vector<Keyed> keyed;
  for (const DeviceLocation* at : places) {
    struct stat status {};
    if (!stat_entry(*at, status)) continue;
    keyed.push_back({status.st_dev, status.st_ino, at});
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const Keyed& a, const Keyed& b) { return std::pair(a.device, a.inode) < std::pair(b.device, b.inode); });
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    // A second name of the same file shares its guard (a flock would wait on itself).
    if (i > 0 && keyed[i].device == keyed[i - 1].device && keyed[i].inode == keyed[i - 1].inode) continue;
    auto guard = std::make_unique<NameGuard>();
    if (!guard->acquire(*keyed[i].at)) return false;
    guards.push_back(std::move(guard));
  }
  return true;
}

// The last component of a device path as the caller spelled it; empty for a path that ends
// in "." or "..".
std::u16string_view last_component(std::u16string_view device_path) {
  while (!device_path.empty() && (device_path.back() == u'\\' || device_path.back() == u'/'))
    device_path.remove_suffix(1);
  std::size_t separator = device_path.find_last_of(u"\\/");
  std::u16string_view name = separator == std::u16string_view::npos ? device_path : device_path.substr(separator + 1);
  return name == u"." || name == u".." ? std::u16string_view() : name;
}

constexpr char kStorageFull[] = "storage-full";

// Looked up afresh at every write: another process of the device may fill or free it.
bool storage_full() {
  struct stat status {};
  return ::stat((device::root() / "state" / kStorageFull).c_str(), &status) == 0;
}

bool write_all(int fd, const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  if (size > 0 && storage_full()) {
    errno = ENOSPC;
    return false;
  }
  while (written < size) {
    ssize_t count = ::write(fd, data + written, size - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

bool entry_info(int folder, const std::string& name, bool in_root, HostFileInfo& info) {
  struct statx status {};
  if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
    return fail(error_from_errno(errno));
  fill_info(status, is_storage_card(in_root, name), info);
  return true;
}

namespace testing {

bool set_storage_full(bool full) {
  const std::filesystem::path marker = device::state_dir() / kStorageFull;
  if (!full) {
    std::error_code error;
    std::filesystem::remove(marker, error);
    return !error;
  }
  const int made = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (made < 0) return false;
  ::close(made);
  return true;
}

}  // namespace testing
}  // namespace platform::kernel

using platform::kernel::FileObject;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD, HANDLE) {
  using namespace platform::kernel;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(desiredAccess & GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::optional<DeviceLocation> at = resolve(fileName);
  if (!at) return INVALID_HANDLE_VALUE;
  std::optional<Descriptor> fd = open_shared(*at, desiredAccess, shareMode, disposition);
  if (!fd) return INVALID_HANDLE_VALUE;
  DWORD outcome = GetLastError();
  HANDLE handle = add_handle(std::make_shared<FileObject>(std::move(*fd), (desiredAccess & GENERIC_READ) != 0,
                                                          (desiredAccess & GENERIC_WRITE) != 0));
  SetLastError(outcome);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
  using namespace platform::kernel;
  if (read) *read = 0;
  auto object = find_handle_as<FileObject>(file);
  if (!object) return fail(ERROR_INVALID_HANDLE);
  if (overlapped || (!buffer && toRead)) return fail(ERROR_INVALID_PARAMETER);
  if (!object->readable()) return fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(object->mutex());
  DWORD done = 0;
  while (done < toRead) {
    ssize_t count = ::read(object->fd(), static_cast<char*>(buffer) + done, toRead - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      return fail(error_from_errno(errno));
    }
    if (count == 0) break;
    done += static_cast<DWORD>(count);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped) {
  using namespace platform::kernel;
  if (written) *written = 0;
  auto object = find_handle_as<FileObject>(file);
  if (!object) return fail(ERROR_INVALID_HANDLE);
  if (overlapped || (!buffer && toWrite)) return fail(ERROR_INVALID_PARAMETER);
  if (!object->writable()) return fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(object->mutex());
  std::size_t done = 0;
  bool complete = write_all(object->fd(), static_cast<const char*>(buffer), toWrite, done);
  if (written) *written = static_cast<DWORD>(done);
  return complete ? TRUE : fail(error_from_errno(errno));
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  using namespace platform::kernel;
  auto object = find_handle_as<FileObject>(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value; with it, the two form one
  // signed 64-bit distance.
  std::int64_t move = distance;
  if (distanceHigh)
    move = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                     static_cast<std::uint32_t>(distance));
  std::lock_guard lock(object->mutex());
  std::int64_t base = 0;
  if (moveMethod == FILE_CURRENT) {
    base = ::lseek(object->fd(), 0, SEEK_CUR);
  } else if (moveMethod == FILE_END) {
    struct stat status {};
    base = ::fstat(object->fd(), &status) == 0 ? status.st_size : -1;
  } else if (moveMethod != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(error_from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, move, &target) || target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // A caller without a high part could not tell a larger position from the failure value.
  if (!distanceHigh && target >= static_cast<std::int64_t>(INVALID_SET_FILE_POINTER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(object->fd(), target, SEEK_SET) < 0) {
    SetLastError(error_from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
  SetLastError(ERROR_SUCCESS);  // tells a position whose low part is 0xFFFFFFFF from a failure
  return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  using namespace platform::kernel;
  auto object = find_handle_as<FileObject>(file);
  struct stat status {};
  if (!object || ::fstat(object->fd(), &status) != 0) {
    SetLastError(object ? error_from_errno(errno) : ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(status.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
  using namespace platform::kernel;
  auto object = find_handle_as<FileObject>(file);
  if (!object) return fail(ERROR_INVALID_HANDLE);
  if (!object->writable()) return fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(object->mutex());
  off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
  struct stat status {};
  if (position < 0 || ::fstat(object->fd(), &status) != 0) return fail(error_from_errno(errno));
  if (position > status.st_size && storage_full()) return fail(ERROR_DISK_FULL);
  if (::ftruncate(object->fd(), position) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  using namespace platform::kernel;
  auto object = find_handle_as<FileObject>(file);
  if (!object) return fail(ERROR_INVALID_HANDLE);
  if (!object->writable()) return fail(ERROR_ACCESS_DENIED);
  return ::fsync(object->fd()) == 0 ? TRUE : fail(error_from_errno(errno));
}

BOOL DeleteFileW(LPCWSTR fileName) {
  using namespace platform::kernel;
  std::optional<DeviceLocation> at = resolve(fileName);
  if (!at) return FALSE;
  struct stat status {};
  if (!stat_entry(*at, status)) return fail(error_from_errno(errno));
  if (S_ISLNK(status.st_mode) || S_ISDIR(status.st_mode) || is_read_only(status.st_mode))
    return fail(ERROR_ACCESS_DENIED);
  std::vector<std::unique_ptr<NameGuard>> guards;
  if (!acquire_in_order({&*at}, guards)) return FALSE;
  if (::unlinkat(at->folder.get(), at->name.c_str(), 0) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
  using namespace platform::kernel;
  if (flags & ~MOVEFILE_REPLACE_EXISTING) return fail(ERROR_INVALID_PARAMETER);
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  std::optional<DeviceLocation> source = resolve(existing);
  if (!source) return FALSE;
  std::optional<DeviceLocation> target = resolve(newName);
  if (!target) return FALSE;
  std::u16string_view new_name = last_component(newName);
  if (new_name.empty()) return fail(ERROR_INVALID_NAME);
  if (is_root(*source)) return fail(ERROR_ACCESS_DENIED);

  struct stat source_status {};
  struct stat target_status {};
  if (!stat_entry(*source, source_status)) return fail(error_from_errno(errno));
  if (S_ISLNK(source_status.st_mode)) return fail(ERROR_ACCESS_DENIED);
  bool target_exists = stat_entry(*target, target_status);
  if (!target_exists && errno != ENOENT) return fail(error_from_errno(errno));

  struct stat source_folder {};
  struct stat target_folder {};
  if (target_exists && same_file(source_status, target_status) && ::fstat(source->folder.get(), &source_folder) == 0 &&
      ::fstat(target->folder.get(), &target_folder) == 0 && same_file(source_folder, target_folder)) {
    // The same name in other letters: the device keeps the new spelling.
    target->name = platform::utf16_to_utf8(new_name);
    if (target->name == source->name) return TRUE;
    target_exists = stat_entry(*target, target_status);
  }
  if (target_exists) {
    if (S_ISLNK(target_status.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (!replace) return fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(target_status.st_mode) || is_read_only(target_status.st_mode)) return fail(ERROR_ACCESS_DENIED);
  }

  std::vector<std::unique_ptr<NameGuard>> guards;
  std::vector<const DeviceLocation*> guarded{&*source};
  if (target_exists) guarded.push_back(&*target);
  if (!acquire_in_order(std::move(guarded), guards)) return FALSE;

  const int from = source->folder.get();
  const int to = target->folder.get();
  if (replace) {
    // rename() swaps the name over in one step: a reader sees the old file or the new one.
    if (::renameat(from, source->name.c_str(), to, target->name.c_str()) != 0) return fail(error_from_errno(errno));
    return TRUE;
  }
  if (::renameat2(from, source->name.c_str(), to, target->name.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
  if (errno != EINVAL && errno != ENOSYS) return fail(error_from_errno(errno));
  // A host file system without RENAME_NOREPLACE: the check above has to do.
  if (::renameat(from, source->name.c_str(), to, target->name.c_str()) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists) {
  using namespace platform::kernel;
  std::optional<DeviceLocation> source_place = resolve(existing);
  if (!source_place) return FALSE;
  std::optional<DeviceLocation> target_place = resolve(newName);
  if (!target_place) return FALSE;
  std::optional<Descriptor> source = open_shared(*source_place, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!source) return FALSE;
  struct stat status {};
  if (::fstat(source->get(), &status) != 0) return fail(error_from_errno(errno));
  std::optional<Descriptor> target =
      open_shared(*target_place, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS);
  if (!target) return FALSE;

  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t count = ::read(source->get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    std::size_t written = 0;
    if (count < 0 || !write_all(target->get(), buffer.data(), static_cast<std::size_t>(count), written)) {
      DWORD error = error_from_errno(errno);
      ::unlinkat(target_place->folder.get(), target_place->name.c_str(), 0);  // no half copy is left behind
      return fail(error);
    }
    if (count == 0) break;
  }
  // The copy carries the source's read-only state and last write time, as on the device.
  ::fchmod(target->get(), status.st_mode & 0777);
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  ::futimens(target->get(), times);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  using namespace platform::kernel;
  std::optional<DeviceLocation> at = resolve(pathName);
  if (!at) return FALSE;
  if (is_root(*at)) return fail(ERROR_ALREADY_EXISTS);
  if (::mkdirat(at->folder.get(), at->name.c_str(), 0777) == 0) return TRUE;
  if (errno == EEXIST) return fail(is_link(*at) ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
  return fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : error_from_errno(errno));
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  using namespace platform::kernel;
  std::optional<DeviceLocation> at = resolve(pathName);
  if (!at) return FALSE;
  if (is_root(*at)) return fail(ERROR_ACCESS_DENIED);
  struct stat status {};
  if (!stat_entry(*at, status)) return fail(error_from_errno(errno));
  if (S_ISLNK(status.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (!S_ISDIR(status.st_mode)) return fail(ERROR_DIRECTORY);
  // A folder that holds host names the device cannot see is not empty either.
  if (::unlinkat(at->folder.get(), at->name.c_str(), AT_REMOVEDIR) != 0)
    return fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : error_from_errno(errno));
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  using namespace platform::kernel;
  std::optional<DeviceLocation> at = resolve(fileName);
  if (!at) return INVALID_FILE_ATTRIBUTES;
  HostFileInfo info;
  if (!entry_info(at->folder.get(), at->name, at->in_root, info)) return INVALID_FILE_ATTRIBUTES;
  return info.attributes;
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  using namespace platform::kernel;
  if (level != GetFileExInfoStandard || !information) return fail(ERROR_INVALID_PARAMETER);
  std::optional<DeviceLocation> at = resolve(fileName);
  if (!at) return FALSE;
  HostFileInfo info;
  if (!entry_info(at->folder.get(), at->name, at->in_root, info)) return FALSE;
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  data->dwFileAttributes = info.attributes;
  data->ftCreationTime = info.creation;
  data->ftLastAccessTime = info.last_access;
  data->ftLastWriteTime = info.last_write;
  data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(info.size);
  return TRUE;
}
