// The files of the device's state/ folder that several processes share (the registry, the
// device clock, the window table, the run-at-time store, the device volume): a lock held for
// a scope, whole-file reads, replacement through a temporary file renamed over the old one (a
// reader sees the old version or the new one, never a part), telling whether a file is still
// the version read last, and the plain locks, reads and writes of open files they are made of.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

enum class LockMode { shared, exclusive };

// Holds a lock file's flock for its scope (the file is made, owner-only, when missing). Every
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

// The whole file into `text` (left alone unless `read`).
ReadResult read_file(const std::filesystem::path& file, std::string& text);

// Writes `text` to a temporary file beside `file` and renames it over `file`; the temporary is
// removed when anything fails. A writer holding the file's lock exclusively passes it: the
// temporary is then `file`.tmp, which a writer that died half-way leaves to the next one to
// reuse. Otherwise writers may overlap, and each names its temporary after its process and a
// serial number.
bool replace_file(const std::filesystem::path& file, std::string_view text, const StateLock* writer_lock = nullptr);

// The plain steps on an open file that the above are made of, each retried when a signal
// interrupts it. The flock of a lock file, waited for; false when it cannot be had.
bool lock_file(int file, LockMode mode);
// All of `text` written at `offset`, whatever the file's position.
bool write_at(int file, std::string_view text, off_t offset);
// The whole of a regular file, read from its start whatever its position.
bool read_whole(int file, std::string& contents);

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
  // file that cannot be read gives `failed` and is read again at the next look.
  Look refresh(std::string& text);
  // replace_file(); the version written becomes the one seen.
  bool replace(std::string_view text, const StateLock* writer_lock = nullptr);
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
