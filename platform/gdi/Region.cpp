/*
 * Region operations each rebuild the rectangle list so that it stays free of overlaps and of empty
 * rectangles. Intersection keeps the non-empty pieces, subtraction splits each rectangle around
 * the cut, and union subtracts the new rectangle before adding it whole.
 */
#include "platform/gdi/Region.h"

#include <algorithm>

namespace platform::gdi {

Region::Region(const RECT& rect) {
  if (!rect_empty(rect)) rects_.push_back(rect);
}

bool Region::contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

RECT Region::bounds() const {
  // An empty region reports the all-zero rectangle as its bounds.
  if (rects_.empty()) return {0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::complexity() const {
  if (rects_.empty()) return NULLREGION;
  // Counts rectangles only, so two rectangles that together form one rectangle still give
  // COMPLEXREGION.
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::intersect(const RECT& rect) {
  std::vector<RECT> kept;
  for (const RECT& r : rects_) {
    RECT i = intersection(r, rect);
    if (!rect_empty(i)) kept.push_back(i);
  }
  rects_ = std::move(kept);
}

void Region::intersect(const Region& other) {
  std::vector<RECT> kept;
  // Pieces of non-overlapping rectangles cut from non-overlapping rectangles cannot overlap, so
  // pairwise intersections keep the rule.
  for (const RECT& a : rects_)
    for (const RECT& b : other.rects_) {
      RECT i = intersection(a, b);
      if (!rect_empty(i)) kept.push_back(i);
    }
  rects_ = std::move(kept);
}

void Region::subtract(const RECT& cut) {
  std::vector<RECT> kept;
  for (const RECT& r : rects_) {
    RECT i = intersection(r, cut);
    if (rect_empty(i)) {
      kept.push_back(r);
      continue;
    }
    // Full-width bands above and below the cut, then the slices left and right of it within the
    // cut's rows; each condition guarantees a non-empty piece.
    if (r.top < i.top) kept.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) kept.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) kept.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) kept.push_back({i.right, i.top, r.right, i.bottom});
  }
  rects_ = std::move(kept);
}

void Region::unite(const RECT& rect) {
  if (rect_empty(rect)) return;
  // Removing the rectangle's pixels first keeps the list free of overlaps once it is appended.
  subtract(rect);
  rects_.push_back(rect);
}

void Region::offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

}  // namespace platform::gdi
