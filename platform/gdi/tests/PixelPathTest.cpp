// The row paths of the pixel core against the general per-pixel path: random pixels,
// colour tables, sizes, stretches, clips and source limits for every pair of formats and
// raster operation, compared byte for byte; fills and coverage blending the same way.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"

namespace {

using platform::gdi::PixelFormat;
using platform::gdi::RasterOp;
using platform::gdi::Region;
using platform::gdi::Rgb;
using platform::gdi::Surface;

// The first test crosses each of these seven formats with each other and with each of the three
// operations, and runs 12 rounds of each: 7 × 7 × 3 × 12 = 1764 blits on each path.
constexpr std::array all_formats{PixelFormat::Index1, PixelFormat::Index4, PixelFormat::Index8, PixelFormat::Rgb555,
                                 PixelFormat::Rgb565, PixelFormat::Rgb24,  PixelFormat::Rgb32};
constexpr std::array all_ops{RasterOp::Copy, RasterOp::Paint, RasterOp::And};

// Indexes the table by the enumerator's integer value, so the labels must stay in the enumerators'
// order. The labels are used only in failure traces.
const char* name_of(PixelFormat format) {
  static const char* names[] = {"1-bit", "4-bit", "8-bit", "555", "565", "24-bit", "32-bit"};
  return names[static_cast<int>(format)];
}

// A seeded Mersenne Twister, so every run draws the same sequence. between is inclusive at both
// ends, and word returns the engine's raw 32-bit output. Each test draws in a fixed order, so
// adding or moving a draw changes every case after it.
class Random final {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  std::uint32_t word() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// A surface of random raw values, stored either way up; an indexed one gets a random colour
// table whose last entry repeats the first (beyond two entries), so that nearest-colour
// searches meet ties.
std::shared_ptr<Surface> random_surface(Random& random, PixelFormat format, int width, int height) {
  std::vector<Rgb> palette;
  if (platform::gdi::is_indexed(format)) {
    // The entry count is 2 to the power of the bit depth. At 4 bits there are 16 entries and entry
    // 15 copies entry 0. At 1 bit the i >= 2 test never holds, so both entries are random.
    const int entries = 1 << platform::gdi::bits_of(format);
    for (int i = 0; i < entries; ++i)
      palette.push_back(i >= 2 && i == entries - 1 ? palette[0] : random.word() & 0xFFFFFF);
  }
  // The fourth field is the bottom_up flag, drawn at random so that both stored row orders are
  // exercised.
  auto surface = Surface::create({width, height, format, random.between(0, 1) == 1, 4}, palette);
  // Keeps each random word inside the format's raw value range. At 32 bits the mask is all ones,
  // because shifting 1 left by 32 is undefined. Otherwise the mask is (1 << bits) − 1, for example
  // 0xF at 4 bits.
  const std::uint32_t mask =
      platform::gdi::bits_of(format) == 32 ? 0xFFFFFFFF : (std::uint32_t{1} << platform::gdi::bits_of(format)) - 1;
  // Fills the surface through the per-pixel setter, so the starting contents do not depend on the
  // row paths under test.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface->set_pixel(x, y, random.word() & mask);
  return surface;
}

// Recreates the same layout and palette, then copies the storage byte for byte. The copy therefore
// compares equal under same_pixels before either surface is drawn on.
std::shared_ptr<Surface> copy_of(const Surface& surface) {
  auto copy =
      Surface::create({surface.width(), surface.height(), surface.format(), surface.bottom_up(), 4}, surface.palette());
  std::memcpy(copy->storage(), surface.storage(), surface.storage_size());
  return copy;
}

RECT random_rect(Random& random, int width, int height) {
  // Left and top range from −4 to the far edge, and each side's length ranges from 1 to size + 4.
  // A rectangle may start outside the surface, run past it or miss it entirely, but it is never
  // empty. With width 10, left can be −4 and right can reach 24.
  const int left = random.between(-4, width), top = random.between(-4, height);
  return {left, top, left + random.between(1, width + 4), top + random.between(1, height + 4)};
}

// A rectangle of the size of `size` at the corner of `at`: an unstretched blit.
RECT same_size_at(const RECT& size, const RECT& at) {
  return {at.left, at.top, at.left + (size.right - size.left), at.top + (size.bottom - size.top)};
}

// One to three clip rectangles, often reaching outside the target; sometimes none at all.
Region random_clip(Random& random, int width, int height) {
  Region clip;
  const int pieces = random.between(0, 3);
  // A draw of zero pieces stands for no clip: the region reaches 8 pixels past every side, so it
  // covers the whole target.
  if (pieces == 0) return Region(RECT{-8, -8, width + 8, height + 8});
  for (int i = 0; i < pieces; ++i) clip.unite(random_rect(random, width, height));
  return clip;
}

bool same_pixels(const Surface& a, const Surface& b) {
  // Compares every stored byte rather than pixel values read back, so row order and any bytes
  // between pixels must match too. Storage of different sizes never compares equal.
  return a.storage_size() == b.storage_size() && std::memcmp(a.storage(), b.storage(), a.storage_size()) == 0;
}

TEST(PixelPaths, row_blits_equal_per_pixel_blits_for_every_format_pair_and_raster_op) {
  // The fixed seed makes any failure reproducible, and SCOPED_TRACE names the format pair, the
  // operation and the round.
  Random random(20261212);
  for (PixelFormat from : all_formats)
    for (PixelFormat to : all_formats)
      for (RasterOp op : all_ops)
        for (int round = 0; round < 12; ++round) {
          SCOPED_TRACE(std::string(name_of(from)) + " to " + name_of(to) + " op " +
                       std::to_string(static_cast<int>(op)) + " round " + std::to_string(round));
          const int source_width = random.between(1, 40), source_height = random.between(1, 12);
          const int target_width = random.between(1, 40), target_height = random.between(1, 12);
          auto source = random_surface(random, from, source_width, source_height);
          auto target = random_surface(random, to, target_width, target_height);
          // Rounds alternate unstretched copies and stretches both ways.
          RECT source_rect = random_rect(random, source_width, source_height);
          RECT target_rect = random_rect(random, target_width, target_height);
          // Even rounds copy at the source rectangle's size. Odd rounds keep the independently
          // drawn target rectangle, so each axis may stretch or shrink on its own.
          if (round % 2 == 0) target_rect = same_size_at(source_rect, target_rect);
          const Region clip = random_clip(random, target_width, target_height);
          // Every third round bounds source reads by a random rectangle; other rounds allow the
          // whole source. Rounds 0 and 6 are therefore unstretched and bounded, while rounds 3 and
          // 9 are stretched and bounded.
          const RECT limit = round % 3 == 0 ? random_rect(random, source_width, source_height) : source->bounds();
          // The per-pixel path works on an identical copy of the target. Source and target are
          // different surfaces, so both paths read the same unchanged source.
          auto general = copy_of(*target);
          platform::gdi::blit(*target, target_rect, *source, source_rect, op, clip, limit);
          platform::gdi::blit_per_pixel(*general, target_rect, *source, source_rect, op, clip, limit);
          ASSERT_TRUE(same_pixels(*target, *general));
        }
}

// Here the source is the surface being written. Overlapping rectangles therefore make each call
// read pixels that the same call also writes, and each path gets its own copy to do this on.
TEST(PixelPaths, row_blits_within_one_surface_equal_per_pixel_blits) {
  Random random(7);
  for (PixelFormat format : all_formats)
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(std::string(name_of(format)) + " round " + std::to_string(round));
      auto surface = random_surface(random, format, 24, 16);
      auto general = copy_of(*surface);
      const RECT source_rect = random_rect(random, 24, 16);
      RECT target_rect = random_rect(random, 24, 16);
      if (round % 2 == 0) target_rect = same_size_at(source_rect, target_rect);
      // The operation follows the round: round 0 uses Copy, round 1 Paint, round 2 And. Combined
      // with round % 2, each pairing of operation and stretch recurs every six rounds.
      const RasterOp op = all_ops[static_cast<std::size_t>(round % 3)];
      const Region clip = random_clip(random, 24, 16);
      platform::gdi::blit(*surface, target_rect, *surface, source_rect, op, clip, surface->bounds());
      platform::gdi::blit_per_pixel(*general, target_rect, *general, source_rect, op, clip, general->bounds());
      ASSERT_TRUE(same_pixels(*surface, *general));
    }
}

TEST(PixelPaths, a_fill_changes_exactly_the_clipped_pixels_to_the_colour_in_every_format) {
  Random random(11);
  for (PixelFormat format : all_formats)
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(name_of(format)) + " round " + std::to_string(round));
      auto surface = random_surface(random, format, 30, 10);
      auto before = copy_of(*surface);
      const RECT rect = random_rect(random, 30, 10);
      const Region clip = random_clip(random, 30, 10);
      const Rgb colour = random.word() & 0xFFFFFF;
      platform::gdi::fill(*surface, rect, colour, clip);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) {
          // A pixel changes only when it lies in the half-open rectangle and in the clip. The
          // rectangle may reach past the surface, but only the 30 × 10 pixels are checked.
          const bool inside =
              x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && clip.contains(x, y);
          // The expected raw value comes from the surface's own from_rgb, so indexed formats are
          // held to whichever palette entry that conversion picks, ties included.
          ASSERT_EQ(surface->pixel(x, y), inside ? surface->from_rgb(colour) : before->pixel(x, y)) << x << "," << y;
        }
    }
}

