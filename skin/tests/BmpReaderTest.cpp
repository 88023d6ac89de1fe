// The engine's own BMP reader over archive members: what it takes (each depth, colour tables
// of biClrUsed entries, pixels at their offset, rows either way up) and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/ZipFile.h"
#include "base/tests/ZipFiles.h"
#include "skin/BmpReader.h"
#include "skin/HDCSelector.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

using skin_test::Bytes;
using skin_test::Device;

// Builds BMP files in memory from a BmpShape, stores each one as the member p.bmp of a zip archive
// on the test device, reads it back with read_bmp and compares its pixels with the expected
// colours. A BmpShape holds the header fields and the bytes that follow the headers. bmp_file lays
// these out behind the standard 14-byte file header and 40-byte information header. read_member
// samples every pixel with GetPixel into 0xRRGGBB, rows from the top. The refused cases each
// change one field of a good shape or patch one header field.
struct BmpShape {
  int width = 2;
  int height = 2;  // negative: top-down
  int bits = 24;
  std::uint32_t compression = BI_RGB;
  std::vector<std::uint32_t> table = {};  // colour table (0x00RRGGBB) or the three masks
  std::uint32_t colours_used = 0;
  std::size_t gap = 0;                    // bytes between the table and the pixels
  std::vector<std::uint8_t> pixels = {};  // as stored, rows padded to 4 bytes
  std::size_t cut = 0;                    // bytes cut off the end
};

// Width, height, planes, bits per pixel, compression and colours used sit at offsets 18, 22, 26,
// 28, 30 and 46. The pixel offset at 10 is written after the table and the gap, and the file size
// at 2 after the pixels. Example: 8 bits, two table entries and a gap of 6 put the pixels at 54 +
// 8 + 6 = 68, and 8 pixel bytes make the file 76 bytes before the cut.
std::string bmp_file(const BmpShape& shape) {
  std::string file(54, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    // Writes the value little-endian, lowest byte first.
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(shape.width), 4);
  put(22, static_cast<std::uint32_t>(shape.height), 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(shape.bits), 2);
  put(30, shape.compression, 4);
  put(46, shape.colours_used, 4);
  for (std::uint32_t entry : shape.table) {
    file.resize(file.size() + 4);
    put(file.size() - 4, entry, 4);
  }
  file.append(shape.gap, '\x55');
  put(10, static_cast<std::uint32_t>(file.size()), 4);
  file.append(shape.pixels.begin(), shape.pixels.end());
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  // The cut comes after the size field is written, so the header still claims the full length.
  file.resize(file.size() - shape.cut);
  return file;
}

// Reads the member "p.bmp" of an archive holding the file; the picture's pixels (0xRRGGBB,
// rows from the top) or nothing.
std::optional<std::vector<std::uint32_t>> read_member(const Device& device, const std::string& file, int width,
                                                      int height) {
  const std::string archive = zip_files::make_zip({{"p.bmp", file}});
  // Every call writes the same archive path, so all cases can share one device.
  device.write("\\Skins\\p.skin", Bytes(archive.begin(), archive.end()));
  liba::ZipFile zip(u"\\Skins\\p.skin");
  // A member that cannot be found counts as a failed read, just like a refused bitmap.
  if (!zip.find(u"p.bmp")) return std::nullopt;
  HBITMAP bitmap = skinner::read_bmp(zip, u"p.bmp");
  if (!bitmap) return std::nullopt;
  std::vector<std::uint32_t> pixels;
  {
    // The bitmap is selected into a context only while sampling. The selector's scope ends before
    // DeleteObject runs.
    skinner::HDCSelector selector(nullptr, bitmap);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF c = GetPixel(selector.dc(), x, y);
        // COLORREF keeps red in its low byte, so the channels are reordered into 0xRRGGBB.
        pixels.push_back(static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
      }
  }
  DeleteObject(bitmap);
  return pixels;
}

