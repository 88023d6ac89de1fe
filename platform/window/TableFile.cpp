#include "platform/window/TableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/device/Device.h"
#include "platform/window/TableText.h"
#include "platform/window/WindowTable.h"

namespace platform::window {
namespace {

// The header: the word, the number of changes so far, and the offset and length of the
// current text, each padded with zeros to its width.
constexpr std::string_view header_word = "bellwick-windows ";
constexpr std::size_t serial_width = 20;
constexpr std::size_t place_width = 10;
constexpr std::size_t header_size = header_word.size() + serial_width + 1 + place_width + 1 + place_width + 1;
// A file grown past this (texts written after others) is cut back once a text is written first.
constexpr std::uint64_t file_size_kept = 64 * 1024;
// No table of windows comes near this; a larger file is damaged.
constexpr off_t file_size_limit = 16 * 1024 * 1024;

// The number in decimal, with leading zeros to the width.
void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::size_t count = static_cast<std::size_t>(end - digits);
  out.append(width - std::min(width, count), '0').append(digits, count);
}

std::string header_of(std::uint64_t serial, std::uint64_t offset, std::uint64_t length) {
  std::string header(header_word);
  append_padded(header, serial, serial_width);
  header += ' ';
  append_padded(header, offset, place_width);
  header += ' ';
  append_padded(header, length, place_width);
  header += '\n';
  return header;
}

}  // namespace

// The process's open files of the current device's table.
struct TableFiles {
  std::mutex turn;
  unsigned generation = 0;
  std::filesystem::path dir;
  int folder = -1;
  int lock = -1;
  int table = -1;  // -1 while the device has no table file
  off_t table_size = 0;
  std::string problem;  // why there is no usable table, empty while there is one

  void close_files() {
    for (int* file : {&folder, &lock, &table}) {
      if (*file >= 0) ::close(*file);
      *file = -1;
    }
  }

  // Records why the device has no usable table; false.
  bool fail(std::string why) {
    problem = std::move(why);
    return false;
  }

  bool fail_to_open(const char* name) {
    const int error = errno;
    const std::filesystem::path path = dir / name;
    const std::string kind = kernel::kind_of_entry(path);
    if (!kind.empty()) return fail(path.string() + " is " + kind + ", not a regular file");
    return fail("cannot open " + path.string() + ": " + std::strerror(error));
  }

  bool open_lock() {
    lock = kernel::open_state_file_at(folder, "table.lock", O_RDWR | O_CREAT, 0600);
    return lock >= 0 || fail_to_open("table.lock");
  }

  // Opens the files of the current device, again when the device changed or the table file
  // was removed or replaced; false when the device cannot hold a table.
  bool open_files() {
    const unsigned current = device::generation();
    if (current != generation || lock < 0) {
      close_files();
      generation = current;
      dir = windows_dir();
      folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (folder < 0) {
        const std::string kind = kernel::kind_of_entry(dir);
        return fail(kind.empty() ? "cannot open " + dir.string() + ": " + std::strerror(errno)
                                 : dir.string() + " is " + kind + ", not a folder");
      }
      if (!open_lock()) return false;
    }
    struct stat status {};
    if (table >= 0 && (::fstat(table, &status) != 0 || status.st_nlink == 0)) {
      ::close(table);
      table = -1;
    }
    if (table < 0) {
      table = kernel::open_state_file_at(folder, "table", O_RDWR);
      if (table < 0 && errno != ENOENT) return fail_to_open("table");
      if (table >= 0 && ::fstat(table, &status) != 0) status.st_size = 0;
    }
    table_size = table >= 0 ? status.st_size : 0;
    problem.clear();
    return true;
  }

  bool take_lock(kernel::LockMode mode) {
    return kernel::lock_file(lock, mode) || fail(std::string("cannot lock the table: ") + std::strerror(errno));
  }
};

