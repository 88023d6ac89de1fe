#include "tools/art/ClockArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace art::summer {
namespace {

constexpr Rgba kSkyTop = rgb(0x3D8BD0);
constexpr Rgba kSkyLow = rgb(0xA8DDF5);
constexpr Rgba kHillBack = rgb(0x86C96A);
constexpr Rgba kHillFront = rgb(0x5AAE4F);
constexpr Rgba kCreamTop = rgb(0xFFFBF0);
constexpr Rgba kCreamLow = rgb(0xFFEFD2);
constexpr Rgba kPanelEdge = rgb(0xEBCB94);
constexpr Rgba kSun = rgb(0xFFC53D);
constexpr Rgba kSunRay = rgb(0xF7A928);
constexpr Rgba kSunsetTop = rgb(0xE9623A);
constexpr Rgba kSunsetLow = rgb(0xFBB55A);
constexpr Rgba kDuskTop = rgb(0x2B3A7A);
constexpr Rgba kDuskLow = rgb(0x5A7BD8);
constexpr Rgba kNavy = rgb(0x1F4E79);
constexpr Rgba kWhite = rgb(0xFFFFFF);

constexpr double kPanelRadius = 10;

const FaceLayout kSmall{176, 220, {4, 4, 168, 188}, 72, 76, {8, 78, 160, 108}, 22, 28};
const FaceLayout kQvga{240, 320, {8, 8, 224, 270}, 96, 102, {16, 122, 208, 146}, 34, 40};

double w(const Picture& picture) { return static_cast<double>(picture.width()) / picture.scale(); }
double h(const Picture& picture) { return static_cast<double>(picture.height()) / picture.scale(); }

Shape intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

// A sky that darkens to the top, and two hills along the bottom.
void meadow(Picture& picture) {
  const double width = w(picture);
  const double height = h(picture);
  picture.fill_all(Paint::vertical(kSkyTop, kSkyLow, 0, height * 0.85));
  picture.fill(circle(width * 0.22, height * 1.28, height * 0.40), Paint::solid(kHillBack));
  picture.fill(circle(width * 0.86, height * 1.34, height * 0.43), Paint::solid(kHillFront));
}

// A quarter sun in the panel's top left corner; its rays stay above the time's glyphs.
void corner_sun(Picture& picture, double radius, const Shape& clip) {
  picture.fill(intersect(circle(0, 0, radius), clip), Paint::solid(kSun));
  for (double degrees : {15.0, 45.0, 75.0}) {
    const double angle = degrees * std::numbers::pi / 180;
    const double inner = radius * 1.25;
    const double outer = radius * 1.6;
    picture.fill(polyline({{inner * std::cos(angle), inner * std::sin(angle)},
                           {outer * std::cos(angle), outer * std::sin(angle)}},
                          std::max(1.5, radius * 0.14)),
                 Paint::solid(kSunRay));
  }
}

// The cream time panel at the top and the calendar card below it; the gap between them
// and the rounded corners are the colour key, so the sky shows through.
void decoration(Picture& picture, const FaceLayout& layout) {
  const double width = w(picture);
  const double height = h(picture);
  const Shape time_panel = rounded_rect(0.5, 0.5, width - 1, layout.time_panel_height - 1, kPanelRadius);
  picture.fill(time_panel, Paint::vertical(kCreamTop, kCreamLow, 0, layout.time_panel_height));
  corner_sun(picture, layout.time_panel_height * 0.17, time_panel);
  picture.stroke(time_panel, 1, Paint::solid(kPanelEdge));

  const Shape card =
      rounded_rect(0.5, layout.calendar_top + 0.5, width - 1, height - layout.calendar_top - 1, kPanelRadius);
  picture.fill(card, Paint::vertical(kWhite, rgb(0xFFF8EC), layout.calendar_top, height));
  picture.stroke(card, 1, Paint::solid(kPanelEdge));
}

// The line between the time and the date, with a small sun in its middle. Drawn opaque
// on the key colour, since it lies over the panel's gradient.
void divider(Picture& picture) {
  const double width = w(picture);
  const double height = h(picture);
  picture.fill(rounded_rect(4, height / 2 - 0.5, width - 8, 1, 0), Paint::solid(rgb(0xE6B872)));
  picture.fill(circle(width / 2, height / 2, height / 2 - 0.5), Paint::solid(kSunRay));
}

// Flat in the middle, which the skin stretches to every button's height: a gradient there
// would break into bands. The shade along the bottom stays inside the fixed border.
void soft_key(Picture& picture, bool pressed) {
  const double width = w(picture);
  const double height = h(picture);
  const Shape outer = rounded_rect(0.5, 0.5, width - 1, height - 1, 7);
  const Rgba fill = pressed ? rgb(0xF0913A) : rgb(0xFFF8EA);
  const Rgba shade = pressed ? rgb(0xD9772A) : rgb(0xF6E2BF);
  picture.fill(outer, Paint::solid(fill));
  picture.fill(intersect(outer, [height](double, double y) { return height - 4 - y; }), Paint::solid(shade));
  picture.stroke(outer, 1, Paint::solid(pressed ? rgb(0xC0631A) : rgb(0xD9A65B)));
}

void key_badge(Picture& picture) {
  picture.fill(circle(w(picture) / 2, h(picture) / 2, w(picture) / 2 - 0.5), Paint::solid(kNavy));
}

// The memo's card: opaque everywhere but the corners, so that the memo's anti-aliased
// text never meets the colour key.
void message_card(Picture& picture, const Box& box) {
  const Shape card = rounded_rect(box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1, 8);
  picture.fill(card, Paint::solid(rgb(0xFFFDF8)));
  picture.stroke(card, 1, Paint::solid(rgb(0xF2C48D)));
}

// A bell centred on (cx, cy), `size` tall, with short strokes of sound on both sides.
void ringing_bell(Picture& picture, double cx, double cy, double size) {
  const Paint ink = Paint::solid(kWhite);
  const double top = cy - size / 2;
  const Shape dome = circle(cx, top + size * 0.38, size * 0.24);
  const Shape body = convex_polygon({{cx - size * 0.24, top + size * 0.38},
                                     {cx + size * 0.24, top + size * 0.38},
                                     {cx + size * 0.34, top + size * 0.74},
                                     {cx - size * 0.34, top + size * 0.74}});
  const Shape rim = rounded_rect(cx - size * 0.40, top + size * 0.70, size * 0.80, size * 0.09, size * 0.045);
  picture.fill([&](double x, double y) { return std::min({dome(x, y), body(x, y), rim(x, y)}); }, ink);
  picture.fill(circle(cx, top + size * 0.86, size * 0.08), ink);
  picture.fill(circle(cx, top + size * 0.12, size * 0.06), ink);
  for (double side : {-1.0, 1.0}) {
    for (double reach : {0.50, 0.62}) {
      const double x = cx + side * size * reach;
      picture.fill(
          polyline({{x, top + size * 0.30}, {x + side * size * 0.06, top + size * 0.46}, {x, top + size * 0.62}},
                   std::max(1.5, size * 0.05)),
          Paint::solid(rgb(0xFFFFFF, 200)));
    }
  }
}

// A crescent moon and a few stars around it.
void moon(Picture& picture, double cx, double cy, double size) {
  const double radius = size * 0.42;
  picture.fill(subtract(circle(cx, cy, radius), circle(cx + radius * 0.55, cy - radius * 0.30, radius * 0.85)),
               Paint::solid(rgb(0xFFE9A8)));
  const std::pair<double, double> stars[] = {{0.55, -0.35}, {0.85, 0.20}, {-0.85, -0.10}, {-0.65, 0.45}};
  for (const auto& [dx, dy] : stars)
    picture.fill(circle(cx + dx * size, cy + dy * size, std::max(1.0, size * 0.035)), Paint::solid(kWhite));
}

void popup(Picture& picture, const FaceLayout& layout) {
  picture.fill_all(Paint::vertical(kSunsetTop, kSunsetLow, 0, h(picture)));
  // A low sun behind the memo's card.
  picture.fill(circle(w(picture) / 2, h(picture) * 0.62, w(picture) * 0.42), Paint::solid(rgb(0xFFD27A, 110)));
  ringing_bell(picture, w(picture) / 2, layout.icon_centre_y, layout.icon_size);
  message_card(picture, layout.popup_message);
}

void snooze(Picture& picture, const FaceLayout& layout) {
  picture.fill_all(Paint::vertical(kDuskTop, kDuskLow, 0, h(picture)));
  moon(picture, w(picture) / 2, layout.icon_centre_y, layout.icon_size);
}

// A digit of segments in a box of 6 x 11 units at (x, y).
void segment_digit(Picture& picture, int digit, double x, double y, const Paint& ink) {
  // Segments a (top) to g (middle), clockwise from the top, as bits of each digit.
  static constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const std::pair<std::pair<double, double>, std::pair<double, double>> strokes[7] = {
      {{0, 0}, {6, 0}},    {{6, 0}, {6, 5.5}}, {{6, 5.5}, {6, 11}}, {{0, 11}, {6, 11}},
      {{0, 5.5}, {0, 11}}, {{0, 0}, {0, 5.5}}, {{0, 5.5}, {6, 5.5}}};
  for (int segment = 0; segment < 7; ++segment) {
    if (!(kSegments[digit] >> segment & 1)) continue;
    const auto& [from, to] = strokes[segment];
    picture.fill(polyline({{x + from.first, y + from.second}, {x + to.first, y + to.second}}, 1.8), ink);
  }
}

// The face in miniature: the panel with a time and a date line, the calendar as a grid of
// dots with today in orange, and the two soft keys.
void preview(Picture& picture) {
  meadow(picture);
  const Shape panel = rounded_rect(6.5, 6.5, 67, 29, 5);
  picture.fill(panel, Paint::vertical(kCreamTop, kCreamLow, 6, 36));
  picture.stroke(panel, 1, Paint::solid(kPanelEdge));
  const Paint ink = Paint::solid(rgb(0x1F2D3D));
  segment_digit(picture, 7, 22, 12, ink);
  picture.fill(circle(33, 15, 1.1), ink);
  picture.fill(circle(33, 20, 1.1), ink);
  segment_digit(picture, 4, 37, 12, ink);
  segment_digit(picture, 5, 47, 12, ink);
  picture.fill(rounded_rect(24, 27, 32, 3, 1.5), Paint::solid(rgb(0x9A6A2E)));
  const Shape card = rounded_rect(6.5, 39.5, 67, 44, 5);
  picture.fill(card, Paint::solid(kWhite));
  picture.stroke(card, 1, Paint::solid(kPanelEdge));
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 7; ++column) {
      const bool today = row == 2 && column == 3;
      const Rgba ink = today ? rgb(0xE8772E) : column >= 5 ? rgb(0xD2452F) : rgb(0x55606E);
      picture.fill(circle(14 + column * 8.7, 47 + row * 8, today ? 2.2 : 1.5), Paint::solid(ink));
    }
  for (double x : {6.5, 42.5}) {
    const Shape key = rounded_rect(x, 88.5, 31, 8, 3);
    picture.fill(key, Paint::solid(kWhite));
    picture.stroke(key, 1, Paint::solid(rgb(0xD9A65B)));
  }
}

