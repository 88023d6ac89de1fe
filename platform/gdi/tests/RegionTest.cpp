/*
 * Checks Region's set operations against brute force. pixels_of samples contains() over a 14 × 14
 * window from −2 to 11, and pixels_where builds the same kind of set from a predicate, so subtract
 * and intersect are compared pixel for pixel with plain rectangle tests. The test also checks that
 * the rectangles left by subtraction do not overlap, and it checks the complexity classes and
 * offset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "platform/gdi/Region.h"

namespace {

using platform::gdi::Region;

std::set<std::pair<int, int>> pixels_of(const Region& region) {
  std::set<std::pair<int, int>> pixels;
  for (int y = -2; y < 12; ++y)
    for (int x = -2; x < 12; ++x)
      if (region.contains(x, y)) pixels.insert({x, y});
  return pixels;
}

std::set<std::pair<int, int>> pixels_where(const std::function<bool(int, int)>& inside) {
  std::set<std::pair<int, int>> pixels;
  for (int y = -2; y < 12; ++y)
    for (int x = -2; x < 12; ++x)
      if (inside(x, y)) pixels.insert({x, y});
  return pixels;
}

TEST(Region, cutting_and_intersecting_keep_exactly_the_pixels_of_both) {
  auto in = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  const RECT base{0, 0, 10, 10};
  // The cuts lie inside the base, overlap a corner, cover a strip past the right edge, equal the
  // whole base, and lie wholly outside it.
  const RECT cuts[] = {{2, 3, 5, 7}, {-5, -5, 3, 3}, {8, -1, 20, 20}, {0, 0, 10, 10}, {20, 20, 30, 30}};
  for (const RECT& cut : cuts) {
    Region cut_out(base);
    cut_out.subtract(cut);
    EXPECT_EQ(pixels_of(cut_out), pixels_where([&](int x, int y) { return in(base, x, y) && !in(cut, x, y); }));
    Region kept(base);
    kept.intersect(cut);
    EXPECT_EQ(pixels_of(kept), pixels_where([&](int x, int y) { return in(base, x, y) && in(cut, x, y); }));
    // The pieces do not overlap: their areas add up to the pixels they hold.
    int area = 0;
    for (const RECT& r : cut_out.rects()) area += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, static_cast<int>(pixels_of(cut_out).size()));
  }

  Region ring(base);
  ring.subtract({2, 2, 8, 8});
  EXPECT_EQ(ring.complexity(), COMPLEXREGION);
  Region other({5, 0, 12, 4});
  ring.intersect(other);
  EXPECT_EQ(pixels_of(ring),
            pixels_where([](int x, int y) { return x >= 5 && x < 10 && y >= 0 && y < 4 && !(x < 8 && y >= 2); }));
  // Shifting by (1, 2) moves the kept pixel (5, 0) to (6, 2), and moves (4, 0), which was never
  // kept, to (5, 2).
  ring.offset(1, 2);
  EXPECT_TRUE(ring.contains(6, 2));
  EXPECT_FALSE(ring.contains(5, 2));
  // A rectangle of zero width holds no pixels, so the region counts as empty.
  EXPECT_EQ(Region(RECT{3, 3, 3, 5}).complexity(), NULLREGION);
  EXPECT_EQ(Region(base).complexity(), SIMPLEREGION);
}

}  // namespace
