// A compiled skin held in memory exactly as stored and searched in place. Skins are
// user-installable files, so the block is checked whole when it is taken: every record
// offset, property array, text offset and terminator, picture and font index and the name
// list are checked against the block, and the trees must be free of cycles (the form tree,
// which the form choice walks whole, must be a proper tree). A block that fails is not
// sound, and every search on it finds nothing; after the check the searches trust it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/core/SkinFormat.h"
#include "skin/core/SkinHeader.h"

namespace skinner {

// A record by its offset in the block; 0 is no record.
struct RecordRef {
  std::uint32_t offset = 0;

  explicit operator bool() const { return offset != 0; }
  friend bool operator==(const RecordRef&, const RecordRef&) = default;
};

// What the searches cost: name comparisons, record queries, and a third counter that is
// only ever reset.
struct SearchCounters {
  std::uint64_t comparisons = 0;
  std::uint64_t queries = 0;
  std::uint64_t third = 0;

  void reset() { *this = {}; }
};

class SkinBlock final {
 public:
  enum class State { empty, too_short, bad_header, damaged, sound };

  SkinBlock() = default;
  explicit SkinBlock(std::vector<std::uint8_t> bytes);

  State state() const { return state_; }
  bool is_sound() const { return state_ == State::sound; }
  // What was wrong with a damaged block, for the log.
  const std::string& fault() const { return fault_; }
  // Meaningful from bad_header on (the first kHeaderSize bytes).
  const SkinHeader& header() const { return header_; }
  std::size_t size() const { return bytes_.size(); }

  // The searches and readers below find nothing on a block that is not sound.
  RecordRef form_root() const;
  RecordRef kind_root() const;
  RecordRef control_root(RecordRef form) const;
  // Binary tree search by name.
  RecordRef find_record(RecordRef root, std::u16string_view name, SearchCounters& counters) const;
  // The record, then its whole left subtree, then its whole right subtree.
  void visit_pre_order(RecordRef root, const std::function<void(RecordRef)>& visit) const;
  std::u16string record_name(RecordRef record) const;
  // Whether the record's name begins with the prefix, unit for unit.
  bool record_name_starts_with(RecordRef record, std::u16string_view prefix) const;
  std::uint32_t auto_control_count(RecordRef form) const;
  // The control's name and class name; empty texts for an index past the count.
  std::pair<std::u16string, std::u16string> auto_control(RecordRef form, std::uint32_t index) const;

  // Binary searches of one property array of a record.
  std::optional<IntegerNode> find_integer(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  std::optional<PointNode> find_point(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  std::optional<StringNode> find_string(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  std::optional<PictureNode> find_picture(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  std::optional<ColorNode> find_color(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  std::optional<FontNode> find_font(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  // A text reached through an entry (a string value).
  std::u16string text(std::uint32_t offset) const;

  std::uint32_t picture_count() const;
  std::uint32_t font_count() const;
  std::u16string picture_name(std::uint32_t index) const;
  std::u16string font_description(std::uint32_t index) const;

 private:
  std::uint16_t u16(std::size_t offset) const {
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  std::uint32_t u32(std::size_t offset) const {
    return static_cast<std::uint32_t>(u16(offset)) | static_cast<std::uint32_t>(u16(offset + 2)) << 16;
  }
  // <0, 0, >0 as the wanted name sorts before, equal to, after the stored one.
  int compare(std::u16string_view wanted, std::uint32_t name, SearchCounters& counters) const;
  // The offset of the entry of that name in one of the record's arrays; 0 when none.
  // One function per array, so that the entry size is a constant.
  template <PropertyArray array>
  std::uint32_t find_entry(RecordRef record, std::u16string_view key, SearchCounters& counters) const;
  IntegerNode integer_at(std::uint32_t offset) const;

  std::vector<std::uint8_t> bytes_;
  State state_ = State::empty;
  std::string fault_;
  SkinHeader header_{std::span<const std::uint8_t>{}};
  // The name list: picture names, then font descriptions.
  std::vector<std::uint32_t> names_;

  friend class BlockCheck;
};

}  // namespace skinner