namespace {

TableFiles& table_files() {
  // Never destroyed: a thread may still look at the table while the process exits.
  static auto* files = new TableFiles;
  return *files;
}

}  // namespace

TableTurn::TableTurn(kernel::LockMode mode) : files_(table_files()), turn_(files_.turn) {
  held_ = files_.open_files() && files_.take_lock(mode);
}

TableTurn::~TableTurn() {
  if (held_) ::flock(files_.lock, LOCK_UN);
}

const std::filesystem::path& TableTurn::dir() const { return files_.dir; }

int TableTurn::dir_fd() const { return files_.folder; }

TableTurn::Read TableTurn::read(std::string_view& text, std::string& damage) {
  serial_ = offset_ = length_ = file_size_ = 0;
  contents_.clear();
  if (files_.table < 0) {
    damage = "is missing";
    return Read::missing;
  }
  if (files_.table_size == 0) {
    damage = "is empty";
    return Read::damaged;
  }
  if (files_.table_size > file_size_limit) {
    damage = "is " + std::to_string(files_.table_size) + " bytes long";
    return Read::damaged;
  }
  if (!kernel::read_whole(files_.table, contents_, file_size_limit)) {
    damage = "cannot be read";
    return Read::damaged;
  }
  file_size_ = contents_.size();
  if (!contents_.starts_with(header_word) || contents_.size() < header_size || contents_[header_size - 1] != '\n') {
    damage = "has no header";
    return Read::damaged;
  }
  const std::string_view fields =
      std::string_view(contents_).substr(header_word.size(), header_size - 1 - header_word.size());
  std::uint64_t serial = 0, offset = 0, length = 0;
  if (!parse_decimal(fields.substr(0, serial_width), serial) ||
      !parse_decimal(fields.substr(serial_width + 1, place_width), offset) ||
      !parse_decimal(fields.substr(serial_width + 1 + place_width + 1, place_width), length) || offset < header_size ||
      offset > contents_.size() || length > contents_.size() - offset) {
    damage = "has a header that names no text within the file";
    return Read::damaged;
  }
  serial_ = serial;
  offset_ = offset;
  length_ = length;
  text = std::string_view(contents_).substr(offset, length);
  return Read::text;
}

bool TableTurn::write(std::string_view text) {
  std::uint64_t offset = header_size;
  if (offset_ < header_size + text.size()) offset = std::max<std::uint64_t>(header_size, offset_ + length_);
  if (!kernel::write_at(files_.table, text, static_cast<off_t>(offset)) ||
      !kernel::write_at(files_.table, header_of(serial_ + 1, offset, text.size()), 0))
    return false;
  if (offset == header_size && file_size_ > file_size_kept)
    static_cast<void>(::ftruncate(files_.table, static_cast<off_t>(offset + text.size())));
  ++serial_;
  return true;
}

bool TableTurn::write_anew(std::string_view text) {
  if (files_.table < 0) {
    files_.table = kernel::open_state_file_at(files_.folder, "table", O_RDWR | O_CREAT | O_EXCL, 0644);
    if (files_.table < 0) return false;
  }
  // The text before the header, as in every change: the file is never whole but wrong.
  if (!kernel::write_at(files_.table, text, static_cast<off_t>(header_size)) ||
      !kernel::write_at(files_.table, header_of(serial_ + 1, header_size, text.size()), 0) ||
      ::ftruncate(files_.table, static_cast<off_t>(header_size + text.size())) != 0)
    return false;
  ++serial_;
  offset_ = header_size;
  length_ = text.size();
  file_size_ = header_size + text.size();
  // The attributes change, unlike in an ordinary change: the processes that watch for it learn
  // that the table was made anew.
  static_cast<void>(::fchmod(files_.table, 0644));
  return true;
}

namespace table {

std::string problem() {
  TableTurn turn(kernel::LockMode::shared);
  return turn.ok() ? std::string() : table_files().problem;
}

}  // namespace table

}  // namespace platform::window
