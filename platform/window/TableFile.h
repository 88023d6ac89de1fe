// The file that holds the device's window table, state/windows/table, and its lock file,
// state/windows/table.lock: both are kept open by every process of the device, since opening
// them for every look would cost more than the rest of the look.
//
// The file is a header line of fixed width naming the place of the current version's text,
// then the texts. A change writes its text where no reader looks yet (before the current text
// when it fits there, else after it) and then rewrites the header, so that the table is whole at
// every moment, also when a writer dies half-way, and no change makes, renames or removes a
// file. A file that holds no such version (emptied, overwritten, cut short, grown past all
// bounds) is damaged; it is made anew in place. Neither file is ever opened through a link, and
// either one that is no regular file leaves the device without a table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/kernel/StateFile.h"

namespace platform::window {

struct TableFiles;

// One turn at the table: the process's threads take turns, and the process holds the table's
// lock (shared to look, exclusive to change) for the turn's life.
class TableTurn final {
 public:
  explicit TableTurn(kernel::LockMode mode);
  ~TableTurn();
  TableTurn(const TableTurn&) = delete;
  TableTurn& operator=(const TableTurn&) = delete;

  // False when the device cannot hold a table now; table::problem() (WindowTable.h) says why.
  bool ok() const { return held_; }

  enum class Read { text, missing, damaged };
  // The current version's text into `text`, valid for the turn; when the file holds none,
  // `missing` or `damaged` with what is wrong in `damage` ("is empty", ...).
  Read read(std::string_view& text, std::string& damage);
  // Writes the text as the next version of what was read last.
  bool write(std::string_view text);
  // Makes the file anew (an exclusive turn, after `missing` or `damaged`): the text is its
  // only version, and every process that watches the file is told (a change of its
  // attributes, which no ordinary change makes).
  bool write_anew(std::string_view text);

  // The number of changes the file has had; each change advances it by one.
  std::uint64_t serial() const { return serial_; }
  const std::filesystem::path& dir() const;
  // The folder, open: what lies in it is reached through it.
  int dir_fd() const;

 private:
  TableFiles& files_;
  std::unique_lock<std::mutex> turn_;
  bool held_ = false;
  std::string contents_;
  std::uint64_t serial_ = 0;
  std::uint64_t offset_ = 0;  // of the current text; 0 when the file holds no version
  std::uint64_t length_ = 0;
  std::uint64_t file_size_ = 0;
};

}  // namespace platform::window
