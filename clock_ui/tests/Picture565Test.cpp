/*
 * Tests loading 16-bit bitmaps into 565 pixel surfaces and drawing them as nine-grids. bmp_file
 * builds each bitmap in memory, with headers, optional colour masks, padded rows in either order
 * and an optional cut. Picture565Test::write puts that file on a temporary device, where load_565,
 * Picture565 and make_picture_handle read it back. Every stored pixel comes from value_at, so
 * expected pixels are computed rather than listed, and source_along gives the per-axis mapping
 * that drawn nine-grids must match.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clock_ui/Picture565.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using skinner::NineGridAxis;
using skinner::Picture565;
using skinner::RenderSurface;

// Targets are filled with this before drawing, so any pixel a draw leaves alone can be told apart.
constexpr std::uint16_t kPaper = 0x1234;

// Row y from the top, column x: opaque and different for every pixel of a small picture.
std::uint16_t value_at(int x, int y) { return static_cast<std::uint16_t>(0x0020 | y << 11 | x << 6 | x); }

// The defaults give an uncut 16-bit file with no gap; braces such as {3, 2, 16, 0, 30} fill the
// fields in order.
struct Bmp {
  int width;
  int height;  // negative: rows stored top-down
  int bits = 16;
  std::uint32_t gap = 0;                 // bytes between the headers and the pixels
  std::size_t keep = std::string::npos;  // the file cut to this many bytes
};

// Little-endian, as the bitmap format stores its numbers.
void put32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
}
void put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value);
  out += static_cast<char>(value >> 8);
}

std::string bmp_file(const Bmp& bmp) {
  const int rows = bmp.height < 0 ? -bmp.height : bmp.height;
  // Rows are padded to a multiple of four bytes: 3 pixels of 16 bits take 6 bytes but are stored
  // as (48 + 31) / 32 * 4 = 8.
  const std::uint32_t stored_row = bmp.width > 0 ? static_cast<std::uint32_t>((bmp.bits * bmp.width + 31) / 32 * 4) : 0;
  // Pixels are written only for areas up to 4096, so the absurd-size cases produce headers that
  // claim huge dimensions and nothing more.
  const bool with_pixels = static_cast<std::int64_t>(bmp.width) * rows <= 4096;
  std::string pixels;
  for (int stored = 0; with_pixels && stored < rows; ++stored) {
    // A positive height stores the bottom row first: with 2 rows, stored row 0 is y = 1.
    const int y = bmp.height > 0 ? rows - 1 - stored : stored;
    std::string row;
    // Depths other than 16 get rows of padding only; those files are meant to be refused anyway.
    if (bmp.bits == 16)
      for (int x = 0; x < bmp.width; ++x) put16(row, value_at(x, y));
    // Padding that is not zero shows when it is taken for pixels.
    row.resize(stored_row, '\xAB');
    pixels += row;
  }
  std::string file = "BM";
  // File header: total size, a reserved word, and the pixel offset past the 14 + 40 header bytes
  // and the gap.
  put32(file, static_cast<std::uint32_t>(54 + bmp.gap + pixels.size()));
  put32(file, 0);
  put32(file, 54 + bmp.gap);
  // Info header: its size of 40, width, height, one plane, bits per pixel, compression 3 (bit
  // fields) for 16 bits, image size, then four zeroed resolution and palette fields.
  put32(file, 40);
  put32(file, static_cast<std::uint32_t>(bmp.width));
  put32(file, static_cast<std::uint32_t>(bmp.height));
  put16(file, 1);
  put16(file, static_cast<std::uint16_t>(bmp.bits));
  put32(file, bmp.bits == 16 ? 3 : 0);
  put32(file, static_cast<std::uint32_t>(pixels.size()));
  for (int i = 0; i < 4; ++i) put32(file, 0);
  std::string masks;
  // The red, green and blue 565 masks occupy the gap. Resizing keeps all three only when the gap
  // is at least 12 bytes, and a gap of 0 drops them entirely.
  for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) put32(masks, mask);
  masks.resize(bmp.gap, '\0');
  file += masks + pixels;
  // The cut applies to the finished file, so it can fall inside the headers or partway through the
  // pixels.
  if (bmp.keep < file.size()) file.resize(bmp.keep);
  return file;
}

class Picture565Test : public ::testing::Test {
 protected:
  // Writes the picture as "\Skin\<name>.bmp" and returns its path without the extension.
  std::u16string write(const std::string& name, const Bmp& bmp) {
    platform::testing::write_host(device_.host("\\Skin\\" + name + ".bmp"), bmp_file(bmp));
    // The name is widened byte by byte, which suits the plain ASCII names used here.
    return u"\\Skin\\" + std::u16string(name.begin(), name.end());
  }

  platform::testing::TempDevice device_;
};

// Takes width pixels from each row, so any pitch padding between rows is left out.
std::vector<std::uint16_t> pixels_of(const display::Surface& surface) {
  std::vector<std::uint16_t> values;
  for (int y = 0; y < surface.height; ++y) values.insert(values.end(), surface.row(y), surface.row(y) + surface.width);
  return values;
}

std::vector<std::uint16_t> numbered(int width, int height) {
  std::vector<std::uint16_t> values;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) values.push_back(value_at(x, y));
  return values;
}

TEST_F(Picture565Test, sixteen_bit_bitmaps_load_in_every_row_order_and_padding) {
  struct Case {
    const char* what;
    Bmp bmp;
  };
  const std::vector<Case> cases = {
      {"bottom-up rows padded to four bytes", {3, 2}},
      {"top-down rows", {3, -2}},
      {"an even width needs no padding", {4, 3}},
      {"a single pixel", {1, 1}},
      {"colour masks between the headers and the pixels", {3, -2, 16, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pixels = skinner::load_565(write("picture", c.bmp));
    ASSERT_NE(pixels, nullptr);
    const int height = c.bmp.height < 0 ? -c.bmp.height : c.bmp.height;
    EXPECT_EQ(pixels->width, c.bmp.width);
    EXPECT_EQ(pixels->height, height);
    EXPECT_EQ(pixels_of(*pixels), numbered(c.bmp.width, height));
  }
}

TEST_F(Picture565Test, unusable_bitmaps_have_no_pixels) {
  struct Case {
    const char* what;
    Bmp bmp;
  };
  // A short file is otherwise accepted, as the next test shows, so these files can only be refused
  // for their header values. The cut at 30 bytes ends before the 54 header bytes are complete.
  const std::vector<Case> cases = {
      {"24 bits per pixel", {3, 2, 24}},
      {"8 bits per pixel", {3, 2, 8}},
      {"no width", {0, 2}},
      {"no height", {3, 0}},
      {"a negative width", {-3, 2}},
      {"an absurd width", {100000, 2}},
      {"an absurd area", {5000, 5000}},
      {"cut inside its headers", {3, 2, 16, 0, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(skinner::load_565(write("bad", c.bmp)), nullptr);
  }
  EXPECT_EQ(skinner::load_565(u"\\Skin\\missing"), nullptr);
}

TEST_F(Picture565Test, pixels_a_short_file_lacks_are_zero) {
  // Bottom-up 3 x 3: the file holds the bottom row and two pixels of the middle one.
  const auto pixels = skinner::load_565(write("short", {3, 3, 16, 0, 54 + 8 + 4}));
  ASSERT_NE(pixels, nullptr);
  // Stored rows are 8 bytes, so 54 + 8 + 4 bytes hold the whole bottom row (y = 2) and two pixels
  // of y = 1. The top row and the last middle pixel read as zero, and the bottom row's 0xAB
  // padding never shows.
  const std::vector<std::uint16_t> expected = {
      0, 0, 0, value_at(0, 1), value_at(1, 1), 0, value_at(0, 2), value_at(1, 2), value_at(2, 2)};
  EXPECT_EQ(pixels_of(*pixels), expected);
}

// start and length give the target span, and clip_start and clip_end the clip along the axis. p1
// to p2 bounds the head border in the source, p2 to p3 the repeated middle, and p3 to p4 the tail
// border.
struct AxisCase {
  const char* what;
  int start, length, p1, p2, p3, p4, clip_start, clip_end;
  NineGridAxis expected;
};

// Length 50 over points 0, 10, 20, 30 gives a 10-pixel head from 0, a 30-pixel middle cycling
// through 10..19 and a 10-pixel tail from 20. A clip from 25 skips the head and 15 middle pixels,
// so the cycle starts 15 mod 10 = 5 in. A clipped end shortens the tail first, keeping its source
// start. An axis too short for both borders shrinks them, and the tail reads the last pixels of
// its border: 30 - 7 = 23.
TEST(NineGridAxisTest, axes_split_into_head_middle_and_tail) {
  // Fields: target start, head, head source, middle, middle source, period, phase, tail, tail source.
  const std::vector<AxisCase> cases = {
      {"the picture's own length is the source itself", 0, 30, 0, 10, 20, 30, 0, 30, {0, 10, 0, 10, 10, 10, 0, 10, 20}},
      {"a longer axis repeats the middle", 0, 50, 0, 10, 20, 30, 0, 50, {0, 10, 0, 30, 10, 10, 0, 10, 20}},
      {"too short for both borders", 0, 15, 0, 10, 20, 30, 0, 15, {0, 7, 0, 1, 10, 10, 0, 7, 23}},
      {"a small far border leaves more to the near one", 0, 11, 0, 10, 18, 20, 0, 11, {0, 8, 0, 1, 10, 8, 0, 2, 18}},
      {"a clip start inside the middle starts its cycle there",
       0,
       50,
       0,
       10,
       20,
       30,
       25,
       50,
       {25, 0, 10, 15, 10, 10, 5, 10, 20}},
      {"a clip start inside the tail", 0, 30, 0, 10, 20, 30, 25, 30, {25, 0, 10, 0, 10, 10, 0, 5, 25}},
      {"a clip end takes the tail first", 0, 50, 0, 10, 20, 30, 0, 45, {0, 10, 0, 30, 10, 10, 0, 5, 20}},
      {"a clip end reaching into the middle", 0, 50, 0, 10, 20, 30, 0, 15, {0, 10, 0, 5, 10, 10, 0, 0, 20}},
      {"a clip end reaching into the head", 0, 30, 0, 10, 20, 30, 0, 5, {0, 5, 0, 0, 10, 10, 0, 0, 20}},
      {"a clip wider than the target", 100, 30, 0, 10, 20, 30, 95, 200, {100, 10, 0, 10, 10, 10, 0, 10, 20}},
      {"clipped away", 0, 30, 0, 10, 20, 30, 30, 60, {}},
      {"no length", 0, 0, 0, 10, 20, 30, 0, 30, {}},
      {"coincident inner points repeat the last head pixel",
       0,
       30,
       0,
       10,
       10,
       20,
       0,
       30,
       {0, 10, 0, 10, 9, 1, 0, 10, 10}},
      {"without a head the first tail pixel repeats", 0, 30, 5, 5, 5, 15, 0, 30, {0, 0, 5, 20, 5, 1, 0, 10, 5}},
      {"a geometry of one point draws nothing", 0, 30, 0, 0, 0, 0, 0, 30, {}},
      {"points out of order are put in order", 0, 30, 0, 10, 5, 30, 0, 30, {0, 10, 0, 1, 9, 1, 0, 19, 11}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.what);
    const NineGridAxis axis =
        skinner::plan_nine_grid_axis(c.start, c.length, c.p1, c.p2, c.p3, c.p4, c.clip_start, c.clip_end);
    EXPECT_EQ(axis, c.expected) << axis.target_start << " " << axis.head << "@" << axis.head_source << " "
                                << axis.middle << "@" << axis.middle_source << "/" << axis.middle_period << "+"
                                << axis.middle_phase << " " << axis.tail << "@" << axis.tail_source;
  }
}

// Where offset o of an axis of n pixels takes its source, for axes long enough for both
// borders: straight from the outer point, cycling in the middle, straight to the end.
int source_along(int o, int n, int p1, int p2, int p3, int p4) {
  // With n = 13 and points 0, 2, 4, 6, offsets 0-1 read 0-1 and offsets 11-12 read 4-5, while
  // offsets 2-10 alternate 2, 3, 2, 3 and so on.
  if (o < p2 - p1) return p1 + o;
  if (o >= n - (p4 - p3)) return p3 + o - (n - (p4 - p3));
  return p2 + (o - (p2 - p1)) % (p3 - p2);
}

void paint(RenderSurface& surface, std::uint16_t value) {
  for (int y = 0; y < surface.size().cy; ++y)
    for (int x = 0; x < surface.size().cx; ++x) surface.buffer()->row(y)[x] = value;
}

// points are the outer start, inner start, inner end and outer end corners in drawn, already
// scaled units, so at scale 2 a 3 x 3 picture spans 0 to 6.
struct GridCase {
  const char* what;
  Bmp bmp;
  int scale;
  POINT points[4];
  POINT position;
  SIZE size;
};

TEST_F(Picture565Test, nine_grids_keep_corners_repeat_middles_and_clip_anywhere) {
  const std::vector<GridCase> cases = {
      {"as stored", {6, 6}, 1, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}, {3, 2}, {13, 11}},
      {"uneven borders", {7, 5}, 1, {{0, 0}, {1, 2}, {4, 3}, {7, 5}}, {1, 4}, {15, 12}},
      {"pixels doubled", {3, 3}, 2, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}, {1, 1}, {14, 15}},
      {"pixels doubled, odd points", {4, 4}, 2, {{1, 1}, {3, 2}, {6, 5}, {7, 8}}, {2, 0}, {13, 16}},
  };
  constexpr int kSide = 20;
  RenderSurface full;
  full.recreate(kSide, kSide);
  RenderSurface clipped;
  clipped.recreate(kSide, kSide);
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture565 picture(write("grid", c.bmp), c.scale);
    ASSERT_NE(picture.buffer(), nullptr);
    paint(full, kPaper);
    picture.draw(full, c.position, c.size, c.points[0], c.points[1], c.points[2], c.points[3]);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Offsets inside the drawn rectangle map through source_along in scaled units and are then
        // divided by the scale to find the stored pixel; everything outside must still be paper.
        const int ox = x - c.position.x, oy = y - c.position.y;
        const bool drawn = ox >= 0 && ox < c.size.cx && oy >= 0 && oy < c.size.cy;
        const std::uint16_t expected =
            drawn
                ? value_at(
                      source_along(ox, c.size.cx, c.points[0].x, c.points[1].x, c.points[2].x, c.points[3].x) / c.scale,
                      source_along(oy, c.size.cy, c.points[0].y, c.points[1].y, c.points[2].y, c.points[3].y) / c.scale)
                : kPaper;
        ASSERT_EQ(full.buffer()->row(y)[x], expected) << x << "," << y;
      }
    // Any clip shows exactly its part of the unclipped drawing.
    for (int left = 0; left < kSide; left += 1)
      for (int right = left; right <= kSide; right += 3)
        for (int top : {0, 3, 4, 9}) {
          // Left edges take every column and right edges every third column, empty widths
          // included, with four tops and heights of 6 to 10. Edges therefore fall in heads,
          // middles, tails and outside the drawing.
          const int bottom = top + 6 + left % 5;
          paint(clipped, kPaper);
          {
            RenderSurface::ClipView view(clipped, POINT{left, top}, SIZE{right - left, bottom - top});
            picture.draw(clipped, c.position, c.size, c.points[0], c.points[1], c.points[2], c.points[3]);
          }
          for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
              const bool in_clip = x >= left && x < right && y >= top && y < bottom;
              ASSERT_EQ(clipped.buffer()->row(y)[x], in_clip ? full.buffer()->row(y)[x] : kPaper)
                  << "clip " << left << "," << top << "-" << right << "," << bottom << " at " << x << "," << y;
            }
        }
  }
}

TEST_F(Picture565Test, geometry_outside_the_picture_is_clamped_to_it) {
  const Picture565 picture(write("small", {6, 6}), 1);
  RenderSurface inside;
  inside.recreate(16, 16);
  RenderSurface outside;
  outside.recreate(16, 16);
  paint(inside, kPaper);
  paint(outside, kPaper);
  picture.draw(inside, POINT{0, 0}, SIZE{16, 16}, POINT{0, 0}, POINT{2, 2}, POINT{4, 4}, POINT{6, 6});
  // Outer points such as (-5, -9) and (100, 6000) are brought back to the edges of the 6 x 6
  // picture, so both draws agree pixel for pixel.
  picture.draw(outside, POINT{0, 0}, SIZE{16, 16}, POINT{-5, -9}, POINT{2, 2}, POINT{4, 4}, POINT{100, 6000});
  EXPECT_EQ(pixels_of(*outside.buffer()), pixels_of(*inside.buffer()));
}

TEST_F(Picture565Test, pictures_copy_the_colour_key_as_it_is) {
  Picture565 picture(write("keyed", {2, 1}), 1);
  // A stored pixel set to the colour key must be copied like any other value rather than leaving
  // the paper.
  picture.buffer()->row(0)[1] = skinner::kColourKey;
  RenderSurface target;
  target.recreate(2, 1);
  paint(target, kPaper);
  // Both starts at 0 and both ends at 2 x 1 make the whole picture middle, drawn at its own size
  // one to one.
  picture.draw(target, POINT{0, 0}, SIZE{2, 1}, POINT{0, 0}, POINT{0, 0}, POINT{2, 1}, POINT{2, 1});
  EXPECT_EQ(pixels_of(*target.buffer()), (std::vector<std::uint16_t>{value_at(0, 0), skinner::kColourKey}));
}

TEST_F(Picture565Test, a_picture_without_pixels_draws_nothing) {
  // A missing file still yields a picture that keeps its path; with no buffer its size is 0 x 0
  // and draw leaves the target alone.
  const Picture565 picture(u"\\Skin\\missing", 1);
  EXPECT_EQ(picture.path(), u"\\Skin\\missing");
  EXPECT_EQ(picture.buffer(), nullptr);
  EXPECT_EQ(picture.get_size().cx, 0);
  EXPECT_EQ(picture.get_size().cy, 0);
  RenderSurface target;
  target.recreate(4, 4);
  paint(target, kPaper);
  picture.draw(target, POINT{0, 0}, SIZE{4, 4}, POINT{0, 0}, POINT{1, 1}, POINT{2, 2}, POINT{3, 3});
  EXPECT_EQ(target.buffer()->row(0)[0], kPaper);
}

TEST_F(Picture565Test, handles_share_one_picture) {
  const std::u16string path = write("shared", {4, 2});
  // The handle keeps the value 7 and the drawing scale 2, while get_size reports the stored 4 x 2
  // pixels rather than the scaled 8 x 4.
  const skinner::Picture565Handle handle = skinner::make_picture_handle(path, 7, 2);
  ASSERT_NE(handle.picture, nullptr);
  EXPECT_EQ(handle.value, 7);
  EXPECT_EQ(handle.picture->path(), path);
  EXPECT_EQ(handle.picture->drawing_scale(), 2);
  EXPECT_EQ(handle.picture->get_size().cx, 4);
  EXPECT_EQ(handle.picture->get_size().cy, 2);

  RenderSurface target;
  target.recreate(8, 4);
  paint(target, kPaper);
  handle.draw(target, POINT{0, 0}, SIZE{8, 4});
  EXPECT_EQ(pixels_of(*target.buffer()), std::vector<std::uint16_t>(32, kPaper)) << "a fresh handle has no geometry";

  skinner::Picture565Handle copy = handle;
  EXPECT_EQ(handle.picture.use_count(), 2);
  // Only the bottom-right corners are set, so the copy draws the whole scaled picture: target (7,
  // 3) reads scaled (7, 3), which is stored pixel (3, 1).
  copy.inner_bottom_right = copy.outer_bottom_right = POINT{8, 4};
  // The pixels are shared, so disabling through the copy also changes what the original handle
  // holds; each pixel keeps only value & 0xF820.
  copy.picture->make_disabled();
  copy.draw(target, POINT{0, 0}, SIZE{8, 4});
  EXPECT_EQ(target.buffer()->row(3)[7], value_at(3, 1) & 0xF820) << "disabling shows through every handle";
  EXPECT_EQ(handle.picture->buffer()->row(0)[0], value_at(0, 0) & 0xF820);
}

}  // namespace
