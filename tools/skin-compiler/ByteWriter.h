// A growing little-endian byte buffer with patching, for the compiled block, BMP files and the
// archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skin_compiler {

class ByteWriter final {
 public:
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value));
    u8(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  void bytes(const std::uint8_t* data, std::size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
  void text(std::string_view ascii) { bytes_.insert(bytes_.end(), ascii.begin(), ascii.end()); }
  // The units and a terminating zero unit.
  void utf16z(std::u16string_view text) {
    for (char16_t unit : text) u16(unit);
    u16(0);
  }
  // Zero bytes up to `offset` (nothing when already there).
  void pad_to(std::size_t offset) {
    if (bytes_.size() < offset) bytes_.resize(offset, 0);
  }
  void align4() { pad_to((bytes_.size() + 3) & ~std::size_t{3}); }

  void patch_u32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace skin_compiler
