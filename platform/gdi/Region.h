// Clip regions of the GDI: sets of pixels kept as non-overlapping rectangles.
#pragma once

#include <algorithm>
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

// Inline: every blit, fill and glyph takes a few of these.
inline bool rect_empty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }
inline RECT intersection(const RECT& a, const RECT& b) {
  const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return rect_empty(r) ? RECT{0, 0, 0, 0} : r;
}

}  // namespace platform::gdi
