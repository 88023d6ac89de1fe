/*
 * Keeps a zero-padded copy of the header bytes and reads its fields little-endian. is_valid checks
 * both 32-unit text fields before the magic; the accessors read their fields whether or not it
 * passed.
 */
#include "skin/core/SkinHeader.h"

#include <algorithm>

namespace skinner {

SkinHeader::SkinHeader(std::span<const std::uint8_t> bytes) {
  // Copies at most kHeaderSize bytes; the array starts zeroed, so a 10-byte input leaves bytes 10
  // to 539 zero.
  std::copy_n(bytes.begin(), std::min(bytes.size(), bytes_.size()), bytes_.begin());
}

std::uint16_t SkinHeader::u16(std::size_t offset) const {
  // Low byte first: bytes 0x21, 0x04 give 0x0421.
  return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

std::uint32_t SkinHeader::u32(std::size_t offset) const {
  return static_cast<std::uint32_t>(u16(offset)) | static_cast<std::uint32_t>(u16(offset + 2)) << 16;
}

bool SkinHeader::text_field_valid(std::size_t offset) const {
  bool ended = false;
  for (int unit = 0; unit < kHeaderTextUnits; ++unit) {
    const bool zero = u16(offset + 2 * static_cast<std::size_t>(unit)) == 0;
    // A nonzero unit after a zero one fails: A, 0, B is invalid, while A, B, 0, 0 and so on is
    // valid.
    if (ended && !zero) return false;
    ended = ended || zero;
  }
  // False when none of the 32 units is zero.
  return ended;
}

std::u16string SkinHeader::text_field(std::size_t offset) const {
  std::u16string text;
  for (int unit = 0; unit < kHeaderTextUnits; ++unit) {
    const std::uint16_t value = u16(offset + 2 * static_cast<std::size_t>(unit));
    if (value == 0) break;
    text.push_back(static_cast<char16_t>(value));
  }
  return text;
}

bool SkinHeader::is_valid() const {
  if (!text_field_valid(kHeaderKindName) || !text_field_valid(kHeaderDevices)) return false;
  for (std::size_t unit = 0; unit < kMagic.size(); ++unit)
    if (u16(2 * unit) != kMagic[unit]) return false;
  return true;
}

std::u16string SkinHeader::kind_name() const { return text_field(kHeaderKindName); }

std::u16string SkinHeader::devices() const { return text_field(kHeaderDevices); }

SizeEntry SkinHeader::size_entry(int index) const {
  // Each entry is three 32-bit fields, 12 bytes, so index 5 starts at 92 + 60 = 152.
  const std::size_t at = kHeaderSizeTable + 12 * static_cast<std::size_t>(index);
  return {static_cast<std::int32_t>(u32(at)), static_cast<std::int32_t>(u32(at + 4)),
          static_cast<std::int32_t>(u32(at + 8))};
}

}  // namespace skinner