// Blending onto a 16- or 32-bit surface gives what blending onto 24 bits (the per-pixel
// path) gives for the same colours, cut to the format; uncovered pixels keep every bit.
TEST(PixelPaths, coverage_blending_on_16_and_32_bits_equals_blending_on_24_bits_then_converting) {
  Random random(3);
  for (PixelFormat format : {PixelFormat::Rgb555, PixelFormat::Rgb565, PixelFormat::Rgb32})
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(name_of(format)) + " round " + std::to_string(round));
      auto surface = random_surface(random, format, 20, 12);
      auto before = copy_of(*surface);
      // A top-down 24-bit reference surface is loaded with each pixel's colour through to_rgb, so
      // both surfaces start with equal colours.
      auto wide = Surface::create({20, 12, PixelFormat::Rgb24, false, 4});
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) wide->set_pixel(x, y, surface->to_rgb(surface->pixel(x, y)));
      const int width = random.between(1, 16), height = random.between(1, 10);
      // Coverage rows lie back to back with a stride of width, which is the layout the index in
      // the check below reads.
      std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width * height));
      for (std::uint8_t& a : coverage) {
        // About a quarter of the values are 0, a quarter are 255, and the rest are partial, so
        // every kind of cover occurs.
        const int kind = random.between(0, 3);
        a = static_cast<std::uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : random.between(1, 254));
      }
      // The block may start up to 4 pixels above or left of the surface and may run past its right
      // and bottom edges.
      const int x0 = random.between(-4, 16), y0 = random.between(-4, 8);
      const Region clip = random_clip(random, 20, 12);
      const Rgb colour = random.word() & 0xFFFFFF;
      platform::gdi::blend_coverage(*surface, x0, y0, coverage.data(), width, height, width, colour, clip);
      platform::gdi::blend_coverage(*wide, x0, y0, coverage.data(), width, height, width, colour, clip);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
          const bool inside = x >= x0 && x < x0 + width && y >= y0 && y < y0 + height && clip.contains(x, y);
          // Coverage is read only when inside holds, because && short-circuits, so the index stays
          // within the vector. A coverage of 0 leaves the pixel untouched even inside the clip.
          const bool covered = inside && coverage[static_cast<std::size_t>((y - y0) * width + (x - x0))] != 0;
          ASSERT_EQ(surface->pixel(x, y), covered ? surface->from_rgb(wide->pixel(x, y)) : before->pixel(x, y))
              << x << "," << y;
        }
    }
}

