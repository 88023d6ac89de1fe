// Clip regions of the GDI: sets of pixels kept as non-overlapping rectangles.
#pragma once

#include <vector>

#include "win32/gdi.h"

namespace platform::gdi {

// Non-overlapping rectangles; right and bottom exclusive.
class Region final {
 public:
  Region() = default;
  explicit Region(const RECT& rect);

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  bool contains(int x, int y) const;
  RECT bounds() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int complexity() const;

  void intersect(const RECT& rect);
  void intersect(const Region& other);
  void subtract(const RECT& rect);
  // Adds the rectangle's pixels (invalid regions of windows, damage of the screen grow so).
  void unite(const RECT& rect);
  void offset(int dx, int dy);

 private:
  std::vector<RECT> rects_;
};

bool rect_empty(const RECT& rect);
RECT intersection(const RECT& a, const RECT& b);

}  // namespace platform::gdi
