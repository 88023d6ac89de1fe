// The reader of skin archives: zip files whose members are stored without compression.
// It walks the local headers from the start of the file (the central directory is never
// read) and then reads the selected member as if it were a file of its own, so picture
// decoders and the skin loader take it wherever they take a file. Archives are
// user-installable: every header field is checked against the file, reads never leave
// the member, and a walk over a damaged archive always ends. The archive must not change
// while it is open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/File.h"

namespace liba {

class ZipFile final : public ResourceReader {
 public:
  // Opens the archive with mode 0; the error state tells whether it opened. No member
  // is selected.
  explicit ZipFile(std::u16string_view path);
  ~ZipFile() override = default;
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  // Selects the member whose local header is next and returns its name; an empty name
  // when no usable header is there (no signature, damaged, compressed, or data past the
  // end of the file). Then no member is selected, and the walk stays where it was.
  std::u16string next_entry();
  // Walks from the first header to the member named so by os::path_equal and selects
  // it. A header that is not usable ends the walk: it hides every member after it.
  bool find(std::u16string_view name);

  // A member as a walk from the first header finds it.
  struct Member {
    std::u16string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  // Every member the walk from the first header reaches, in order; no member is selected
  // afterwards. A reader looking up many members walks once and selects from the list.
  std::vector<Member> members();
  // Selects a member listed by members() of this archive; false (and none selected) when
  // its data does not lie inside the file.
  bool select(const Member& member);

  // Inside the selected member: positions are clamped to [0, entry_size()].
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  std::int32_t skip(std::int32_t distance) override;
  // False when the offset lies past the member's end; the position is then its end.
  bool seek(std::uint32_t offset) override;
  std::uint32_t tell() override { return position_; }
  std::uint32_t size() override { return entry_size_; }

  std::uint32_t entry_size() const { return entry_size_; }
  // The offset of the member's data in the archive.
  std::uint32_t entry_offset() const { return entry_offset_; }

 private:
  void deselect();
  // Up to `count` bytes of the archive from `offset`; the count that arrived. Short reads are
  // served from a window of the file read ahead, since a walk reads every member's header and
  // a skin's pictures are read one member after the next.
  std::uint32_t read_at(std::uint64_t offset, void* buffer, std::uint32_t count);

  os::File file_;
  std::uint32_t file_size_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_offset_ = 0;
  std::uint32_t next_header_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t entry_offset_ = 0;
  std::uint32_t entry_size_ = 0;
};

}  // namespace liba
