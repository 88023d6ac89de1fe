// The fixed 540 bytes at the start of a compiled skin: what a skin list reads to decide
// whether a skin suits the device, and what the store checks before it trusts the block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "skin/core/SkinFormat.h"

namespace skinner {

class SkinHeader final {
 public:
  // The first kHeaderSize bytes; fewer are padded with zeros (and so fail the magic).
  explicit SkinHeader(std::span<const std::uint8_t> bytes);

  // The kind-name field, then the "Devices" field, then the magic. A 32-unit text field is
  // valid when it holds a zero unit and only zero units follow the first one.
  bool is_valid() const;

  // The texts of the two fields up to their first zero unit.
  std::u16string kind_name() const;
  std::u16string devices() const;
  std::uint32_t form_root() const { return u32(kHeaderFormRoot); }
  std::uint32_t kind_root() const { return u32(kHeaderKindRoot); }
  std::uint32_t picture_count() const { return u32(kHeaderPictureCount); }
  std::uint32_t font_count() const { return u32(kHeaderFontCount); }
  std::uint32_t name_list() const { return u32(kHeaderNameList); }
  // index 0 to kSizeEntryCount - 1.
  SizeEntry size_entry(int index) const;

 private:
  std::uint32_t u32(std::size_t offset) const;
  std::uint16_t u16(std::size_t offset) const;
  bool text_field_valid(std::size_t offset) const;
  std::u16string text_field(std::size_t offset) const;

  std::array<std::uint8_t, kHeaderSize> bytes_{};
};

}  // namespace skinner
