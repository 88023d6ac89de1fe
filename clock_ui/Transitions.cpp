/*
 * Draws the three transition kinds from a snapshot and live form drawings. Slide and scale only
 * turn progress into positions or a size and leave the pixels to the surface's copy and stretch
 * routines. The turning sheet keeps state: prepare sets its geometry and clears the half-way flag.
 * Draw, called each frame with growing progress, projects the sheet's two edges, sets the flag
 * once, then fills each covered row with a stepped copy of one snapshot row.
 */
#include "clock_ui/Transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace skinner {
namespace {

int scaled(int length, double factor) { return static_cast<int>(length * factor); }

}  // namespace

void draw_slide(RenderSurface& target, const RenderSurface& snapshot, double progress, int direction,
                const DrawForm& form) {
  const SIZE screen = target.size();
  const SIZE picture = snapshot.size();
  // Truncating both positions toward zero leaves no column between the two parts.
  int snapshot_x = scaled(screen.cx, progress);
  // Width 240, progress 0.25: the snapshot sits at 60 and the form at -180, so the form ends where
  // the snapshot begins.
  int form_x = scaled(screen.cx, progress - 1.0);
  if (direction < 0) {
    snapshot_x = -snapshot_x;
    form_x = scaled(screen.cx, 1.0 - progress);
  }
  {
    // The block ends the snapshot's clip before the form's clip is set.
    RenderSurface::ClipView view(target, POINT{snapshot_x, 0}, picture);
    snapshot.draw_to(target, POINT{snapshot_x, 0}, SpanRoutines::copy());
  }
  if (form) {
    RenderSurface::ClipView view(target, POINT{form_x, 0}, screen);
    form(target, POINT{form_x, 0});
  }
}

void draw_scale(RenderSurface& target, const RenderSurface& snapshot, double progress, int direction,
                const DrawForm& top, const DrawForm& below) {
  const SIZE screen = target.size();
  // Opening grows the share from 0 to 1 and closing shrinks it from 1 to 0. At 240 x 320 and a
  // share of 0.202, the snapshot is 48 x 64 at (96, 128).
  const double share = direction > 0 ? progress : 1.0 - progress;
  const DrawForm& under = direction > 0 ? below : top;
  if (under) under(target, POINT{0, 0});
  const SIZE size{scaled(screen.cx, share), scaled(screen.cy, share)};
  snapshot.stretch_to(target, POINT{(screen.cx - size.cx) / 2, (screen.cy - size.cy) / 2}, size, SpanRoutines::copy());
}

void TurningTransition::prepare(int width, int height) {
  // The floors keep later divisions away from zero; a height of at least 2 keeps height / 2 at 1
  // or more.
  width_ = std::max(width, 1);
  height_ = std::max(height, 2);
  // A 240 x 320 screen puts the sheet's sides at x = +-0.75.
  const double half_width = static_cast<double>(width_) / height_;
  left_centre_ = Vector{-half_width, 0.0, kDepth};
  right_centre_ = Vector{half_width, 0.0, kDepth};
  // In whole pixels half the screen is height / 2; an odd height leaves the sheet a little
  // taller than the screen at first.
  starting_half_height_ = (height_ * 0.5) / (height_ / 2);
  half_way_ = false;
}

void TurningTransition::draw(RenderSurface& target, RenderSurface& snapshot, double progress, int direction,
                             const std::function<void(RenderSurface& snapshot)>& redraw) {
  const double angle = direction * progress * std::numbers::pi;
  // The sheet's half height runs from its starting value to exactly 1 at progress 1.
  const double half_height = starting_half_height_ + (1.0 - starting_half_height_) * progress;
  const Vector offset{0.0, half_height * std::cos(angle), half_height * std::sin(angle)};
  const Vector top{left_centre_.x, left_centre_.y - offset.y, left_centre_.z - offset.z};
  const Vector bottom{left_centre_.x, left_centre_.y + offset.y, left_centre_.z + offset.z};
  const double centre_x = width_ * 0.5;
  const double centre_y = height_ * 0.5;
  // A unit of y at depth 2 projects to half the screen height. At progress 0, top.y = -1 gives row
  // 0 and bottom.y = 1 gives row 320.
  const double top_row = centre_y + height_ * top.y / top.z;
  const double bottom_row = centre_y + height_ * bottom.y / bottom.z;
  // The edges swap order once the sheet turns past edge-on.
  if (!half_way_ && top_row > bottom_row) {
    half_way_ = true;
    if (redraw) redraw(snapshot);
  }

  const display::Surface* to = target.buffer();
  const display::Surface* from = snapshot.buffer();
  if (!to || !from || from->width < 1 || from->height < 1) return;
  if (top_row == bottom_row) return;
  const RECT& clip = target.clip();
  const int clip_left = std::max<int>(clip.left, 0);
  const int clip_right = std::min<int>(clip.right, to->width);
  const int clip_top = std::max<int>(clip.top, 0);
  const int clip_bottom = std::min<int>(clip.bottom, to->height);
  if (clip_left >= clip_right) return;

  // Screen rows whose centres lie between the two projected edges.
  const double upper = std::min(top_row, bottom_row);
  const double lower = std::max(top_row, bottom_row);
  // A row counts when its centre, row + 0.5, lies in [upper, lower).
  const int first_row = std::max(clip_top, static_cast<int>(std::ceil(upper - 0.5)));
  const int end_row = std::min(clip_bottom, static_cast<int>(std::ceil(lower - 0.5)));
  // Across the screen rows 1/z and (sheet position)/z change linearly; their quotient is the
  // sheet position, 0 at the top edge and 1 at the bottom edge.
  const double top_inverse = 1.0 / top.z;
  const double bottom_inverse = 1.0 / bottom.z;
  const SpanRoutines& routines = SpanRoutines::copy();
  for (int row = first_row; row < end_row; ++row) {
    const double along = (row + 0.5 - top_row) / (bottom_row - top_row);
    const double inverse = top_inverse + along * (bottom_inverse - top_inverse);
    double position = along * bottom_inverse / inverse;
    // Past half-way the redrawn snapshot is read bottom to top.
    if (half_way_) position = 1.0 - position;
    const int source_row = std::clamp(static_cast<int>(position * from->height), 0, from->height - 1);
    // Every point of the sheet lies at x = +-width / height, so a row spans +-width / z.
    const long left = std::lround(centre_x - width_ * inverse);
    const long right = std::lround(centre_x + width_ * inverse);
    if (right <= left) continue;
    const std::int64_t span = right - left;
    // Source columns per screen column, as 10-bit fixed point: 240 source columns over a 240-pixel
    // span give 1024.
    const std::int32_t step = static_cast<std::int32_t>((static_cast<std::int64_t>(from->width) << 10) / span);
    const long first = std::max<long>(left, clip_left);
    const long last = std::min<long>(right, clip_right);
    if (first >= last) continue;
    // Skips the source columns of the part clipped off on the left.
    const std::int32_t start = static_cast<std::int32_t>((first - left) * step);
    std::uint16_t* out = to->row(row);
    routines.copy_row_stepped(out + first, out + last, from->row(source_row), start, step);
  }
}

}  // namespace skinner
