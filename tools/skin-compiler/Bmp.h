// The two BMP shapes the skins use, both bottom-up with a 40-byte information header:
// 24-bit BI_RGB (settings-engine pictures, masks, alpha pictures, the clock preview) and
// 16-bit RGB565 with BI_BITFIELDS masks (clock pictures; the clock's loader takes the values
// as stored and skips to the pixel offset, and the masks keep the file right for other readers).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/skin-compiler/RgbaImage.h"

namespace skin_compiler {

// The colour channels of every pixel; alpha is not written.
std::vector<std::uint8_t> encode_bmp24(const RgbaImage& image);
// `pixels` holds width * height RGB565 values, rows from the top.
std::vector<std::uint8_t> encode_bmp565(int width, int height, const std::vector<std::uint16_t>& pixels);

}  // namespace skin_compiler
