// What DecompressImageIndirect will make of a picture, told from the picture's first bytes where
// they are enough, so that a caller holding many pictures can leave each to decode when it is
// first needed and still know at once which of them would fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace platform::gdi {

// The width and height of the bitmap DecompressImageIndirect makes, at `bits` per pixel (1, 4,
// 8, 16, 24 or 32) and within the largest sides, of the picture of `size` bytes that begins with
// `head`, when that call is certain to succeed: an uncompressed BMP whose headers hold. None when
// only decoding can tell (other formats, or headers the decoder refuses), and for any other depth.
std::optional<std::pair<int, int>> certain_picture_size(std::span<const std::uint8_t> head, std::size_t size, int bits,
                                                        int max_width, int max_height);

}  // namespace platform::gdi
