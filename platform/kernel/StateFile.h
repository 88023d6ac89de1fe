// The files of the device's state/ folder that several processes share (the registry, the
// device clock, the run-at-time store, the device volume, the clipboard, the kept font
// answers): a lock held for a scope, whole-file reads, replacement through a temporary file
// renamed over the old one (a reader sees the old version or the new one, never a part),
// telling whether a file is still the version read last, and the plain opens, locks, reads and
// writes of open files they are made of. Any of these files may have been damaged or replaced
// by something else: none is opened through a symbolic link, and only a regular file of bounded
// size is read.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

enum class LockMode { shared, exclusive };

// No state file is read past this size: a larger one is damaged.
inline constexpr off_t state_file_limit = 16 * 1024 * 1024;

// Opens a state file with `flags` (O_CREAT too), never through a symbolic link at its end, and
// only when it is a regular file: a FIFO does not hold the open up, and a folder or a device
// file is refused (errno ELOOP for a link, EISDIR for a folder, ENXIO for anything else).
// O_CLOEXEC is added; -1 on failure.
int open_state_file(const std::filesystem::path& file, int flags, mode_t mode = 0600);
// The same beneath an open folder.
int open_state_file_at(int folder, const char* name, int flags, mode_t mode = 0600);
// What the entry at the path is when it is no regular file ("a symbolic link", "a folder",
// ...), for a message; empty for a regular file or none.
std::string kind_of_entry(const std::filesystem::path& path);

// Holds a lock file's flock for its scope (the file is made, owner-only, when missing; a lock
// file that is a link or no regular file is not held). Every
// lock opens the file anew, so it is a lock of its own: two threads of one process exclude each
// other as two processes do, and a process that dies lets go.
class StateLock final {
 public:
  StateLock(const std::filesystem::path& lock_file, LockMode mode);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  bool held() const { return file_ >= 0; }
  LockMode mode() const { return mode_; }

 private:
  int file_ = -1;
  LockMode mode_;
};

enum class ReadResult { read, missing, failed };

// The whole file into `text` (left alone unless `read`); a file that is no regular file, or
// larger than `limit`, is `failed`.
ReadResult read_file(const std::filesystem::path& file, std::string& text, off_t limit = state_file_limit);

// Writes `text` to a temporary file beside `file` (Temporaries.h) and renames it over `file`;
// the temporary is removed when anything fails, and so are the file's temporaries left by
// writers that ended half-way. Writers may overlap: each has temporaries of its own.
bool replace_file(const std::filesystem::path& file, std::string_view text);

// The plain steps on an open file that the above are made of, each retried when a signal
// interrupts it. The flock of a lock file, waited for; false when it cannot be had.
bool lock_file(int file, LockMode mode);
// All of `text` written at `offset`, whatever the file's position.
bool write_at(int file, std::string_view text, off_t offset);
// The whole of a regular file, read from its start whatever its position; false when it holds
// more than `limit` bytes.
bool read_whole(int file, std::string& contents, off_t limit = state_file_limit);

// One state file that other processes replace, followed by a reader who keeps what it read:
// the file is read again only when it is no longer the version seen last here.
class StateFile final {
 public:
  enum class Look { unchanged, read, missing, failed };

  explicit StateFile(std::filesystem::path file = {});
  ~StateFile();
  StateFile(StateFile&& other) noexcept;
  StateFile& operator=(StateFile&& other) noexcept;

  const std::filesystem::path& path() const { return path_; }

  // `read` (with the text), `missing`, or `unchanged` since the last look, read or replace. A
  // file that cannot be read (no regular file, too large) gives `failed` and is read again at
  // the next look.
  Look refresh(std::string& text);
  // replace_file(); the version written becomes the one seen.
  bool replace(std::string_view text);
  // The next refresh reads the file whatever it looks like.
  void forget();

 private:
  // Identity and times of one version: a file replaced, rewritten or touched differs in one.
  struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static Version of(const struct stat& status);
    bool operator==(const Version& other) const;
  };

  void hold(int file, std::optional<Version> version);

  std::filesystem::path path_;
  bool looked_ = false;
  std::optional<Version> seen_;  // none: the file was missing
  // The version seen stays open, so its inode cannot be given to a later version whose size
  // and times happen to match.
  int held_ = -1;
};

}  // namespace platform::kernel
