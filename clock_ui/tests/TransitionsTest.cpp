// The form transitions drawn over plain surfaces: where the snapshot and the form land for a
// progress and direction, and that nothing but their pixels (or the frame's white) appears.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "clock_ui/RenderSurface.h"
#include "clock_ui/Transitions.h"

namespace {

using skinner::DrawForm;
using skinner::RenderSurface;
using skinner::TurningTransition;

// Painted over the target before each draw, so what the checks see comes from this draw and not
// from the previous case.
constexpr std::uint16_t kGarbage = 0x1234;
// The frame's own background; coverage and the turning tests read it as "nothing drawn here".
constexpr std::uint16_t kWhite = 0xFFFF;
// In the scale test kOld is the form below and kNew the form on top; in the turning tests kOld is
// the first face of the sheet and kNew the redrawn one.
constexpr std::uint16_t kOld = 0xF800;
constexpr std::uint16_t kNew = 0x7C1F;

// Fills every row and every column of the surface's buffer with one value.
void paint(RenderSurface& surface, std::uint16_t value) {
  const display::Surface& pixels = *surface.buffer();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.row(y)[x] = value;
}

// Each pixel says where it is: row in the high byte, column in the low byte.
void number(RenderSurface& surface) {
  // Row 3, column 5 reads 0x0305; every width used here is below 256, so the column never spills
  // into the row byte.
  const display::Surface& pixels = *surface.buffer();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.row(y)[x] = static_cast<std::uint16_t>(y << 8 | x);
}

// Reads one pixel without bounds checks, so callers must keep x and y inside the surface.
std::uint16_t at(const RenderSurface& surface, int x, int y) { return surface.buffer()->row(y)[x]; }

// A form of one colour as large as the screen, drawn the way a container draws: through the
// target's clip.
DrawForm form_of(std::uint16_t colour, SIZE size) {
  // The lambda captures colour and size by value, so the DrawForm outlives the call. Clamping to
  // the clip means a transition that narrows the clip decides which columns the form reaches: at
  // position.x = -20 with size 64, the fill starts at the clip's left and stops before the smaller
  // of column 44 and the clip's right.
  return [colour, size](RenderSurface& target, POINT position) {
    const display::Surface& pixels = *target.buffer();
    const RECT& clip = target.clip();
    for (int y = std::max<int>(position.y, clip.top); y < std::min<int>(position.y + size.cy, clip.bottom); ++y)
      for (int x = std::max<int>(position.x, clip.left); x < std::min<int>(position.x + size.cx, clip.right); ++x)
        pixels.row(y)[x] = colour;
  };
}

// The distinct pixel values of a surface, so a test can check that nothing outside an allowed set
// appears.
std::set<std::uint16_t> colours(const RenderSurface& surface) {
  std::set<std::uint16_t> seen;
  const SIZE size = surface.size();
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) seen.insert(at(surface, x, y));
  return seen;
}

TEST(TransitionsTest, a_slide_shows_the_shifted_snapshot_and_the_form_on_its_heels_without_a_gap) {
  const SIZE screen{64, 24};
  RenderSurface target, snapshot;
  target.recreate(screen.cx, screen.cy);
  snapshot.recreate(screen.cx, screen.cy);
  number(snapshot);
  // Progresses take in both ends, values either side of 0.3 and the half, so the rounding of the
  // shift is tried near its steps.
  for (const int direction : {1, -1})
    for (const double progress : {0.0, 0.001, 0.3, 0.3001, 0.5, 0.77, 0.999, 1.0}) {
      SCOPED_TRACE("direction " + std::to_string(direction) + " progress " + std::to_string(progress));
      paint(target, kGarbage);
      skinner::draw_slide(target, snapshot, progress, direction, form_of(kNew, screen));
      // The transition must hand the target back with its clip as found: none left pushed and the
      // right edge at the full width.
      EXPECT_EQ(target.clip_count(), 0);
      EXPECT_EQ(target.clip().right, screen.cx);
      // The snapshot's move, truncated before the sign is applied: at 0.77 and direction -1, 64 ×
      // 0.77 = 49.28 gives 49, then -49.
      const int shift = static_cast<int>(screen.cx * progress) * direction;
      int form_columns = 0;
      for (int x = 0; x < screen.cx; ++x) {
        // The top pixel alone decides whether a column belongs to the form; the loop below then
        // holds the whole column to that choice.
        const bool form = at(target, x, 0) == kNew;
        form_columns += form;
        // Opening brings the form in from the left, closing from the right.
        if (form) {
          // Before progress passes 0.5 the form may only sit in the half it enters from; opening
          // at 0.3, that means columns below 32.
          EXPECT_TRUE(direction > 0 ? x < screen.cx / 2 || progress > 0.5 : x >= screen.cx / 2 || progress > 0.5);
        }
        // Every other pixel must be the snapshot pixel shift columns back, so no column between
        // the snapshot and the form keeps kGarbage.
        for (int y = 0; y < screen.cy; ++y) {
          const std::uint16_t pixel = at(target, x, y);
          if (form)
            ASSERT_EQ(pixel, kNew) << x << "," << y;
          else
            ASSERT_EQ(pixel, at(snapshot, x - shift, y)) << x << "," << y;
        }
      }
      // At 0.3, 64 × 0.3 = 19.2, so 19 or 20 form columns pass.
      EXPECT_NEAR(form_columns, screen.cx * progress, 1.0);
    }
}