TEST(BmpReaderTest, every_depth_and_row_order_reads_to_its_colours) {
  Device device;
  struct Case {
    const char* name;
    BmpShape shape;
    std::vector<std::uint32_t> expected;  // 2 x 2, rows from the top
  };
  // For 24 bits, each row is 6 bytes padded to 8 and stored blue, green, red. Bottom-up, the first
  // stored row (0,0,255 and 0,255,0, which is red then green) is the bottom row, so it ends the
  // expected list. For 1 bit, 0x40 gives the pixels 0 and 1 of the bottom row, black then white.
  // For 565, the little-endian bytes 00 F8 read as 0xF800, which is full red.
  const std::vector<Case> cases = {
      {"24 bits bottom-up",
       {.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}},
       {0x0000FF, 0xFFFF00, 0xFF0000, 0x00FF00}},
      {"24 bits top-down",
       {.height = -2, .pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}},
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}},
      {"8 bits with two colours in use",
       {.bits = 8, .table = {0xFF0000, 0x00FF00}, .colours_used = 2, .pixels = {0, 1, 0, 0, 1, 1, 0, 0}},
       {0x00FF00, 0x00FF00, 0xFF0000, 0x00FF00}},
      {"8 bits with pixels past a gap",
       {.bits = 8, .table = {0xFF0000, 0x00FF00}, .colours_used = 2, .gap = 6, .pixels = {1, 0, 0, 0, 0, 1, 0, 0}},
       {0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000}},
      {"1 bit with the whole table",
       {.bits = 1, .table = {0x000000, 0xFFFFFF}, .pixels = {0x40, 0, 0, 0, 0x80, 0, 0, 0}},
       {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
      {"4 bits",
       {.bits = 4,
        .table = {0x000000, 0xFFFF00, 0x00FFFF},
        .colours_used = 3,
        .pixels = {0x12, 0, 0, 0, 0x21, 0, 0, 0}},
       {0x00FFFF, 0xFFFF00, 0xFFFF00, 0x00FFFF}},
      {"16 bits 565",
       {.bits = 16,
        .compression = BI_BITFIELDS,
        .table = {0xF800, 0x07E0, 0x001F},
        .pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}},
       {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}},
      {"16 bits 555",
       {.bits = 16, .pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x00}},
       {0x0000FF, 0x000000, 0xFF0000, 0x00FF00}},
      {"32 bits",
       {.bits = 32, .pixels = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
       {0x0000FF, 0x000000, 0xFF0000, 0x00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<std::uint32_t>> pixels = read_member(device, bmp_file(c.shape), 2, 2);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(*pixels, c.expected);
  }
}

TEST(BmpReaderTest, damaged_oversized_or_foreign_members_are_refused) {
  Device device;
  // A good 2 by 2 picture at 24 bits has rows of 6 bytes padded to 8, so it has 16 pixel bytes.
  // Each case below breaks one thing about it.
  const BmpShape good{.pixels = std::vector<std::uint8_t>(16, 0x80)};
  struct Case {
    const char* name;
    std::string file;
  };
  // Changes the shape and rebuilds the file, so the offset and size fields still match the changed
  // data.
  auto with = [&](const std::function<void(BmpShape&)>& change) {
    BmpShape shape = good;
    change(shape);
    return bmp_file(shape);
  };
  // Overwrites four bytes of the good file after it is built, so only that one field disagrees
  // with the data.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::string file = bmp_file(good);
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
    return file;
  };
  // A cut of 1 or 16 bytes leaves less data than the header claims. substr(0, 40) stops inside the
  // 54 bytes of headers. One bit holds 2 colours, not 3. At 8 bits, 200 colours need 800 table
  // bytes that the file does not have.
  const std::vector<Case> cases = {
      {"one pixel byte short", with([](BmpShape& s) { s.cut = 1; })},
      {"no pixels at all", with([](BmpShape& s) { s.cut = 16; })},
      {"cut inside the header", bmp_file(good).substr(0, 40)},
      {"wider than 10000", with([](BmpShape& s) { s.width = 10001; })},
      {"taller than 10000 top-down", with([](BmpShape& s) { s.height = -10001; })},
      {"no rows", with([](BmpShape& s) { s.height = 0; })},
      {"negative width", with([](BmpShape& s) { s.width = -2; })},
      {"2 bits per pixel", with([](BmpShape& s) { s.bits = 2; })},
      {"run-length coded", with([](BmpShape& s) {
         s.bits = 8;
         s.compression = 1;
       })},
      {"more colours than the depth holds", with([](BmpShape& s) {
         s.bits = 1;
         s.colours_used = 3;
         s.table = {0, 0, 0};
       })},
      {"a colour table past the end", with([](BmpShape& s) {
         s.bits = 8;
         s.colours_used = 200;
         s.pixels.clear();
       })},
      {"pixel offset past the end", patched(10, 0x7FFFFFFF)},
      {"not a BMP", "GIF89a" + std::string(100, '\0')},
      {"an information header of 12 bytes", patched(14, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_member(device, c.file, 2, 2));
  }
}

TEST(BmpReaderTest, reading_logs_the_member_and_its_pixel_bytes) {
  Device device;
  device.set_log(true);
  ASSERT_TRUE(
      read_member(device, bmp_file({.width = 3, .height = 2, .pixels = std::vector<std::uint8_t>(24, 0)}), 3, 2));
  EXPECT_NE(device.log_text().find("load_zipped_image: p.bmp - 24\n"), std::string::npos) << device.log_text();
}

}  // namespace
