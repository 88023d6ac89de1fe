/*
 * Tests the 16-bit pixel routines around RenderSurface. It covers per-pixel blending and the span
 * routines that apply it along rows, colour conversion, disabling, fills, plain and stretched
 * copies, blend plans, nested clip views, the process-wide surface registry and glyph drawing.
 * Most tests paint a surface with kPaper or number its pixels by position, run one operation, and
 * then check every pixel, so a write outside the intended rectangle shows as a changed paper
 * pixel. The seeded random tests compare clipped operations against a direct reference over
 * hundreds of rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock_ui/RenderSurface.h"
#include "display/MemorySurface.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using skinner::RenderSurface;
using skinner::SpanRoutines;

// Background for targets: a pixel still holding it was not written.
constexpr std::uint16_t kPaper = 0x1234;

// Every pixel of the surface becomes `value`.
void paint(RenderSurface& surface, std::uint16_t value) {
  const display::Surface& pixels = *surface.buffer();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.row(y)[x] = value;
}

// Each pixel says where it is: row in the high byte, column in the low byte.
void number(RenderSurface& surface) {
  const display::Surface& pixels = *surface.buffer();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.row(y)[x] = static_cast<std::uint16_t>(y << 8 | x);
}

std::uint16_t at(const RenderSurface& surface, int x, int y) { return surface.buffer()->row(y)[x]; }

bool inside(const RECT& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// An empty overlap comes out with right <= left or bottom <= top, which inside() treats as
// containing nothing.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Flag 0x100 adds the whole target, 0x80 half of it and 0x40 a quarter, as the cases below show.
struct BlendCase {
  const char* what;
  std::uint16_t target;
  std::uint16_t source;
  std::uint32_t flags;
  std::uint16_t expected;
};

// A source that is neither the key 0xF81F nor opaque (bit 0x0020 clear, unlike 0x0020 or 0xF9E7)
// is added to the chosen fractions of the target, each taken per channel. A quarter of 0xFFFF is
// red 31 >> 2 = 7, green 63 >> 2 = 15, blue 7, giving 0x39E7, and all three fractions of 0xFFFF
// sum to 0x1B5D5, which wraps to 0xB5D5.
TEST(RenderSurfaceTest, blending_follows_the_colour_key_opaque_bit_and_wrapping_sums) {
  const std::vector<BlendCase> cases = {
      {"black plus a quarter of white", 0xFFFF, 0x0000, 0x40, 0x39E7},
      {"black plus half of white", 0xFFFF, 0x0000, 0x80, 0x7BEF},
      {"the opaque bit replaces the target", 0x1234, 0x0020, 0x40, 0x0020},
      {"an opaque colour ignores every flag", 0xFFFF, 0xF9E7, 0x1C0, 0xF9E7},
      {"the colour key keeps the target", 0x1234, 0xF81F, 0x1C0, 0x1234},
      {"the whole target wraps in 16 bits", 0x8000, 0x8000, 0x100, 0x0000},
      {"a full blue channel carries into green", 0x001F, 0x0001, 0x100, 0x0020},
      {"no flags adds nothing", 0xFFFF, 0x0841, 0x00, 0x0841},
      {"whole, half and quarter add up and wrap", 0xFFFF, 0x0000, 0x1C0, 0xB5D5},
      {"halving drops each channel's low bit instead of lending it", 0x0821, 0x0000, 0x80, 0x0000},
      {"a quarter of mid grey", 0x8410, 0x0001, 0x40, 0x2105},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(skinner::blend_pixel(c.target, c.source, c.flags), c.expected);
    // The span routines must agree with blend_pixel. copy_row over one pixel must stop at its end
    // pointer, and copy_row_stepped with start 0 and step 1024 reads one source pixel per target
    // pixel.
    const SpanRoutines routines = SpanRoutines::blend(c.flags);
    std::uint16_t row[2] = {c.target, c.target};
    const std::uint16_t source[2] = {c.source, 0x0020};
    routines.copy_row(row, row + 1, source);
    EXPECT_EQ(row[0], c.expected);
    EXPECT_EQ(row[1], c.target) << "a row ends at its last pixel";
    std::uint16_t stepped = c.target;
    routines.copy_row_stepped(&stepped, &stepped + 1, source, 0, 1024);
    EXPECT_EQ(stepped, c.expected);
  }
}

TEST(RenderSurfaceTest, copy_and_mark_changed_rows) {
  const std::uint16_t source[4] = {0x0001, 0xF81F, 0x0840, 0x0002};
  std::uint16_t copied[4] = {9, 9, 9, 9};
  SpanRoutines::copy().copy_row(copied, copied + 4, source);
  EXPECT_EQ(std::vector<std::uint16_t>(copied, copied + 4), std::vector<std::uint16_t>(source, source + 4))
      << "a plain copy copies the colour key too";

  // Only pixels that differ from what was there get the opaque bit.
  std::uint16_t marked[4] = {0x0001, 0x0000, 0x0840, 0x0003};
  SpanRoutines::mark_changed().copy_row(marked, marked + 4, source);
  EXPECT_EQ(std::vector<std::uint16_t>(marked, marked + 4),
            (std::vector<std::uint16_t>{0x0001, 0xF83F, 0x0840, 0x0022}));

  std::uint16_t stepped_marks[4] = {0x0001, 0x0001, 0x0001, 0x0001};
  // Steps count 1/1024ths of a source pixel. 512 reads each source pixel twice, so the targets
  // compare with sources 0, 0, 1, 1 and only the last two differ.
  SpanRoutines::mark_changed().copy_row_stepped(stepped_marks, stepped_marks + 4, source, 0, 512);
  EXPECT_EQ(std::vector<std::uint16_t>(stepped_marks, stepped_marks + 4),
            (std::vector<std::uint16_t>{0x0001, 0x0001, 0xF83F, 0xF83F}));

  std::uint16_t doubled[6] = {};
  // A start of 1024 skips the first source pixel, so the doubled row begins with source 1.
  SpanRoutines::copy().copy_row_stepped(doubled, doubled + 6, source, 1024, 512);
  EXPECT_EQ(std::vector<std::uint16_t>(doubled, doubled + 6),
            (std::vector<std::uint16_t>{0xF81F, 0xF81F, 0x0840, 0x0840, 0x0002, 0x0002}));
}

// Each channel keeps its top bits: 8, 4, 8 becomes 1, 1, 1 (0x0821), while 7, 3, 7 drops to 0, and
// grey 0x80 gives 16, 32, 16, that is 0x8410.
TEST(RenderSurfaceTest, rgb_to_565_keeps_the_high_bits_of_each_channel) {
  struct Case {
    std::uint8_t red, green, blue;
    std::uint16_t expected;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0x0000},   {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800},
      {0, 255, 0, 0x07E0}, {0, 0, 255, 0x001F},     {255, 0, 255, 0xF81F},
      {8, 4, 8, 0x0821},   {7, 3, 7, 0x0000},       {0x80, 0x80, 0x80, 0x8410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.red) << "," << int(c.green) << "," << int(c.blue));
    EXPECT_EQ(skinner::rgb_to_565(c.red, c.green, c.blue), c.expected);
  }
}

TEST(RenderSurfaceTest, make_disabled_keeps_red_and_the_opaque_bit_and_the_colour_key) {
  auto pixels = display::MemorySurface::create(5, 1);
  const std::uint16_t before[5] = {0xF81F, 0xFFFF, 0x07DF, 0x8421, 0x0020};
  // Every pixel except the key keeps only value & 0xF820: 0xFFFF becomes 0xF820, and 0x8421
  // becomes 0x8020.
  const std::uint16_t after[5] = {0xF81F, 0xF820, 0x0000, 0x8020, 0x0020};
  std::copy(before, before + 5, pixels->row(0));
  skinner::make_disabled(*pixels);
  EXPECT_EQ(std::vector<std::uint16_t>(pixels->row(0), pixels->row(0) + 5),
            std::vector<std::uint16_t>(after, after + 5));
}

TEST(RenderSurfaceTest, fill_covers_odd_and_even_edges_inside_the_clip_only) {
  // An odd width, so that rows start at both odd and even addresses of the pitch.
  RenderSurface surface;
  ASSERT_TRUE(surface.recreate(9, 4));
  struct Case {
    LONG x, width;
    RECT clip;
  };
  // The cases cover even and odd starts and widths, spans wider than the surface or starting left
  // of it, clips narrower than the span, and a zero width that must write nothing.
  const std::vector<Case> cases = {
      {0, 9, {0, 0, 9, 4}},   {1, 8, {0, 0, 9, 4}}, {1, 7, {0, 0, 9, 4}},  {2, 5, {0, 0, 9, 4}}, {3, 1, {0, 0, 9, 4}},
      {-3, 20, {0, 0, 9, 4}}, {0, 9, {3, 1, 6, 3}}, {-1, 8, {2, 0, 5, 4}}, {4, 0, {0, 0, 9, 4}}, {5, 3, {0, 0, 9, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width);
    paint(surface, kPaper);
    {
      RenderSurface::ClipView view(surface, POINT{c.clip.left, c.clip.top},
                                   SIZE{c.clip.right - c.clip.left, c.clip.bottom - c.clip.top});
      // Full blue in the colour's third byte becomes 0x001F.
      skinner::fill_rect(surface, POINT{c.x, 1}, SIZE{c.width, 2}, 0x00FF0000);
    }
    // Rows 1 and 2 of the span, cut by the clip.
    const RECT filled = intersect(RECT{c.x, 1, c.x + c.width, 3}, c.clip);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(at(surface, x, y), inside(filled, x, y) ? 0x001F : kPaper) << x << "," << y;
  }
}

TEST(RenderSurfaceTest, white_and_black_fill_exactly_their_rectangle_too) {
  RenderSurface surface;
  ASSERT_TRUE(surface.recreate(9, 4));
  for (const auto& [colour, pixel] : {std::pair<std::uint32_t, std::uint16_t>{0xFFFFFF, 0xFFFF}, {0x000000, 0x0000}}) {
    // Both all-ones and all-zero pixels are checked from even and odd starting columns.
    for (const LONG x : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "colour " << colour << " x " << x);
      paint(surface, kPaper);
      skinner::fill_rect(surface, POINT{x, 1}, SIZE{5, 2}, colour);
      const RECT filled{x, 1, x + 5, 3};
      for (int y = 0; y < 4; ++y)
        for (int column = 0; column < 9; ++column)
          EXPECT_EQ(at(surface, column, y), inside(filled, column, y) ? pixel : kPaper) << column << "," << y;
    }
  }
}

TEST(RenderSurfaceTest, fill_takes_red_from_the_low_byte) {
  RenderSurface surface;
  surface.recreate(2, 1);
  // Colours are laid out as 0x00BBGGRR: 0xFF in the low byte is red 0xF800, and 0xFF00 is green
  // 0x07E0.
  skinner::fill_rect(surface, POINT{0, 0}, SIZE{2, 1}, 0x000000FF);
  EXPECT_EQ(at(surface, 0, 0), 0xF800);
  skinner::fill_rect(surface, POINT{0, 0}, SIZE{2, 1}, 0x0000FF00);
  EXPECT_EQ(at(surface, 1, 0), 0x07E0);
}

TEST(RenderSurfaceTest, blit_clips_the_target_and_moves_the_source_start_with_it) {
  RenderSurface source;
  source.recreate(10, 10);
  number(source);
  RenderSurface target;
  target.recreate(12, 12);
  paint(target, kPaper);

  // Placed at x = -4, the first four source columns fall left of the clip, so target column 0
  // reads source column 4. The 10-wide copy ends at x = 6, leaving later columns as paper.
  skinner::blit(target, -4, 1, 10, 10, source, 0, 0, target.clip(), SpanRoutines::copy());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool drawn = x < 6 && y >= 1 && y < 11;
      EXPECT_EQ(at(target, x, y), drawn ? at(source, x + 4, y - 1) : kPaper) << x << "," << y;
    }

  // Right and bottom edges of a narrowed clip cut the span.
  paint(target, kPaper);
  {
    RenderSurface::ClipView view(target, POINT{2, 3}, SIZE{5, 4});
    // Drawn at (1, 1) from source (2, 2), target (x, y) reads source (x + 1, y + 1). The clip from
    // (2, 3) to (7, 7) cuts the start and both far edges.
    skinner::blit(target, 1, 1, 8, 8, source, 2, 2, target.clip(), SpanRoutines::copy());
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(at(target, x, y), inside(RECT{2, 3, 7, 7}, x, y) ? at(source, x + 1, y + 1) : kPaper) << x << "," << y;
}

TEST(RenderSurfaceTest, blit_and_stretch_refuse_bad_rectangles) {
  RenderSurface source;
  source.recreate(10, 10);
  number(source);
  RenderSurface target;
  target.recreate(12, 12);
  RenderSurface empty;
  struct Case {
    const char* what;
    int x, y, width, height, source_x, source_y, source_width, source_height;
  };
  // Each case must leave the target all paper, both for blit, which copies width x height from the
  // source, and for stretch_blit with its own source size. A source running past the 10-pixel
  // edge, such as column 6 plus width 5, is refused whole rather than cut.
  const std::vector<Case> cases = {
      {"no width", 0, 0, 0, 5, 0, 0, 5, 5},
      {"no height", 0, 0, 5, -1, 0, 0, 5, 5},
      {"a negative source column", 0, 0, 5, 5, -1, 0, 5, 5},
      {"a negative source row", 0, 0, 5, 5, 0, -1, 5, 5},
      {"a source past the right edge", 0, 0, 5, 5, 6, 0, 5, 5},
      {"a source past the bottom edge", 0, 0, 5, 5, 0, 6, 5, 5},
      {"a target left of the clip", -5, 0, 5, 5, 0, 0, 5, 5},
      {"a target below the clip", 0, 12, 5, 5, 0, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(target, kPaper);
    skinner::blit(target, c.x, c.y, c.width, c.height, source, c.source_x, c.source_y, target.clip(),
                  SpanRoutines::copy());
    skinner::stretch_blit(target, c.x, c.y, c.width, c.height, source, c.source_x, c.source_y, c.source_width,
                          c.source_height, target.clip(), SpanRoutines::copy());
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(at(target, x, y), kPaper) << x << "," << y;
  }
  paint(target, kPaper);
  // Source rectangles with no width or height are ignored, even with their corner on the far edge
  // (10, 10).
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{0, 4}, {4, 0}}) {
    skinner::stretch_blit(target, 0, 0, 8, 8, source, 10, 10, width, height, target.clip(), SpanRoutines::copy());
    skinner::stretch_blit(target, 0, 0, 8, 8, source, 0, 0, width, height, target.clip(), SpanRoutines::copy());
  }
  EXPECT_EQ(at(target, 0, 0), kPaper) << "an empty source is not stretched";
  // Surfaces without pixels take part in no copy.
  skinner::blit(empty, 0, 0, 5, 5, source, 0, 0, RECT{0, 0, 5, 5}, SpanRoutines::copy());
  skinner::blit(target, 0, 0, 5, 5, empty, 0, 0, target.clip(), SpanRoutines::copy());
  skinner::fill_rect(empty, POINT{0, 0}, SIZE{5, 5}, 0);
  EXPECT_EQ(at(target, 0, 0), kPaper);
}

TEST(RenderSurfaceTest, stretch_doubles_pixels_and_draw_to_places_the_whole_surface) {
  RenderSurface source;
  source.recreate(2, 2);
  number(source);
  RenderSurface target;
  target.recreate(6, 6);
  paint(target, kPaper);
  // A 2 x 2 source stretched to 4 x 4 at (1, 1): target (x, y) reads source ((x - 1) / 2, (y - 1)
  // / 2).
  source.stretch_to(target, POINT{1, 1}, SIZE{4, 4}, SpanRoutines::copy());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool drawn = x >= 1 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(at(target, x, y), drawn ? at(source, (x - 1) / 2, (y - 1) / 2) : kPaper) << x << "," << y;
    }
  paint(target, kPaper);
  // draw_to copies the whole 2 x 2 at its own size; at (5, 4) on a 6 x 6 target only column 5 fits
  // and the clip cuts the rest.
  source.draw_to(target, POINT{5, 4}, SpanRoutines::copy());
  EXPECT_EQ(at(target, 5, 4), at(source, 0, 0));
  EXPECT_EQ(at(target, 5, 5), at(source, 0, 1));
  EXPECT_EQ(at(target, 4, 4), kPaper);
}

// The target pixel (x + k, y + r) shows source pixel ((sx*1024 + k*x_step) >> 10, ...).
TEST(RenderSurfaceTest, clipped_stretches_match_a_pixel_by_pixel_reference) {
  RenderSurface source;
  source.recreate(23, 17);
  number(source);
  RenderSurface target;
  target.recreate(40, 30);
  std::uint32_t seed = 12345;
  // A fixed seed replays the same rounds on every run.
  auto next = [&](int limit) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(limit));
  };
  for (int round = 0; round < 300; ++round) {
    const int source_x = next(20), source_y = next(14);
    const int source_width = 1 + next(23 - source_x), source_height = 1 + next(17 - source_y);
    // Targets may start up to 10 pixels off the surface, and clips may start off it or be empty,
    // so spans often begin or end outside one or the other.
    const int x = next(50) - 10, y = next(40) - 10, width = 1 + next(45), height = 1 + next(35);
    const POINT clip_at{next(20) - 2, next(15) - 2};
    const SIZE clip_size{next(45), next(35)};
    SCOPED_TRACE(testing::Message() << "round " << round);
    paint(target, kPaper);
    RECT clip;
    {
      RenderSurface::ClipView view(target, clip_at, clip_size);
      clip = target.clip();
      skinner::stretch_blit(target, x, y, width, height, source, source_x, source_y, source_width, source_height,
                            target.clip(), SpanRoutines::copy());
    }
    // The reference steps in 1/1024ths from the rectangle's own left and top, not from the clip,
    // so a clipped stretch must advance its source start by the skipped pixels. For example, 23
    // source columns over 45 target columns step 523, and target offset 10 reads (10 * 523) >> 10
    // = 5 past the start.
    const int x_step = (source_width << 10) / width, y_step = (source_height << 10) / height;
    const RECT drawn = intersect(RECT{x, y, x + width, y + height}, clip);
    for (int ty = 0; ty < 30; ++ty)
      for (int tx = 0; tx < 40; ++tx) {
        const std::uint16_t expected = inside(drawn, tx, ty) ? at(source, (source_x * 1024 + (tx - x) * x_step) >> 10,
                                                                  (source_y * 1024 + (ty - y) * y_step) >> 10)
                                                             : kPaper;
        ASSERT_EQ(at(target, tx, ty), expected) << tx << "," << ty;
      }
  }
}

TEST(RenderSurfaceTest, a_blend_plan_gives_every_pixel_what_blending_gives_it) {
  std::uint32_t seed = 777;
  auto next = [&](int limit) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(limit));
  };
  // Runs of the colour key, of opaque pixels and of pixels to blend, long and short, in rows
  // of their own lengths; and a target of any pixels.
  const auto pixel_of = [&](int kind) -> std::uint16_t {
    if (kind == 0) return skinner::kColourKey;
    const auto value = static_cast<std::uint16_t>(next(0x10000));
    const std::uint16_t opaque = kind == 1 ? value | skinner::kOpaqueBit : value & ~skinner::kOpaqueBit;
    // A random value that lands on the key becomes 0x0001, so only kind 0 runs are keyed.
    return opaque == skinner::kColourKey ? 0x0001 : opaque;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    RenderSurface source;
    source.recreate(1 + next(60), 1 + next(20));
    const display::Surface& pixels = *source.buffer();
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width;) {
        const int kind = next(3);
        // Odd rounds use runs of up to 4 pixels and even rounds up to 40, giving plans many short
        // runs as well as a few long ones.
        for (int run = 1 + next(round % 2 ? 4 : 40); run > 0 && x < pixels.width; --run)
          pixels.row(y)[x++] = pixel_of(kind);
      }
    // Built from the finished pixels, the plan must report as many rows as the source has.
    const skinner::BlendPlan plan(source);
    ASSERT_EQ(plan.rows(), pixels.height);
    const std::uint32_t flags = round % 3 ? skinner::kBlendQuarter : skinner::kBlendHalf;
    const POINT position{next(70) - 20, next(30) - 10};
    const POINT clip_at{next(20) - 2, next(15) - 2};
    const SIZE clip_size{next(60), next(30)};
    // Both targets start with the same random pixels and the same clip; draw_to with the blend
    // routines is the reference that blend_to must reproduce.
    RenderSurface expected, drawn;
    expected.recreate(50, 24);
    drawn.recreate(50, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 50; ++x)
        expected.buffer()->row(y)[x] = drawn.buffer()->row(y)[x] = static_cast<std::uint16_t>(next(0x10000));
    {
      RenderSurface::ClipView view(expected, clip_at, clip_size);
      source.draw_to(expected, position, SpanRoutines::blend(flags));
    }
    {
      RenderSurface::ClipView view(drawn, clip_at, clip_size);
      skinner::blend_to(drawn, position, source, plan, flags);
    }
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 50; ++x) ASSERT_EQ(at(drawn, x, y), at(expected, x, y)) << x << "," << y;
  }
}

TEST(RenderSurfaceTest, a_plan_made_for_other_pixels_is_not_followed) {
  RenderSurface source;
  source.recreate(4, 2);
  paint(source, skinner::kColourKey);
  // The plan describes a 4 x 2 surface of nothing but the key. After the resize to 4 x 3 of
  // non-key pixels, blend_to must blend every pixel, including row 2, which the plan never
  // covered.
  const skinner::BlendPlan stale(source);
  source.recreate(4, 3);
  paint(source, 0x0841);
  RenderSurface target;
  target.recreate(4, 3);
  paint(target, kPaper);
  skinner::blend_to(target, POINT{0, 0}, source, stale, skinner::kBlendQuarter);
  EXPECT_EQ(at(target, 1, 1), skinner::blend_pixel(kPaper, 0x0841, skinner::kBlendQuarter));
  EXPECT_EQ(at(target, 3, 2), skinner::blend_pixel(kPaper, 0x0841, skinner::kBlendQuarter));
}

TEST(RenderSurfaceTest, clip_views_nest_and_put_the_rectangle_back) {
  RenderSurface surface;
  surface.recreate(20, 10);
  const auto as_tuple = [](const RECT& r) { return std::vector<LONG>{r.left, r.top, r.right, r.bottom}; };
  {
    // A view first clips to the surface: (-5, 2) with size 15 x 20 becomes 0..10 across and 2..10
    // down. Each nested view then narrows the one before it.
    RenderSurface::ClipView outer(surface, POINT{-5, 2}, SIZE{15, 20});
    EXPECT_EQ(as_tuple(surface.clip()), (std::vector<LONG>{0, 2, 10, 10}));
    EXPECT_EQ(surface.clip_count(), 1);
    {
      RenderSurface::ClipView inner(surface, POINT{8, 0}, SIZE{10, 5});
      EXPECT_EQ(as_tuple(surface.clip()), (std::vector<LONG>{8, 2, 10, 5}));
      EXPECT_EQ(surface.clip_count(), 2);
      RenderSurface::ClipView disjoint(surface, POINT{15, 7}, SIZE{3, 3});
      EXPECT_EQ(as_tuple(surface.clip()), (std::vector<LONG>{15, 7, 15, 7})) << "collapses at its left-top corner";
      disjoint.close();
      disjoint.close();
      EXPECT_EQ(surface.clip_count(), 2) << "closing twice restores once";
    }
    EXPECT_EQ(as_tuple(surface.clip()), (std::vector<LONG>{0, 2, 10, 10}));
  }
  EXPECT_EQ(as_tuple(surface.clip()), (std::vector<LONG>{0, 0, 20, 10}));
  EXPECT_EQ(surface.clip_count(), 0);
  EXPECT_TRUE(surface.recreate(4, 4)) << "resizing works again once every view is closed";
  EXPECT_EQ(as_tuple(surface.clip()), (std::vector<LONG>{0, 0, 4, 4}));
}

TEST(RenderSurfaceTest, resizing_while_a_clip_view_is_open_is_fatal) {
  platform::testing::TempDevice device;
  RenderSurface surface;
  surface.recreate(8, 8);
  // The block runs in a separate process; recreate with a view open must end it with code 3 and
  // exactly this message.
  EXPECT_EXIT(
      {
        RenderSurface::ClipView view(surface, POINT{0, 0}, SIZE{4, 4});
        surface.recreate(16, 16);
      },
      ::testing::ExitedWithCode(3), "Vadav: RenderSurface::recreate @ Clip is in effect, cannot resize\n");
}

TEST(RenderSurfaceTest, the_registry_orders_sizes_by_area_and_keeps_arrival_order) {
  using Sizes = std::vector<std::pair<int, int>>;
  // The registry spans every RenderSurface in the process, so the expected lists hold only if the
  // test starts with none alive.
  ASSERT_EQ(RenderSurface::registry(), Sizes{}) << "another render surface is alive";
  ASSERT_EQ(RenderSurface::total_pixels(), 0);
  {
    RenderSurface small;
    EXPECT_EQ(RenderSurface::registry(), (Sizes{{0, 0}})) << "a new surface counts as 0 x 0";
    // recreate reports whether the pixels changed. A side of 0 or below on a surface without
    // pixels changes nothing, and repeating the same size keeps the buffer. Dropping a 50 x 200
    // surface to 0 x 0 reports true.
    EXPECT_FALSE(small.recreate(0, 0));
    EXPECT_FALSE(small.recreate(-3, 5)) << "a size without area is no pixels";
    EXPECT_EQ(small.buffer(), nullptr);
    EXPECT_TRUE(small.recreate(10, 10));
    auto first = std::make_unique<RenderSurface>();
    RenderSurface second;
    RenderSurface third;
    EXPECT_TRUE(first->recreate(100, 100));
    EXPECT_TRUE(second.recreate(50, 200));
    EXPECT_TRUE(third.recreate(100, 100));
    // Largest area first; the three surfaces of 10000 pixels stay in the order they arrived, and
    // total_pixels sums them to 3 * 10000 + 100 = 30100.
    EXPECT_EQ(RenderSurface::registry(), (Sizes{{100, 100}, {50, 200}, {100, 100}, {10, 10}}));
    EXPECT_EQ(RenderSurface::total_pixels(), 30100);

    const display::Surface* kept = second.buffer();
    EXPECT_FALSE(second.recreate(50, 200));
    EXPECT_EQ(second.buffer(), kept) << "the same size keeps the pixels";

    first.reset();
    EXPECT_EQ(RenderSurface::registry(), (Sizes{{50, 200}, {100, 100}, {10, 10}}));
    EXPECT_TRUE(second.recreate(0, 0));
    EXPECT_EQ(second.buffer(), nullptr);
    EXPECT_EQ(second.size().cx, 0);
    // Shrunk to nothing, second moves behind the 10 x 10 surface with area 0, and the total falls
    // to 10000 + 100.
    EXPECT_EQ(RenderSurface::registry(), (Sizes{{100, 100}, {10, 10}, {0, 0}}));
    EXPECT_EQ(RenderSurface::total_pixels(), 10100);

    // A surface over the display's pixels is not the program's own memory.
    auto back_buffer = display::MemorySurface::create(30, 30);
    { RenderSurface over(back_buffer.get()); }
    EXPECT_EQ(RenderSurface::registry(), (Sizes{{100, 100}, {10, 10}, {0, 0}}));
    EXPECT_EQ(RenderSurface::total_pixels(), 10100);
  }
  EXPECT_EQ(RenderSurface::registry(), Sizes{});
  EXPECT_EQ(RenderSurface::total_pixels(), 0);
}

TEST(RenderSurfaceTest, a_surface_over_borrowed_pixels_honours_their_pitch) {
  std::vector<std::uint16_t> memory(3 * 8, kPaper);
  {
    // The frame is 5 pixels wide, but its rows lie 8 pixels (16 bytes) apart in memory. A fill far
    // larger than the surface is clipped to 5 x 3 and must not touch columns 5 to 7 of any row.
    display::Surface frame(5, 3, 16, memory.data());
    RenderSurface surface(&frame);
    EXPECT_EQ(surface.size().cx, 5);
    EXPECT_EQ(surface.clip().bottom, 3);
    skinner::fill_rect(surface, POINT{0, 0}, SIZE{10, 10}, 0xFFFFFF);
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(memory[y * 8 + x], x < 5 ? 0xFFFF : kPaper) << x << "," << y;
}

TEST(RenderSurfaceTest, glyphs_draw_only_where_they_fit_whole) {
  RenderSurface surface;
  surface.recreate(40, 20);
  struct Case {
    int x, y;
    bool drawn;
  };
  // Glyphs are 8 x 16. On a 40 x 20 surface, x = 32 and y = 4 are the last positions that fit
  // whole; anything past them, or negative, draws nothing.
  const std::vector<Case> cases = {{0, 0, true},   {32, 4, true},  {-1, 0, false},
                                   {0, -1, false}, {33, 0, false}, {0, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    paint(surface, kPaper);
    EXPECT_EQ(skinner::draw_glyph(surface, c.x, c.y, 'W', 0xFFFF), c.drawn);
    int ink = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        const std::uint16_t pixel = at(surface, x, y);
        ASSERT_TRUE(pixel == kPaper || pixel == 0xFFFF) << "only inked pixels change";
        if (pixel == 0xFFFF) {
          ++ink;
          EXPECT_TRUE(x >= c.x && x < c.x + 8 && y >= c.y && y < c.y + 16);
        }
      }
    EXPECT_EQ(ink > 0, c.drawn);
  }
}

TEST(RenderSurfaceTest, text_stops_at_the_first_glyph_that_does_not_fit) {
  RenderSurface surface;
  surface.recreate(40, 16);
  paint(surface, kPaper);
  // At x = 28 the first H covers columns 28 to 35. The second would need 36 to 43, past the
  // 40-pixel width, so it is not drawn at all.
  skinner::draw_text(surface, 40 - 12, 0, "HH", 0x07E0);
  bool ink_in_first = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x >= 28 && x < 36) {
        ink_in_first |= at(surface, x, y) == 0x07E0;
      } else {
        EXPECT_EQ(at(surface, x, y), kPaper) << x << "," << y;
      }
    }
  EXPECT_TRUE(ink_in_first);
}

// Catches a glyph left blank or pasted twice in the font table.
TEST(RenderSurfaceTest, every_printable_character_has_its_own_inked_glyph) {
  RenderSurface surface;
  surface.recreate(8, 16);
  std::set<std::vector<std::uint16_t>> seen;
  // Codes 0x20 to 0x7E are drawn with ink 1 on a background of 0, so each bitmap reads as ones and
  // zeros.
  for (int code = 0x20; code < 0x7F; ++code) {
    paint(surface, 0);
    ASSERT_TRUE(skinner::draw_glyph(surface, 0, 0, static_cast<unsigned char>(code), 1));
    std::vector<std::uint16_t> bitmap;
    for (int y = 0; y < 16; ++y) bitmap.insert(bitmap.end(), surface.buffer()->row(y), surface.buffer()->row(y) + 8);
    const bool inked = std::find(bitmap.begin(), bitmap.end(), 1) != bitmap.end();
    EXPECT_EQ(inked, code != ' ') << "character " << char(code);
    EXPECT_TRUE(seen.insert(bitmap).second) << "character " << char(code) << " repeats another glyph";
  }
}

}  // namespace