// One direction and progress, with the rectangle the snapshot must fill; a rectangle with left
// equal to right means no snapshot pixel shows.
struct ScaleCase {
  int direction;
  double progress;
  RECT snapshot;  // where the snapshot lands; the rest shows the form under it
};

TEST(TransitionsTest, a_scale_grows_the_snapshot_from_the_centre_when_opening_and_shrinks_it_when_closing) {
  const SIZE screen{40, 30};
  // Opening at 0.5 on 40×30 gives half the width and height around (20, 15): columns 10 to 29,
  // rows 7 to 21. At 0.002 the rectangle is still empty. Closing at 0.25 leaves three quarters:
  // columns 5 to 34, rows 4 to 25.
  const std::vector<ScaleCase> cases = {
      {1, 0.0, {20, 15, 20, 15}}, {1, 0.002, {20, 15, 20, 15}}, {1, 0.5, {10, 7, 30, 22}},   {1, 1.0, {0, 0, 40, 30}},
      {-1, 0.0, {0, 0, 40, 30}},  {-1, 0.25, {5, 4, 35, 26}},   {-1, 1.0, {20, 15, 20, 15}},
  };
  RenderSurface target, snapshot;
  target.recreate(screen.cx, screen.cy);
  snapshot.recreate(screen.cx, screen.cy);
  number(snapshot);
  const DrawForm top = form_of(kNew, screen), below = form_of(kOld, screen);
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.direction) + " progress " + std::to_string(c.progress));
    paint(target, kGarbage);
    skinner::draw_scale(target, snapshot, c.progress, c.direction, top, below);
    // Around the snapshot, opening shows the form drawn below and closing the form drawn on top.
    const std::uint16_t under = c.direction > 0 ? kOld : kNew;
    for (int y = 0; y < screen.cy; ++y)
      for (int x = 0; x < screen.cx; ++x) {
        const bool in = x >= c.snapshot.left && x < c.snapshot.right && y >= c.snapshot.top && y < c.snapshot.bottom;
        const std::uint16_t pixel = at(target, x, y);
        if (!in) {
          ASSERT_EQ(pixel, under) << x << "," << y;
        } else {
          // Both bytes must name a row and a column the snapshot has; at 40×30, kGarbage, kOld and
          // kNew all fail this, so only snapshot pixels pass.
          ASSERT_TRUE((pixel >> 8) < screen.cy && (pixel & 0xFF) < screen.cx) << x << "," << y;
        }
      }
    // The snapshot's top-left pixel must land on the rectangle's top-left corner, so the snapshot
    // is scaled into the rectangle, not cut to it.
    if (c.snapshot.right > c.snapshot.left) {
      EXPECT_EQ(at(target, c.snapshot.left, c.snapshot.top), at(snapshot, 0, 0));
    }
  }
  // Opening the first form has nothing under the snapshot: the frame's own pixels stay.
  paint(target, kWhite);
  // An empty DrawForm stands for no form below.
  skinner::draw_scale(target, snapshot, 0.5, 1, top, DrawForm());
  EXPECT_EQ(at(target, 0, 0), kWhite);
}

TEST(TransitionsTest, a_flat_turning_sheet_is_the_snapshot_pixel_for_pixel) {
  // At 240×320, rows from 256 on wrap in the 16-bit value; the test only compares target with
  // snapshot, so that does no harm.
  for (const SIZE screen : {SIZE{240, 320}, SIZE{176, 220}, SIZE{48, 64}}) {
    RenderSurface target, snapshot;
    target.recreate(screen.cx, screen.cy);
    snapshot.recreate(screen.cx, screen.cy);
    number(snapshot);
    paint(target, kGarbage);
    TurningTransition turning;
    turning.prepare(screen.cx, screen.cy);
    // Flat at progress 0, with no redraw callback, every screen pixel must map back onto the same
    // snapshot pixel at each size.
    turning.draw(target, snapshot, 0.0, 1, nullptr);
    for (int y = 0; y < screen.cy; ++y)
      for (int x = 0; x < screen.cx; ++x) ASSERT_EQ(at(target, x, y), at(snapshot, x, y)) << x << "," << y;
  }
}

