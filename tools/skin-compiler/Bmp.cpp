/*
 * Encodes images as bottom-up BMP files. Each encoder sizes its rows with row_size, then writes
 * the 14-byte file header and the 40-byte information header through write_headers. It then emits
 * the rows from the last to the first, padding each to a multiple of four bytes. The 16-bit
 * encoder also puts three channel masks between the headers and the pixels.
 */
#include "tools/skin-compiler/Bmp.h"

#include "tools/skin-compiler/ByteWriter.h"

namespace skin_compiler {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

void write_headers(ByteWriter& out, int width, int height, int bits, std::uint32_t compression,
                   std::uint32_t pixel_offset, std::uint32_t image_size) {
  out.u8('B');
  out.u8('M');
  out.u32(pixel_offset + image_size);
  out.u32(0);
  out.u32(pixel_offset);
  out.u32(kInfoHeaderSize);
  out.i32(width);
  out.i32(height);  // positive: rows stored bottom-up
  out.u16(1);
  out.u16(static_cast<std::uint16_t>(bits));
  out.u32(compression);
  out.u32(image_size);
  out.i32(0);
  out.i32(0);
  out.u32(0);
  out.u32(0);
}

// The row's bits rounded up to whole 32-bit words, in bytes: a 5-pixel 24-bit row is 120 bits,
// (120 + 31) / 32 = 4 words, so 16 bytes, with 1 pad byte.
std::uint32_t row_size(int width, int bits) { return (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4; }

}  // namespace

std::vector<std::uint8_t> encode_bmp24(const RgbaImage& image) {
  std::uint32_t stride = row_size(image.width, 24);
  std::uint32_t image_size = stride * static_cast<std::uint32_t>(image.height);
  ByteWriter out;
  write_headers(out, image.width, image.height, 24, kBiRgb, kFileHeaderSize + kInfoHeaderSize, image_size);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* rgba = image.pixel(x, y);
      // BMP stores blue, green, red in that order; the alpha byte at rgba[3] is dropped.
      out.u8(rgba[2]);
      out.u8(rgba[1]);
      out.u8(rgba[0]);
    }
    out.pad_to(out.size() + (stride - image.width * 3));
  }
  return out.take();
}

std::vector<std::uint8_t> encode_bmp565(int width, int height, const std::vector<std::uint16_t>& pixels) {
  std::uint32_t stride = row_size(width, 16);
  std::uint32_t image_size = stride * static_cast<std::uint32_t>(height);
  ByteWriter out;
  // The 12 extra bytes are the three u32 masks written next, so the pixels start at 14 + 40 + 12 =
  // 66.
  write_headers(out, width, height, 16, kBiBitfields, kFileHeaderSize + kInfoHeaderSize + 12, image_size);
  out.u32(0xF800);
  out.u32(0x07E0);
  out.u32(0x001F);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) out.u16(pixels[static_cast<std::size_t>(y) * width + x]);
    out.pad_to(out.size() + (stride - width * 2));
  }
  return out.take();
}

}  // namespace skin_compiler
