/*
 * Checks BitBlt and StretchBlt against values worked out by hand: each pair of the seven pixel
 * formats, three raster ops, colour conversion, stretching, clipping, copies that overlap within
 * one bitmap, and refused arguments. Each test first creates a Device, writes raw pixels into Dib
 * bitmaps with set, selects them into MemoryDc objects, blits, and reads raw pixels back with get.
 * Expectations are computed on 0xRRGGBB colours and turned into raw values by raw_of, so one
 * expected colour serves indexed and RGB targets alike.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/tests/GdiTestSupport.h"

namespace {

using namespace gdi_test;

constexpr std::array all_formats{Format::Index1, Format::Index4, Format::Index8, Format::Rgb555,
                                 Format::Rgb565, Format::Rgb24,  Format::Rgb32};

// Colour tables whose index bits are the red, green and blue bits, so that OR and AND of
// indices are OR and AND of the colours, as they are for the RGB formats.
std::vector<std::uint32_t> table_of(Format format) {
  // Index1 holds only black and white, so only those two colours can be stored in it.
  if (format == Format::Index1) return {black, white};
  // Index i holds the colour with red 4, green 2 and blue 1 set in i. For example, 4 | 1 = 5 is
  // magenta, just as red OR blue is.
  return {black, blue, green, cyan, red, magenta, yellow, white};
}

// The raw value of a colour whose channels are all 0 or 255.
std::uint32_t raw_of(Format format, std::uint32_t colour) {
  // Each channel counts as full when any of its bits is set, so only colours with channels of 0 or
  // 255 map back exactly.
  bool r = colour & 0xFF0000, g = colour & 0xFF00, b = colour & 0xFF;
  switch (format) {
    case Format::Index1:
      // Any colour other than white maps to index 0.
      return colour == white ? 1 : 0;
    case Format::Index4:
    case Format::Index8:
      return (r ? 4u : 0u) | (g ? 2u : 0u) | (b ? 1u : 0u);
    case Format::Rgb555:
      return (r ? 0x7C00u : 0u) | (g ? 0x03E0u : 0u) | (b ? 0x001Fu : 0u);
    case Format::Rgb565:
      return (r ? 0xF800u : 0u) | (g ? 0x07E0u : 0u) | (b ? 0x001Fu : 0u);
    case Format::Rgb24:
    case Format::Rgb32:
      // 24- and 32-bit raw values are the colour itself, with a zero top byte.
      return colour;
  }
  return 0;
}

TEST(Blit, every_raster_op_between_every_pair_of_formats) {
  Device device;
  struct Op {
    DWORD rop;
    std::uint32_t (*expected)(std::uint32_t target, std::uint32_t source);
  };
  const Op ops[] = {
      {SRCCOPY, [](std::uint32_t, std::uint32_t s) { return s; }},
      {SRCPAINT, [](std::uint32_t t, std::uint32_t s) { return t | s; }},
      {SRCAND, [](std::uint32_t t, std::uint32_t s) { return t & s; }},
  };
  for (Format from : all_formats)
    for (Format to : all_formats)
      for (const Op& op : ops) {
        SCOPED_TRACE(std::string(name_of(from)) + " to " + name_of(to) + " rop " + std::to_string(op.rop));
        // A pair with a 1-bit side uses only black and white, the only colours Index1 can hold.
        bool mono = from == Format::Index1 || to == Format::Index1;
        std::vector<std::uint32_t> colours = mono ? table_of(Format::Index1) : table_of(Format::Index8);
        int n = static_cast<int>(colours.size());
        // The source is top-down and the target bottom-up, so every pair also crosses the two row
        // orders.
        Dib source(n, 2, from, true, table_of(from));
        Dib target(n, 2, to, false, table_of(to));
        // Every source colour meets two different target colours.
        auto source_colour = [&](int x, int y) { return colours[static_cast<std::size_t>((x + y) % n)]; };
        // The target index exceeds the source index by 2x + 1, an odd number. For n of 8 or 2, the
        // two colours at a pixel therefore always differ.
        auto target_colour = [&](int x, int y) { return colours[static_cast<std::size_t>((3 * x + 1 + y) % n)]; };
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < n; ++x) {
            source.set(x, y, raw_of(from, source_colour(x, y)));
            target.set(x, y, raw_of(to, target_colour(x, y)));
          }
        MemoryDc source_dc(source.bitmap()), target_dc(target.bitmap());
        ASSERT_TRUE(BitBlt(target_dc, 0, 0, n, 2, source_dc, 0, 0, op.rop));
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < n; ++x)
            ASSERT_EQ(target.get(x, y), raw_of(to, op.expected(target_colour(x, y), source_colour(x, y))))
                << "at " << x << "," << y;
      }
}

TEST(Blit, rows_of_any_layout_and_width_copy_and_combine_exactly) {
  Device device;
  // Rows that follow one another in both bitmaps (whole rows, both top-down) and rows that do
  // not (a bottom-up side, part of a row, an odd width whose rows are padded).
  const struct {
    const char* what;
    int width;
    bool source_top_down, target_top_down;
    // The values x and copied_width select the columns blitted, at the same x in the source and
    // the target.
    int x, copied_width;
  } cases[] = {
      {"whole rows, both top-down", 16, true, true, 0, 16},
      {"whole rows, the target bottom-up", 16, true, false, 0, 16},
      {"whole rows, the source bottom-up", 16, false, true, 0, 16},
      {"part of the rows", 16, true, true, 3, 9},
      {"padded rows", 15, true, true, 0, 15},
  };
  const struct {
    DWORD rop;
    std::uint16_t (*expected)(std::uint16_t target, std::uint16_t source);
  } ops[] = {
      {SRCCOPY, [](std::uint16_t, std::uint16_t s) { return s; }},
      {SRCPAINT, [](std::uint16_t t, std::uint16_t s) { return static_cast<std::uint16_t>(t | s); }},
      {SRCAND, [](std::uint16_t t, std::uint16_t s) { return static_cast<std::uint16_t>(t & s); }},
  };
  // Two unrelated patterns make a pixel taken from a wrong row or column unlikely to match.
  const auto source_pixel = [](int x, int y) { return static_cast<std::uint16_t>(x * 0x0841 ^ y * 0x2C1D); };
  const auto target_pixel = [](int x, int y) { return static_cast<std::uint16_t>(x * 0x1357 + y * 0x0F0F); };
  for (const auto& c : cases)
    for (const auto& op : ops) {
      SCOPED_TRACE(std::string(c.what) + " rop " + std::to_string(op.rop));
      constexpr int height = 6;
      Dib source(c.width, height, Format::Rgb565, c.source_top_down);
      Dib target(c.width, height, Format::Rgb565, c.target_top_down);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < c.width; ++x) {
          source.set(x, y, source_pixel(x, y));
          target.set(x, y, target_pixel(x, y));
        }
      MemoryDc source_dc(source.bitmap()), target_dc(target.bitmap());
      // Rows 1 to 4 of the source land one row lower.
      ASSERT_TRUE(BitBlt(target_dc, c.x, 2, c.copied_width, 4, source_dc, c.x, 1, op.rop));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < c.width; ++x) {
          // Only rows 2 to 5 within the chosen columns may change. Every other target pixel must
          // keep its own value, which exposes writes outside the rectangle.
          const bool copied = y >= 2 && x >= c.x && x < c.x + c.copied_width;
          ASSERT_EQ(target.get(x, y),
                    copied ? op.expected(target_pixel(x, y), source_pixel(x, y - 1)) : target_pixel(x, y))
              << "at " << x << "," << y;
        }
    }
}

TEST(Blit, colours_convert_by_widening_and_truncating) {
  Device device;
  const std::vector<std::uint32_t> bits = table_of(Format::Index8);
  struct Case {
    Format from;
    std::uint32_t source;
    Format to;
    std::uint32_t expected;
  };
  // The cases expect widening to repeat a channel's top bits in its low bits and narrowing to drop
  // low bits. So 565 red 16 becomes 16 << 3 | 16 >> 2 = 0x84, and 0x123456 becomes red 2, green
  // 13, blue 10, packed as 0x11AA.
  const Case cases[] = {
      {Format::Rgb565, 0xFFFF, Format::Rgb24, 0xFFFFFF},  // white stays white
      {Format::Rgb565, 0xFFFF, Format::Rgb32, 0x00FFFFFF}, {Format::Rgb565, 0x8410, Format::Rgb24, 0x848284},
      {Format::Rgb565, 0x0821, Format::Rgb32, 0x080408},   {Format::Rgb555, 0x7FFF, Format::Rgb32, 0xFFFFFF},
      {Format::Rgb555, 0x4210, Format::Rgb24, 0x848484},   {Format::Rgb24, 0x123456, Format::Rgb565, 0x11AA},
      {Format::Rgb24, 0x123456, Format::Rgb555, 0x08CA},   {Format::Rgb32, 0xAB123456, Format::Rgb24, 0x123456},
      {Format::Rgb565, 0xFFFF, Format::Rgb555, 0x7FFF},    {Format::Rgb555, 0x7FFF, Format::Rgb565, 0xFFFF},
      {Format::Rgb24, 0xC80A0A, Format::Index8, 4},  // nearest entry: red
      {Format::Rgb24, 0x0A0AC8, Format::Index4, 1},  // blue
      {Format::Rgb24, 0x808080, Format::Index8, 7},  // a shade nearer white than black
      {Format::Rgb24, 0x7F7F7F, Format::Index1, 0},        {Format::Index8, 5, Format::Rgb565, 0xF81F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.from)) + " " + std::to_string(c.source) + " to " + name_of(c.to));
    Dib source(1, 1, c.from, true, table_of(c.from));
    Dib target(1, 1, c.to, true, table_of(c.to));
    source.set(0, 0, c.source);
    MemoryDc source_dc(source.bitmap()), target_dc(target.bitmap());
    ASSERT_TRUE(BitBlt(target_dc, 0, 0, 1, 1, source_dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.get(0, 0), c.expected);
  }
  Dib white565(1, 1, Format::Rgb565);
  white565.set(0, 0, 0xFFFF);
  MemoryDc dc(white565.bitmap());
  // A 565 white pixel reads back through GetPixel as 255 per channel, not as the truncated 248.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
}

TEST(Blit, a_32_bit_target_takes_the_top_byte_only_from_32_bit_sources) {
  Device device;
  struct Case {
    Format from;
    DWORD rop;
    std::uint32_t target;
    std::uint32_t source;
    std::uint32_t expected;
  };
  // Only 32-bit sources supply a top byte; the others act as if it were zero. So SRCCOPY clears
  // it, SRCPAINT keeps the target's 0xCC and SRCAND clears it.
  const Case cases[] = {
      {Format::Rgb32, SRCCOPY, 0x11000000, 0xAB123456, 0xAB123456},
      {Format::Rgb32, SRCPAINT, 0x0F000001, 0xF0000010, 0xFF000011},
      {Format::Rgb32, SRCAND, 0xFF00FFFF, 0x0F0000FF, 0x0F0000FF},
      {Format::Rgb565, SRCCOPY, 0xCC000000, 0xFFFF, 0x00FFFFFF},
      {Format::Rgb565, SRCPAINT, 0xCC000000, 0x001F, 0xCC0000FF},
      {Format::Rgb24, SRCAND, 0xCCFFFFFF, 0x123456, 0x00123456},
      {Format::Index8, SRCCOPY, 0xCC000000, 2, 0x0000FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.from)) + " rop " + std::to_string(c.rop));
    Dib source(1, 1, c.from, true, table_of(c.from));
    Dib target(1, 1, Format::Rgb32);
    source.set(0, 0, c.source);
    target.set(0, 0, c.target);
    MemoryDc source_dc(source.bitmap()), target_dc(target.bitmap());
    ASSERT_TRUE(BitBlt(target_dc, 0, 0, 1, 1, source_dc, 0, 0, c.rop));
    EXPECT_EQ(target.get(0, 0), c.expected);
  }
}

TEST(Blit, stretching_takes_the_nearest_source_pixel) {
  Device device;
  struct Case {
    int source_size;
    int target_size;
    std::vector<int> taken;  // source index of each target pixel
  };
  // Each case matches floor(i × source / target) for target pixel i. From 5 to 3, for example,
  // pixel 2 takes 2 × 5 / 3 = 3.
  const Case cases[] = {
      {2, 4, {0, 0, 1, 1}}, {3, 7, {0, 0, 0, 1, 1, 2, 2}}, {4, 2, {0, 2}}, {5, 3, {0, 1, 3}}, {3, 3, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source_size) + " to " + std::to_string(c.target_size));
    Dib source(c.source_size, c.source_size, Format::Rgb32);
    Dib target(c.target_size, c.target_size, Format::Rgb32);
    for (int y = 0; y < c.source_size; ++y)
      for (int x = 0; x < c.source_size; ++x) source.set(x, y, static_cast<std::uint32_t>(16 * y + x));
    MemoryDc source_dc(source.bitmap()), target_dc(target.bitmap());
    ASSERT_TRUE(StretchBlt(target_dc, 0, 0, c.target_size, c.target_size, source_dc, 0, 0, c.source_size, c.source_size,
                           SRCCOPY));
    for (int y = 0; y < c.target_size; ++y)
      for (int x = 0; x < c.target_size; ++x)
        ASSERT_EQ(target.get(x, y), static_cast<std::uint32_t>(16 * c.taken[y] + c.taken[x])) << x << "," << y;
  }
}

TEST(Blit, a_stretched_mask_and_picture_combine_as_a_masked_copy) {
  Device device;
  // Transparent where the picture is white and the mask black.
  Dib picture(2, 1, Format::Rgb565), mask(2, 1, Format::Rgb565), target(4, 2, Format::Rgb565);
  picture.set(0, 0, 0xFFFF);
  picture.set(1, 0, 0x001F);
  mask.set(0, 0, 0x0000);
  mask.set(1, 0, 0xFFFF);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) target.set(x, y, 0x07E0);
  MemoryDc picture_dc(picture.bitmap()), mask_dc(mask.bitmap()), target_dc(target.bitmap());
  // ORing in the stretched mask turns the pixels under its white half white and leaves green under
  // its black half.
  ASSERT_TRUE(StretchBlt(target_dc, 0, 0, 4, 2, mask_dc, 0, 0, 2, 1, SRCPAINT));
  // ANDing in the picture then leaves green under its white pixel and blue under its blue one.
  // Each source pixel covers two columns and both rows.
  ASSERT_TRUE(StretchBlt(target_dc, 0, 0, 4, 2, picture_dc, 0, 0, 2, 1, SRCAND));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(target.get(0, y), 0x07E0u);
    EXPECT_EQ(target.get(1, y), 0x07E0u);
    EXPECT_EQ(target.get(2, y), 0x001Fu);
    EXPECT_EQ(target.get(3, y), 0x001Fu);
  }
}

TEST(Blit, only_pixels_inside_the_clip_and_both_bitmaps_change) {
  Device device;
  struct Case {
    const char* name;
    std::vector<RECT> clips;
    int x, y, width, height, source_x, source_y;
    RECT changed;
  };
  // Pixels outside either bitmap are skipped without failing the call. A 4 × 3 blit at (-2,-1)
  // lands on columns 0–1 and rows 0–1, and a source at (-1,-2) supplies only target columns from 1
  // and rows from 2; disjoint clips leave nothing to change.
  const Case cases[] = {
      {"whole", {}, 0, 0, 6, 4, 0, 0, {0, 0, 6, 4}},
      {"clip rectangle", {{1, 1, 4, 3}}, 0, 0, 6, 4, 0, 0, {1, 1, 4, 3}},
      {"two clips intersect", {{1, 0, 5, 4}, {0, 2, 6, 4}}, 0, 0, 6, 4, 0, 0, {1, 2, 5, 4}},
      {"negative target position", {}, -2, -1, 4, 3, 0, 0, {0, 0, 2, 2}},
      {"past the target's edge", {}, 4, 2, 4, 4, 0, 0, {4, 2, 6, 4}},
      {"past the source's edge", {}, 0, 0, 6, 4, 3, 2, {0, 0, 3, 2}},
      {"negative source position", {}, 0, 0, 4, 4, -1, -2, {1, 2, 4, 4}},
      {"clip outside the target", {{-5, -5, 2, 1}}, 0, 0, 6, 4, 0, 0, {0, 0, 2, 1}},
      {"clips without overlap", {{0, 0, 2, 2}, {3, 3, 5, 5}}, 0, 0, 6, 4, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dib source(6, 4, Format::Rgb32), target(6, 4, Format::Rgb32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) source.set(x, y, 1);
    MemoryDc source_dc(source.bitmap()), target_dc(target.bitmap());
    for (const RECT& clip : c.clips) IntersectClipRect(target_dc, clip.left, clip.top, clip.right, clip.bottom);
    ASSERT_TRUE(BitBlt(target_dc, c.x, c.y, c.width, c.height, source_dc, c.source_x, c.source_y, SRCCOPY));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        bool inside = x >= c.changed.left && x < c.changed.right && y >= c.changed.top && y < c.changed.bottom;
        ASSERT_EQ(target.get(x, y), inside ? 1u : 0u) << x << "," << y;
      }
  }
}

TEST(Blit, clip_calls_answer_the_region_left_and_null_removes_it) {
  Device device;
  Dib target(6, 4, Format::Rgb32);
  MemoryDc dc(target.bitmap());
  // After these two calls the clip is 2,1 to 5,3. GetPixel answers CLR_INVALID outside it and
  // reads black inside it.
  EXPECT_EQ(IntersectClipRect(dc, 1, 1, 5, 3), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(dc, 2, 0, 6, 4), SIMPLEREGION);
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));
  // A third rectangle that meets the clip nowhere leaves it empty.
  EXPECT_EQ(IntersectClipRect(dc, 5, 0, 6, 4), NULLREGION);
  EXPECT_EQ(GetPixel(dc, 2, 1), CLR_INVALID);
  // A null region removes clipping entirely, so the fill reaches both corners.
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 6, 4};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  EXPECT_EQ(target.get(0, 0), 0x0000FFu);
  EXPECT_EQ(target.get(5, 3), 0x0000FFu);
}

TEST(Blit, overlapping_copies_within_one_bitmap_move_the_original_pixels) {
  Device device;
  const Format formats[] = {Format::Rgb32, Format::Rgb565, Format::Index8, Format::Index4};
  const POINT shifts[] = {{1, 1}, {-1, -1}, {2, 0}, {0, -2}, {1, -1}, {-2, 1}};
  for (Format format : formats)
    for (POINT shift : shifts) {
      SCOPED_TRACE(std::string(name_of(format)) + " by " + std::to_string(shift.x) + "," + std::to_string(shift.y));
      Dib bitmap(6, 6, format, true, table_of(Format::Index8));
      std::uint32_t original[6][6];
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
          // Values 0 to 7 fit every format tested here, Index4 included.
          original[y][x] = static_cast<std::uint32_t>(x + 6 * y) % 8;
          bitmap.set(x, y, original[y][x]);
        }
      MemoryDc dc(bitmap.bitmap());
      // The 4 × 4 block at (1,1) moves by the shift and partly onto itself. The result must equal
      // a copy from an untouched original, whatever the direction.
      ASSERT_TRUE(BitBlt(dc, 1 + shift.x, 1 + shift.y, 4, 4, dc, 1, 1, SRCCOPY));
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
          int from_x = x - shift.x, from_y = y - shift.y;
          bool moved = x - shift.x >= 1 && x - shift.x < 5 && y - shift.y >= 1 && y - shift.y < 5;
          ASSERT_EQ(bitmap.get(x, y), moved ? original[from_y][from_x] : original[y][x]) << x << "," << y;
        }
    }

  Dib bitmap(6, 6, Format::Rgb32);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) bitmap.set(x, y, static_cast<std::uint32_t>(x + 6 * y));
  MemoryDc dc(bitmap.bitmap());
  // Enlarging the top-left 3 × 3 block over the whole bitmap overwrites pixels still to be read.
  // The expected x / 2 + 6 × (y / 2) shows every target pixel came from the original values.
  ASSERT_TRUE(StretchBlt(dc, 0, 0, 6, 6, dc, 0, 0, 3, 3, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(bitmap.get(x, y), static_cast<std::uint32_t>(x / 2 + 6 * (y / 2)));
}

TEST(Blit, refuses_other_raster_ops_and_negative_extents) {
  Device device;
  Dib bitmap(2, 2, Format::Rgb32);
  MemoryDc dc(bitmap.bitmap());
  EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, dc, 0, 0, 0x00660046));  // SRCINVERT
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(StretchBlt(dc, 0, 0, -2, 2, dc, 0, 0, 2, 2, SRCCOPY));
  // A zero width succeeds, while StretchBlt refuses a negative one.
  EXPECT_TRUE(BitBlt(dc, 0, 0, 0, 2, dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, reinterpret_cast<HDC>(0x1234), 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
