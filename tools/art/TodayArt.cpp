#include "tools/art/TodayArt.h"

#include <algorithm>
#include <utility>

#include "tools/art/PhoneArt.h"

namespace art::today {
namespace {

Shape unite(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// Design units are 16 x 16: the tile fills them, the glyph sits in its middle.
void icon(Picture& picture) {
  Shape tile = rounded_rect(0.5, 0.5, 15, 15, 3.5);
  picture.fill(tile, Paint::vertical(rgb(0x4785E6), phone::kAccentDark, 0.5, 15.5));
  picture.stroke(tile, 0.8, Paint::solid(rgb(0x000000, 60)));
  // The face of a clock showing ten past ten, then the bell's dome over its top.
  picture.fill(circle(8, 9, 4.6), Paint::solid(phone::kWhite));
  picture.fill(polyline({{8, 9}, {5.9, 7.6}}, 1.1), Paint::solid(phone::kAccentDark));
  picture.fill(polyline({{8, 9}, {10.8, 7.2}}, 0.9), Paint::solid(phone::kAccentDark));
  Shape dome = unite(circle(8, 3.6, 1.3), rounded_rect(4.2, 2.6, 7.6, 1.4, 0.7));
  picture.fill(dome, Paint::solid(rgb(0xFFD24A)));
}

}  // namespace

std::vector<ArtPicture> pictures() { return {{"icon", 16, 16, icon}}; }

}  // namespace art::today