// Every coverage value over rows of random pixels wider than a vector register, blended at
// odd offsets: the same as the 24-bit per-pixel path, cut to the format.
TEST(PixelPaths, every_coverage_value_blends_on_16_and_32_bits_as_on_24_bits) {
  Random random(5);
  // 293 pixels per row, so the 256-wide block plus its offset fits inside the row with untouched
  // columns on both sides.
  constexpr int width = 256 + 37, height = 6;
  for (PixelFormat format : {PixelFormat::Rgb555, PixelFormat::Rgb565, PixelFormat::Rgb32})
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(name_of(format)) + " round " + std::to_string(round));
      auto surface = random_surface(random, format, width, height);
      auto before = copy_of(*surface);
      auto wide = Surface::create({width, height, PixelFormat::Rgb24, false, 4});
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) wide->set_pixel(x, y, surface->to_rgb(surface->pixel(x, y)));
      std::vector<std::uint8_t> coverage(static_cast<std::size_t>(256 * (height - 2)));
      for (std::size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = static_cast<std::uint8_t>(i % 256 + static_cast<std::size_t>(round) * 61);
      const Region clip(RECT{0, 0, width, height});
      // Rounds 0 and 1 blend pure white and pure black; later rounds blend a random colour.
      const Rgb colour = round == 0 ? 0xFFFFFF : round == 1 ? 0x000000 : random.word() & 0xFFFFFF;
      // Gives x0 = 1, 10, 19 and 28. With y0 = 1 the block covers rows 1 to 4 and leaves rows 0
      // and 5 untouched.
      const int x0 = 1 + round * 9, y0 = 1;
      platform::gdi::blend_coverage(*surface, x0, y0, coverage.data(), 256, height - 2, 256, colour, clip);
      platform::gdi::blend_coverage(*wide, x0, y0, coverage.data(), 256, height - 2, 256, colour, clip);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          // The clip is the whole surface, so a pixel is inside exactly when it falls in the
          // block.
          const bool inside = x >= x0 && x < x0 + 256 && y >= y0 && y < height - 1;
          const bool covered = inside && coverage[static_cast<std::size_t>((y - y0) * 256 + (x - x0))] != 0;
          ASSERT_EQ(surface->pixel(x, y), covered ? surface->from_rgb(wide->pixel(x, y)) : before->pixel(x, y))
              << x << "," << y;
        }
    }
}