TEST(TransitionsTest, the_turning_geometry_puts_the_sheet_edges_on_the_screen_edges) {
  TurningTransition turning;
  turning.prepare(240, 320);
  // For 240×320 the sheet's centres sit at x = ±0.75 and depth 2, with half height 1; for 176×221
  // the half height becomes half of 221 over half of 220.
  EXPECT_DOUBLE_EQ(turning.left_centre().x, -0.75);
  EXPECT_DOUBLE_EQ(turning.right_centre().x, 0.75);
  EXPECT_DOUBLE_EQ(turning.left_centre().z, 2.0);
  EXPECT_DOUBLE_EQ(turning.starting_half_height(), 1.0);
  turning.prepare(176, 221);
  EXPECT_DOUBLE_EQ(turning.starting_half_height(), 110.5 / 110);
}

// The first and last screen rows the sheet covers, and the drawn span of each.
struct Coverage {
  int first_row = -1;
  int last_row = -1;
  std::vector<int> widths;  // per screen row, 0 where nothing was drawn
};

// For each row, finds the first and last pixel that differs from background; rows with none keep
// width 0 and are skipped.
Coverage coverage(const RenderSurface& target, std::uint16_t background) {
  Coverage result;
  const SIZE size = target.size();
  result.widths.assign(static_cast<std::size_t>(size.cy), 0);
  for (int y = 0; y < size.cy; ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < size.cx; ++x)
      if (at(target, x, y) != background) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) continue;
    // A row is one unbroken span centred on the screen.
    for (int x = left; x <= right; ++x) EXPECT_NE(at(target, x, y), background) << x << "," << y;
    // Left and right margins must match within one pixel: at width 48, a span from 10 to 37 leaves
    // 10 on each side.
    EXPECT_NEAR(left, size.cx - 1 - right, 1) << "row " << y;
    result.widths[static_cast<std::size_t>(y)] = right - left + 1;
    if (result.first_row < 0) result.first_row = y;
    result.last_row = y;
  }
  return result;
}

TEST(TransitionsTest, the_turning_sheet_shows_only_snapshot_pixels_and_redraws_once_half_way) {
  const SIZE screen{48, 64};
  for (const int direction : {1, -1}) {
    SCOPED_TRACE("direction " + std::to_string(direction));
    RenderSurface target, snapshot;
    target.recreate(screen.cx, screen.cy);
    snapshot.recreate(screen.cx, screen.cy);
    paint(snapshot, kOld);
    TurningTransition turning;
    turning.prepare(screen.cx, screen.cy);
    int redraws = 0;
    double redrawn_at = -1;
    double progress = 0;
    // Counts the redraw requests and records the progress of the last one; the sheet is filled
    // with kNew, so the redrawn face can be told from the snapshot's kOld.
    const auto redraw = [&](RenderSurface& sheet) {
      ++redraws;
      redrawn_at = progress;
      paint(sheet, kNew);
    };
    // 101 frames, 0.00 to 1.00 in steps of 0.01.
    for (int step = 0; step <= 100; ++step) {
      progress = step / 100.0;
      paint(target, kWhite);
      turning.draw(target, snapshot, progress, direction, redraw);
      const std::set<std::uint16_t> seen = colours(target);
      // Before half-way only kOld may show, and after it only kNew, so a frame mixing the two
      // faces fails.
      const std::uint16_t sheet = turning.half_way() ? kNew : kOld;
      for (const std::uint16_t colour : seen)
        ASSERT_TRUE(colour == kWhite || colour == sheet) << "progress " << progress << " colour " << colour;
      const Coverage covered = coverage(target, kWhite);
      // Edge-on at half-way the sheet may vanish; otherwise it always shows.
      if (step != 50) {
        ASSERT_GE(covered.first_row, 0) << "progress " << progress;
      }
    }
    EXPECT_EQ(redraws, 1);
    // A single redraw within 0.011 of 0.5 means it came at step 49, 50 or 51.
    EXPECT_NEAR(redrawn_at, 0.5, 0.011);
  }
}