void add_layout(std::vector<ArtPicture>& pictures, const std::string& suffix, const FaceLayout& layout) {
  pictures.push_back({"face_" + suffix, layout.width, layout.height, [](Picture& p) { meadow(p); }});
  pictures.push_back({"decore_" + suffix, static_cast<int>(layout.decoration.width),
                      static_cast<int>(layout.decoration.height), [&layout](Picture& p) { decoration(p, layout); }});
  pictures.push_back({"popup_" + suffix, layout.width, layout.height, [&layout](Picture& p) { popup(p, layout); }});
  pictures.push_back({"snooze_" + suffix, layout.width, layout.height, [&layout](Picture& p) { snooze(p, layout); }});
}

}  // namespace

const FaceLayout& small_layout() { return kSmall; }
const FaceLayout& qvga_layout() { return kQvga; }

std::vector<ArtPicture> pictures() {
  std::vector<ArtPicture> pictures;
  add_layout(pictures, "small", kSmall);
  add_layout(pictures, "qvga", kQvga);
  pictures.push_back({"divider", 80, 7, [](Picture& p) { divider(p); }});
  pictures.push_back({"softkey", 24, 24, [](Picture& p) { soft_key(p, false); }});
  pictures.push_back({"softkey_pressed", 24, 24, [](Picture& p) { soft_key(p, true); }});
  pictures.push_back({"badge", 14, 14, [](Picture& p) { key_badge(p); }});
  // The small screen's soft keys leave their labels two pixels more.
  pictures.push_back({"badge_small", 12, 12, [](Picture& p) { key_badge(p); }});
  pictures.push_back({"message", 24, 24, [](Picture& p) { message_card(p, {0, 0, 24, 24}); }});
  pictures.push_back({"preview", 80, 100, [](Picture& p) { preview(p); }});
  return pictures;
}

}  // namespace art::summer
