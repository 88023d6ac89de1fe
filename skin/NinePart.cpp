/*
 * Draws a skin picture cut into a three-by-three grid into any target rectangle: corners keep
 * their size, edges and the middle fill the space between by tiling or stretching, and borders
 * shrink when the target is too small. shrink_borders settles the border widths for both
 * draw_nine_part and map_to_source, so drawing and mapping a target offset back to the source
 * agree. All pixel work goes through the NinePartPainter.
 */
#include "skin/NinePart.h"

#include <algorithm>
#include <cstdint>

namespace skinner {
namespace {

class Layout final {
 public:
  Layout(const PictureGeometry& geometry, int scale, NinePartPainter& painter)
      : geometry_(geometry), scale_(scale), painter_(painter) {}

  // Copies a source part into the target in the middle mode's way.
  void part(const RECT& target, const RECT& source) const {
    const int width = source.right - source.left;
    const int height = source.bottom - source.top;
    if (width <= 0 || height <= 0 || target.right <= target.left || target.bottom <= target.top) return;
    if (geometry_.mode == kMiddleStretch) {
      painter_.stretch(target, source);
      return;
    }
    // Tiles from the target's corner, clipping each copy to the target: width 10 from a 4-wide
    // source copies at 0, 4 and 8, the last 2 wide.
    for (int y = target.top; y < target.bottom; y += height)
      for (int x = target.left; x < target.right; x += width)
        painter_.copy({x, y, std::min(x + width, target.right), std::min(y + height, target.bottom)},
                      {source.left, source.top});
  }

  void edge(const RECT& target, const RECT& source, bool vertical) const {
    const int thickness = vertical ? target.right - target.left : target.bottom - target.top;
    const int along = vertical ? geometry_.y2 - geometry_.y1 : geometry_.x2 - geometry_.x1;
    // Per-line drawing only when the border is exactly scale thick and the source middle exactly
    // scale long; otherwise the edge is tiled or stretched by part.
    if (thickness != scale_ || along != scale_) {
      part(target, source);
      return;
    }
    for (int i = 0; i < thickness; ++i) {
      if (vertical)
        painter_.line({target.left + i, target.top, target.left + i + 1, target.bottom}, {source.left + i, source.top},
                      true);
      else
        painter_.line({target.left, target.top + i, target.right, target.top + i + 1}, {source.left, source.top + i},
                      false);
    }
  }

 private:
  const PictureGeometry& geometry_;
  int scale_;
  NinePartPainter& painter_;
};

}  // namespace

Borders shrink_borders(int near, int far, int length) {
  near = std::max(near, 0);
  far = std::max(far, 0);
  // Summed in 64 bits so large borders cannot overflow; a negative length counts as 0.
  const std::int64_t excess = std::int64_t{near} + far - std::max(length, 0);
  if (excess <= 0) return {near, far};
  // Far gives up the larger half: near 4, far 6, length 7 has excess 3 and yields 3 and 4.
  std::int64_t new_far = far - (excess + 1) / 2;
  std::int64_t new_near = near - excess / 2;
  // A side driven below zero hands its deficit to the other: near 1, far 9, length 4 yields 0 and
  // 4.
  if (new_near < 0) {
    new_far += new_near;
    new_near = 0;
  }
  if (new_far < 0) {
    new_near += new_far;
    new_far = 0;
  }
  return {static_cast<int>(std::max<std::int64_t>(new_near, 0)), static_cast<int>(std::max<std::int64_t>(new_far, 0))};
}

void draw_nine_part(const PictureGeometry& g, const RECT& target, int scale, NinePartPainter& painter) {
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  if (width <= 0 || height <= 0) return;
  const Borders across = shrink_borders(g.x1 - g.x0, g.x3 - g.x2, width);
  const Borders down = shrink_borders(g.y1 - g.y0, g.y3 - g.y2, height);
  const int left = across.near, right = across.far, top = down.near, bottom = down.far;
  const int x0 = target.left, x1 = target.left + left, x2 = target.right - right, x3 = target.right;
  const int y0 = target.top, y1 = target.top + top, y2 = target.bottom - bottom, y3 = target.bottom;
  const bool middle_across = x2 > x1;
  const bool middle_down = y2 > y1;
  const Layout layout(g, scale, painter);

  // A corner is drawn only when both its borders survived shrinking.
  if (left >= 1 && top >= 1) painter.copy({x0, y0, x1, y1}, {g.x0, g.y0});
  if (right >= 1 && top >= 1) painter.copy({x2, y0, x3, y1}, {g.x2, g.y0});
  if (left >= 1 && bottom >= 1) painter.copy({x0, y2, x1, y3}, {g.x0, g.y2});
  if (right >= 1 && bottom >= 1) painter.copy({x2, y2, x3, y3}, {g.x2, g.y2});

  if (middle_down && left >= 1) layout.edge({x0, y1, x1, y2}, {g.x0, g.y1, g.x0 + left, g.y2}, true);
  if (middle_down && right >= 1) layout.edge({x2, y1, x3, y2}, {g.x2, g.y1, g.x2 + right, g.y2}, true);
  if (middle_across && top >= 1) layout.edge({x1, y0, x2, y1}, {g.x1, g.y0, g.x2, g.y0 + top}, false);
  if (middle_across && bottom >= 1) layout.edge({x1, y2, x2, y3}, {g.x1, g.y2, g.x2, g.y2 + bottom}, false);

  if (!middle_across || !middle_down) return;
  // A middle exactly scale by scale in the source is handed to fill as its top-left point alone.
  if (g.x2 - g.x1 == scale && g.y2 - g.y1 == scale)
    painter.fill({x1, y1, x2, y2}, {g.x1, g.y1});
  else
    layout.part({x1, y1, x2, y2}, {g.x1, g.y1, g.x2, g.y2});
}

std::optional<int> map_to_source(int offset, int length, int s0, int s1, int s2, int s3, int mode) {
  if (offset < 0 || offset >= length) return std::nullopt;
  const Borders borders = shrink_borders(s1 - s0, s3 - s2, length);
  if (offset < borders.near) return s0 + offset;
  if (offset >= length - borders.far) return s2 + (offset - (length - borders.far));
  const int middle_offset = offset - borders.near;
  const int middle_length = length - borders.near - borders.far;
  const int source_middle = s2 - s1;
  // Offsets reaching here lie inside the middle, so middle_length is at least 1; with borders 4
  // and 4, length 20, source middle 4 and offset 13, stretch gives s1 + 3, tiling s1 + 1.
  if (mode == kMiddleStretch) return s1 + static_cast<int>(std::int64_t{middle_offset} * source_middle / middle_length);
  return s1 + (source_middle > 0 ? middle_offset % source_middle : 0);
}

}  // namespace skinner