// A decoded picture's rows are stored a row at a time: every format, either way up, holds what
// converting and storing each colour on its own gives.
TEST(PixelPaths, a_row_set_from_colours_equals_the_colours_set_one_by_one_in_every_format) {
  Random random(11);
  for (const PixelFormat format : all_formats) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(name_of(format)) + " round " + std::to_string(round));
      const int width = random.between(1, 37), height = random.between(1, 5);
      auto rows = random_surface(random, format, width, height);
      // Both surfaces start from the same random pixels and the same row order.
      auto pixels = copy_of(*rows);
      for (int y = 0; y < height; ++y) {
        std::vector<Rgb> colours;
        // Colours are not masked to 24 bits here, so whatever the top byte does must be the same
        // on both paths.
        for (int x = 0; x < width; ++x) colours.push_back(random.word());
        rows->set_row_from_rgb(y, colours.data());
        for (int x = 0; x < width; ++x) pixels->set_pixel(x, y, pixels->from_rgb(colours[static_cast<std::size_t>(x)]));
      }
      EXPECT_TRUE(same_pixels(*rows, *pixels));
    }
  }
}

// A screen is read a row at a time: every format, either way up, gives what reading each pixel
// on its own gives.
TEST(PixelPaths, a_row_read_as_colours_equals_the_pixels_read_one_by_one_in_every_format) {
  Random random(12);
  for (const PixelFormat format : all_formats) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(name_of(format)) + " round " + std::to_string(round));
      const int width = random.between(1, 37), height = random.between(1, 5);
      auto surface = random_surface(random, format, width, height);
      for (int y = 0; y < height; ++y) {
        std::vector<Rgb> row(static_cast<std::size_t>(width));
        // Fills exactly width entries, one per pixel of row y.
        surface->row_to_rgb(y, row.data());
        for (int x = 0; x < width; ++x)
          EXPECT_EQ(row[static_cast<std::size_t>(x)], surface->to_rgb(surface->pixel(x, y))) << x << "," << y;
      }
    }
  }
}

// Large surfaces lately freed lend their memory to the next ones: every new surface still
// starts all black, of its own size, whatever lay there before.
TEST(PixelPaths, a_new_surface_is_all_zero_where_freed_surfaces_lay) {
  // Three rounds over these layouts mean later surfaces are created after earlier surfaces of
  // equal or larger size were freed. The layouts vary width, format, row order and the last field.
  const Surface::Layout layouts[] = {
      {480, 640, PixelFormat::Rgb565, false, 4}, {480, 536, PixelFormat::Rgb565, false, 4},
      {300, 300, PixelFormat::Rgb32, true, 4},   {240, 320, PixelFormat::Rgb565, false, 2},
      {481, 640, PixelFormat::Rgb565, false, 4}, {200, 100, PixelFormat::Rgb24, false, 4},
  };
  for (int round = 0; round < 3; ++round)
    for (const Surface::Layout& layout : layouts) {
      SCOPED_TRACE(std::to_string(layout.width) + " x " + std::to_string(layout.height) + " round " +
                   std::to_string(round));
      // The only shown reference to the surface ends with the iteration, so it is freed before the
      // next layout is created.
      auto surface = Surface::create(layout);
      ASSERT_TRUE(surface);
      // The size must follow this layout even when the memory came from a larger freed surface.
      EXPECT_EQ(surface->storage_size(), surface->row_bytes() * static_cast<std::size_t>(layout.height));
      const std::vector<std::uint8_t> zero(surface->storage_size(), 0);
      EXPECT_EQ(std::memcmp(surface->storage(), zero.data(), zero.size()), 0);
      // Fills the surface with a non-zero pattern before it is freed, so any reuse that skipped
      // clearing would fail the zero check later.
      std::memset(surface->storage(), 0xA5, surface->storage_size());
    }
}

}  // namespace
