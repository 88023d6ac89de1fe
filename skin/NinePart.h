// Nine-part drawing: a picture's source rectangle split by its inner rectangle into four
// corners, four edges and a middle. Corners are copied as they are, edges and the middle
// fill the destination tiled (mode 0) or stretched (mode 1). The layout and the mapping of
// destination points back to the source are shared by drawing onto a canvas, rendering into
// a 32-bit surface and the hit test, so the three always agree.
#pragma once

#include <optional>

#include "win32/gdi.h"

namespace skinner {

// Outer top-left, inner top-left, inner bottom-right, outer bottom-right; the middle mode.
struct PictureGeometry {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  int x3 = 0;
  int y3 = 0;
  int mode = 0;

  friend bool operator==(const PictureGeometry&, const PictureGeometry&) = default;
};

inline constexpr int kMiddleTile = 0;
inline constexpr int kMiddleStretch = 1;

// The two borders of one axis once they have to fit a destination of `length`: the excess
// is taken half from each, the far border giving the larger half, and a border that would
// go below zero passes its deficit to the other.
struct Borders {
  int near = 0;
  int far = 0;
};
Borders shrink_borders(int near, int far, int length);

// What a nine-part drawing does to its target.
class NinePartPainter {
 public:
  virtual ~NinePartPainter() = default;
  // The source area at `source`, the size of `target`, unscaled.
  virtual void copy(const RECT& target, POINT source) = 0;
  virtual void stretch(const RECT& target, const RECT& source) = 0;
  // One line (vertical) or row of an edge one source pixel long, in that pixel's colour.
  virtual void line(const RECT& target, POINT source, bool vertical) = 0;
  // A middle one source pixel in size (at the scale), filled with its colour.
  virtual void fill(const RECT& target, POINT source) = 0;
};

// `scale` tells which source sizes are one pixel of the unscaled picture: edges and
// middles of that size are painted as single colours instead of being copied piecewise.
void draw_nine_part(const PictureGeometry& geometry, const RECT& target, int scale, NinePartPainter& painter);

// The source coordinate that a destination offset along one axis shows (0 <= offset <
// length); none outside. s0..s3 are the axis's four geometry values.
std::optional<int> map_to_source(int offset, int length, int s0, int s1, int s2, int s3, int mode);

}  // namespace skinner
