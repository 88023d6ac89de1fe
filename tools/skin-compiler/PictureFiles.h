// Source art turned into the picture files the two engines load.
//
// Settings engine (archive members), from the art's alpha:
//   every pixel opaque      -> "N.bmp" alone;
//   alpha only 0 or 255     -> "N.bmp" white wherever transparent, and the mask "N_1.bmp"
//                              (black = transparent, white = opaque), because masked drawing
//                              ORs the mask in and then ANDs the picture;
//   any partial alpha       -> "N.bmp" with the colours as they are (straight, not
//                              premultiplied) and "N_8.bmp", grey with red = green = blue = alpha.
// Prepared double-size art gives "N_x2.bmp" and its own "N_x2_1" or "N_x2_8" the same way.
//
// Clock engine: one RGB565 file "N.bmp" per picture. A pixel with alpha below 128 becomes the
// colour key 0xF81F exactly; every other pixel gets the opaque bit 0x20, so that the clock's
// blending copies put it in place instead of adding it to the background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skin-compiler/RgbaImage.h"

namespace skin_compiler {

struct NamedFile {
  std::string name;  // a member name or a path relative to the skin file's folder
  std::vector<std::uint8_t> bytes;
};

enum class Transparency { opaque, mask, alpha };

inline constexpr std::uint16_t kColourKey565 = 0xF81F;
inline constexpr std::uint16_t kOpaqueBit565 = 0x20;

Transparency transparency_of(const RgbaImage& art);

// "<name>.bmp" and its companion, when the art needs one.
std::vector<NamedFile> settings_picture_files(const std::string& name, const RgbaImage& art);

// The clock engine's pixel values, rows from the top.
std::vector<std::uint16_t> clock_pixels(const RgbaImage& art);

// The art laid over white, as a 24-bit picture (the clock skin's preview).
RgbaImage flattened_on_white(const RgbaImage& art);

}  // namespace skin_compiler
