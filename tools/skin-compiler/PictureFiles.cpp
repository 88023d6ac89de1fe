/*
 * Turns RGBA art into the pictures the skins carry. transparency_of classifies the alpha channel.
 * settings_picture_files uses that class to emit a colour BMP alone, or with a second grey
 * picture. clock_pixels packs art into RGB565 values, and flattened_on_white composites art over
 * white.
 */
#include "tools/skin-compiler/PictureFiles.h"

#include "tools/skin-compiler/Bmp.h"

namespace skin_compiler {

Transparency transparency_of(const RgbaImage& art) {
  Transparency result = Transparency::opaque;
  for (std::size_t i = 3; i < art.pixels.size(); i += 4) {
    std::uint8_t alpha = art.pixels[i];
    // Any partial alpha decides at once; otherwise a single zero alpha makes the image a mask.
    if (alpha != 0 && alpha != 255) return Transparency::alpha;
    if (alpha == 0) result = Transparency::mask;
  }
  return result;
}

std::vector<NamedFile> settings_picture_files(const std::string& name, const RgbaImage& art) {
  std::vector<NamedFile> files;
  Transparency transparency = transparency_of(art);
  if (transparency == Transparency::opaque) {
    files.push_back({name + ".bmp", encode_bmp24(art)});
    return files;
  }
  RgbaImage colour = art;
  RgbaImage second = art;
  for (std::size_t i = 0; i < art.pixels.size(); i += 4) {
    std::uint8_t alpha = art.pixels[i + 3];
    std::uint8_t grey = alpha;
    if (transparency == Transparency::mask) {
      grey = alpha == 0 ? 0 : 255;
      // In mask mode, fully transparent pixels turn white in the colour picture and black in the
      // second picture, and all others are white there. In alpha mode, the second picture holds
      // the alpha as grey.
      if (alpha == 0) colour.pixels[i] = colour.pixels[i + 1] = colour.pixels[i + 2] = 255;
    }
    second.pixels[i] = second.pixels[i + 1] = second.pixels[i + 2] = grey;
  }
  files.push_back({name + ".bmp", encode_bmp24(colour)});
  files.push_back({name + (transparency == Transparency::mask ? "_1.bmp" : "_8.bmp"), encode_bmp24(second)});
  return files;
}

std::vector<std::uint16_t> clock_pixels(const RgbaImage& art) {
  std::vector<std::uint16_t> pixels;
  pixels.reserve(art.pixels.size() / 4);
  for (std::size_t i = 0; i < art.pixels.size(); i += 4) {
    const std::uint8_t* rgba = &art.pixels[i];
    // Alpha below 128 becomes the colour key. Other pixels keep the top 5, 6 and 5 bits, so (255,
    // 128, 0) gives 31 << 11 | 32 << 5 | 0 = 0xFC00 before the opaque bit is added.
    if (rgba[3] < 128) {
      pixels.push_back(kColourKey565);
      continue;
    }
    auto value = static_cast<std::uint16_t>((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | (rgba[2] >> 3));
    pixels.push_back(value | kOpaqueBit565);
  }
  return pixels;
}

RgbaImage flattened_on_white(const RgbaImage& art) {
  RgbaImage result = art;
  for (std::size_t i = 0; i < result.pixels.size(); i += 4) {
    unsigned alpha = result.pixels[i + 3];
    for (int c = 0; c < 3; ++c)
      result.pixels[i + c] =
          static_cast<std::uint8_t>((result.pixels[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
    result.pixels[i + 3] = 255;
  }
  return result;
}

}  // namespace skin_compiler