TEST(TransitionsTest, the_nearer_edge_of_the_turning_sheet_is_the_wider) {
  const SIZE screen{120, 160};
  RenderSurface target, snapshot;
  target.recreate(screen.cx, screen.cy);
  snapshot.recreate(screen.cx, screen.cy);
  paint(snapshot, kOld);
  for (const int direction : {1, -1}) {
    SCOPED_TRACE("direction " + std::to_string(direction));
    TurningTransition turning;
    turning.prepare(screen.cx, screen.cy);
    paint(target, kWhite);
    // No callback is needed at 0.25, which is before half-way.
    turning.draw(target, snapshot, 0.25, direction, nullptr);
    const Coverage covered = coverage(target, kWhite);
    ASSERT_GE(covered.first_row, 0);
    const int top = covered.widths[static_cast<std::size_t>(covered.first_row)];
    const int bottom = covered.widths[static_cast<std::size_t>(covered.last_row)];
    // Opening tips the top edge towards the viewer, past the screen's edges, and the bottom
    // edge away; closing the other way round.
    if (direction > 0) {
      EXPECT_EQ(covered.first_row, 0);
      EXPECT_EQ(top, screen.cx);
      EXPECT_LT(covered.last_row, screen.cy - 10);
      // A last row above 150 and a bottom span under 90 (120 × 3 / 4) show that the far edge has
      // shrunk.
      EXPECT_LT(bottom, screen.cx * 3 / 4);
    } else {
      EXPECT_GT(covered.first_row, 10);
      EXPECT_LT(top, screen.cx * 3 / 4);
      EXPECT_EQ(covered.last_row, screen.cy - 1);
      EXPECT_EQ(bottom, screen.cx);
    }
  }
}

TEST(TransitionsTest, past_half_way_the_turning_sheet_shows_the_redrawn_snapshot_upright) {
  const SIZE screen{48, 64};
  RenderSurface target, snapshot;
  target.recreate(screen.cx, screen.cy);
  snapshot.recreate(screen.cx, screen.cy);
  number(snapshot);
  TurningTransition turning;
  turning.prepare(screen.cx, screen.cy);
  // The callback numbers the sheet, so the redrawn face carries the snapshot's row numbers.
  turning.draw(target, snapshot, 0.6, 1, [](RenderSurface& sheet) { number(sheet); });
  ASSERT_TRUE(turning.half_way());
  paint(target, kWhite);
  // With no callback, this draw relies on the sheet redrawn at 0.6.
  turning.draw(target, snapshot, 0.9, 1, nullptr);
  const Coverage covered = coverage(target, kWhite);
  ASSERT_GE(covered.first_row, 0);
  // The rows of the snapshot follow each other downwards, its top row near the top edge.
  int previous = -1;
  for (int y = covered.first_row; y <= covered.last_row; ++y) {
    // The high byte of the centre pixel names the snapshot row shown at y; rows that never
    // decrease downwards mean the face is not upside down.
    const int source_row = at(target, screen.cx / 2, y) >> 8;
    EXPECT_GE(source_row, previous) << "row " << y;
    previous = source_row;
  }
  EXPECT_LE(at(target, screen.cx / 2, covered.first_row) >> 8, 2);
  // The near edge reaches past the bottom of the screen.
  EXPECT_EQ(covered.last_row, screen.cy - 1);
  // The near edge must show a row from at least 48 (64 × 3 / 4).
  EXPECT_GE(at(target, screen.cx / 2, covered.last_row) >> 8, screen.cy * 3 / 4);
}

TEST(TransitionsTest, the_turning_sheet_reads_only_inside_a_snapshot_of_another_size) {
  // The sanitizer build turns a read outside the snapshot into a failure; every pixel drawn
  // must also be one the snapshot holds.
  for (const SIZE picture : {SIZE{20, 10}, SIZE{1, 1}, SIZE{250, 90}}) {
    RenderSurface target, snapshot;
    target.recreate(48, 64);
    snapshot.recreate(picture.cx, picture.cy);
    number(snapshot);
    // Every value the snapshot holds; the target may show only these or kWhite.
    const std::set<std::uint16_t> held = colours(snapshot);
    TurningTransition turning;
    turning.prepare(48, 64);
    for (int step = 0; step <= 40; ++step) {
      paint(target, kWhite);
      // The direction flips on every step, so both directions read the odd-sized snapshot.
      turning.draw(target, snapshot, step / 40.0, step % 2 ? 1 : -1, nullptr);
      for (const std::uint16_t colour : colours(target)) {
        ASSERT_TRUE(colour == kWhite || held.count(colour)) << picture.cx << "x" << picture.cy << " step " << step;
      }
    }
  }
}

}  // namespace
