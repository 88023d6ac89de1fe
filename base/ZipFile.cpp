/*
 * Reads the stored (uncompressed) members of a zip archive by walking its local headers from the
 * start of the file. next_entry reads one header, checks that the member lies inside the file and
 * is stored, records its data offset and size, and moves next_header_ past it; find and members
 * restart the walk at offset 0. read, skip and seek then move within the selected member through
 * read_at, which serves small reads from one cached window of the file. deselect runs first in
 * every lookup, so a failed one leaves no member readable.
 */
#include "base/ZipFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/Path.h"
#include "base/Text.h"

namespace liba {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
// The fixed fields of a local header; the name and the extra field follow them.
constexpr std::uint32_t kLocalHeaderSize = 30;
// A few of a skin's members with their headers.
constexpr std::uint32_t kWindowSize = 16 * 1024;

// Little-endian fields; the top byte is widened first because shifting a promoted int left by 24
// could overflow it.
std::uint32_t read_u16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t read_u32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

ZipFile::ZipFile(std::u16string_view path) : file_(path, 0) {
  if (file_.has_error())
    set_error(file_.error());
  else
    file_size_ = file_.size();
}

// Count is cut at the end of the file. A read not wholly inside the window either goes straight to
// the file and drops the window (16 KiB or more) or refills the window from offset: a window over
// 0..16384 and a 10-byte read at 16380 refills it from 16380.
std::uint32_t ZipFile::read_at(std::uint64_t offset, void* buffer, std::uint32_t count) {
  if (count == 0 || offset >= file_size_) return 0;
  count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, file_size_ - offset));
  const std::uint64_t window_end = window_offset_ + window_.size();
  if (offset < window_offset_ || offset + count > window_end) {
    if (count >= kWindowSize) {
      window_.clear();
      return file_.seek(static_cast<std::uint32_t>(offset)) ? file_.read(buffer, count) : 0;
    }
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, file_size_ - offset)));
    const std::uint32_t got = file_.seek(static_cast<std::uint32_t>(offset))
                                  ? file_.read(window_.data(), static_cast<std::uint32_t>(window_.size()))
                                  : 0;
    window_.resize(got);
    window_offset_ = offset;
    // A short refill returns fewer bytes rather than copying past what was read.
    count = std::min(count, got);
  }
  std::memcpy(buffer, window_.data() + (offset - window_offset_), count);
  return count;
}

// A zero size makes read return 0 and seek accept only offset 0 until a member is selected.
void ZipFile::deselect() {
  position_ = 0;
  entry_offset_ = 0;
  entry_size_ = 0;
}

std::u16string ZipFile::next_entry() {
  deselect();
  if (has_error()) return {};
  // All sums in 64 bits: a 32-bit sum of a hostile size could wrap back to an earlier
  // header and walk the archive for ever.
  const std::uint64_t header = next_header_;
  if (header + kLocalHeaderSize > file_size_) return {};
  std::array<std::uint8_t, kLocalHeaderSize> fields;
  if (read_at(header, fields.data(), kLocalHeaderSize) != kLocalHeaderSize) return {};
  if (read_u32(&fields[0]) != kLocalHeaderSignature) return {};
  // Sizes at 18 and 22 and lengths at 26 and 28.
  const std::uint32_t compressed_size = read_u32(&fields[18]);
  const std::uint32_t size = read_u32(&fields[22]);
  const std::uint32_t name_length = read_u16(&fields[26]);
  const std::uint32_t extra_length = read_u16(&fields[28]);
  const std::uint64_t data = header + kLocalHeaderSize + name_length + extra_length;
  if (data + size > file_size_) return {};

  std::string narrow(name_length, '\0');
  if (read_at(header + kLocalHeaderSize, narrow.data(), name_length) != name_length) return {};
  std::u16string name;
  if (!narrow_to_wide(narrow, name) || name.empty()) return {};
  // Only stored members are readable: a compressed one ends the walk.
  if (compressed_size != size) return {};

  entry_offset_ = static_cast<std::uint32_t>(data);
  entry_size_ = size;
  // Both casts fit: data + size was checked against file_size_, which is 32-bit.
  next_header_ = static_cast<std::uint32_t>(data + size);
  return name;
}

bool ZipFile::find(std::u16string_view name) {
  next_header_ = 0;
  // Every usable header moves the walk forward by at least a header's length and never
  // past the end of the file, so the walk ends.
  for (std::u16string entry = next_entry(); !entry.empty(); entry = next_entry())
    if (os::path_equal(entry, name)) return true;
  return false;
}

std::vector<ZipFile::Member> ZipFile::members() {
  std::vector<Member> found;
  next_header_ = 0;
  for (std::u16string entry = next_entry(); !entry.empty(); entry = next_entry())
    found.push_back(Member{std::move(entry), entry_offset_, entry_size_});
  deselect();
  return found;
}

bool ZipFile::select(const Member& member) {
  deselect();
  // Summed in 64 bits so a hostile offset plus size cannot wrap under file_size_.
  if (has_error() || std::uint64_t{member.offset} + member.size > file_size_) return false;
  entry_offset_ = member.offset;
  entry_size_ = member.size;
  return true;
}

std::uint32_t ZipFile::read(void* buffer, std::uint32_t count) {
  if (has_error()) return 0;
  // position_ never exceeds entry_size_, so the difference cannot wrap.
  count = std::min(count, entry_size_ - position_);
  const std::uint32_t done = read_at(std::uint64_t{entry_offset_} + position_, buffer, count);
  position_ += done;
  return done;
}

std::int32_t ZipFile::skip(std::int32_t distance) {
  if (has_error()) return 0;
  // From position 10, a distance of -20 clamps to 0 and returns -10.
  const std::int64_t target = std::clamp<std::int64_t>(std::int64_t{position_} + distance, 0, entry_size_);
  const std::int32_t moved = static_cast<std::int32_t>(target - position_);
  position_ = static_cast<std::uint32_t>(target);
  return moved;
}

bool ZipFile::seek(std::uint32_t offset) {
  if (has_error()) return false;
  // An offset past the end still moves to the end but reports false.
  position_ = std::min(offset, entry_size_);
  return offset <= entry_size_;
}

}  // namespace liba
