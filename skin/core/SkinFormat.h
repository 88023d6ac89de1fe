// The compiled skin file as both skin engines read it: a little-endian block whose first
// 540 bytes are the header, followed by name-sorted trees of records (forms, the controls of
// each form, and kinds), the typed property arrays of every record and the list of picture
// names and font descriptions. Every offset counts from the start of the block; names and
// string values are zero-terminated UTF-16LE reached through 16-bit offsets, record names
// through 32-bit ones.
//
// Header:  0 magic (4 units) | 8 kind name (32 units) | 72 form tree root | 76 kind tree root
//          (0: none) | 80 picture count | 84 font count | 88 name list | 92 size table (32 x
//          width, height, unused) | 476 "Devices" (32 units)
// Record:  0 left | 4 right | 8 name | 12, 20, 28, 36, 44, 52 begin and end of the integer,
//          point, string, picture, colour and font arrays | forms only: 60 control tree root
//          | 64 automatic control count | 68 per control its name and class (16-bit offsets)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/Point.h"

namespace skinner {

inline constexpr std::size_t kHeaderSize = 540;
inline constexpr std::array<std::uint16_t, 4> kMagic = {0x0421, 0x043A, 0x0438, 0x043D};
inline constexpr int kSizeEntryCount = 32;
inline constexpr int kHeaderTextUnits = 32;

inline constexpr std::size_t kHeaderKindName = 8;
inline constexpr std::size_t kHeaderFormRoot = 72;
inline constexpr std::size_t kHeaderKindRoot = 76;
inline constexpr std::size_t kHeaderPictureCount = 80;
inline constexpr std::size_t kHeaderFontCount = 84;
inline constexpr std::size_t kHeaderNameList = 88;
inline constexpr std::size_t kHeaderSizeTable = 92;
inline constexpr std::size_t kHeaderDevices = 476;

inline constexpr std::size_t kRecordSize = 60;
inline constexpr std::size_t kFormRecordSize = 68;
inline constexpr std::size_t kAutoControlSize = 4;
inline constexpr std::size_t kRecordLeft = 0;
inline constexpr std::size_t kRecordRight = 4;
inline constexpr std::size_t kRecordName = 8;
inline constexpr std::size_t kRecordArrays = 12;
inline constexpr std::size_t kFormControlRoot = 60;
inline constexpr std::size_t kFormAutoCount = 64;
inline constexpr std::size_t kFormAutoControls = 68;

// The six property arrays of a record, in the order of their offset pairs.
enum class PropertyArray { integer = 0, point, string, picture, colour, font };
inline constexpr int kPropertyArrayCount = 6;

// Property entries as stored. The structures give each entry's fields and size; the block
// is read field by field, so the host's alignment and byte order never matter.
struct IntegerNode {
  static constexpr std::size_t Size = 8;
  std::uint16_t name = 0;
  std::uint16_t reserved = 0;
  std::int32_t value = 0;
};

struct PointNode {
  static constexpr std::size_t Size = 6;
  std::uint16_t name = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct ColorNode {
  static constexpr std::size_t Size = 6;
  std::uint16_t name = 0;
  std::uint8_t rgba[4] = {};
};

struct StringNode {
  static constexpr std::size_t Size = 4;
  std::uint16_t name = 0;
  std::uint16_t text = 0;
};

// The picture's nine-grid geometry: outer top-left, inner top-left, inner bottom-right and
// outer bottom-right, then the index into the picture table and the middle mode (0 tile,
// 1 stretch).
struct PictureNode {
  static constexpr std::size_t Size = 20;
  std::uint16_t name = 0;
  std::uint16_t geometry[8] = {};
  std::uint8_t picture = 0;
  std::uint8_t flag = 0;
};

// Font entries share the integer layout; the value indexes the font table.
using FontNode = IntegerNode;

static_assert(sizeof(IntegerNode) == IntegerNode::Size && sizeof(PointNode) == PointNode::Size &&
              sizeof(ColorNode) == ColorNode::Size && sizeof(StringNode) == StringNode::Size &&
              sizeof(PictureNode) == PictureNode::Size);

inline constexpr std::array<std::size_t, kPropertyArrayCount> kEntrySizes = {
    IntegerNode::Size, PointNode::Size, StringNode::Size, PictureNode::Size, ColorNode::Size, FontNode::Size};

// A colour as the skin stores it; the alpha byte is carried but never used for drawing.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;

  friend bool operator==(const Color&, const Color&) = default;
};

struct SizeEntry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Written by the compiler, read by neither engine.
  std::int32_t third = 0;
};

// x and y each multiplied by the scale as a double and truncated toward zero.
inline liba::Point scale_point(const liba::Point& point, int scale) {
  return {static_cast<int>(static_cast<double>(point.x) * scale),
          static_cast<int>(static_cast<double>(point.y) * scale)};
}

}  // namespace skinner
