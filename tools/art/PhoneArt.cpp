/*
 * Draws the phone skin's controls and icons onto a Picture using shapes given as functions of a
 * point, where a smaller value lies further inside: unite takes the smaller of two shapes' values,
 * intersect the larger, and above builds a half-plane the same way. Every public function measures
 * the picture in units (its pixel size divided by its scale) and lays out its geometry from those
 * units; the file icons are the exception and use fixed coordinates. Each function paints in
 * order, so later fills and strokes cover earlier ones. Some functions build on others here, such
 * as tab_scroll_button on tab_strip and file_icon on paper and folder.
 */
#include "tools/art/PhoneArt.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace art::phone {
namespace {

// Corner radius of the button and the focus ring; the button's inner focus ring uses one unit less
// so it stays parallel to the outer corners.
constexpr double kRadius = 4;

// Size in picture units: a picture 48 pixels wide at scale 2 is 24 units wide.
double w(const Picture& picture) { return static_cast<double>(picture.width()) / picture.scale(); }
double h(const Picture& picture) { return static_cast<double>(picture.height()) / picture.scale(); }

// Union: the smaller of the two values wins, so a point is inside when either shape holds it.
Shape unite(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// Intersection: the larger value wins, so a point counts only where both shapes hold it; tab_cell
// and the image icon clip with it.
Shape intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

// Everything above the line y = limit.
Shape above(double limit) {
  // Negative above the line and positive below it, as y grows downward; x plays no part.
  return [limit](double, double y) { return y - limit; };
}

// A one-unit line across the whole picture with its top at y.
void line_across(Picture& picture, double y, Rgba colour) {
  // Runs from one unit left of the picture to one unit past its right edge, so the line's ends lie
  // outside and it reaches both sides whole.
  picture.fill(rounded_rect(-1, y, w(picture) + 2, 1, 0), Paint::solid(colour));
}

// The corners of a triangle of the given width and depth pointing in the direction.
std::vector<std::pair<double, double>> triangle(Direction direction, double x, double y, double width, double depth) {
  // Width spans across the pointing direction and depth along it, both halved so (x, y) is the
  // centre. Example: up at (8, 8), width 6, depth 3.3 gives base corners (5, 9.65) and (11, 9.65)
  // and the tip at (8, 6.35).
  double a = width / 2;
  double d = depth / 2;
  switch (direction) {
    case Direction::up:
      return {{x - a, y + d}, {x + a, y + d}, {x, y - d}};
    case Direction::down:
      return {{x - a, y - d}, {x + a, y - d}, {x, y + d}};
    case Direction::left:
      return {{x + d, y - a}, {x + d, y + a}, {x - d, y}};
    case Direction::right:
      return {{x - d, y - a}, {x - d, y + a}, {x + d, y}};
  }
  // Reached only with a value outside the four listed directions; the result then has no corners.
  return {};
}

// Vertical gradients from the picture's top down to `height`, used by scroll_arrow and
// combo_button; the pressed one has the same colours as button's pressed state.
Paint pressed_fill(double height) { return Paint::vertical(rgb(0x3C7BE0), rgb(0x2258B8), 0, height); }
Paint raised_fill(double height) { return Paint::vertical(rgb(0xF7F8FA), rgb(0xE4E8EE), 0, height); }

// A sheet of paper with its top right corner folded, for the file icons.
void paper(Picture& picture) {
  // Fixed coordinates, not scaled by the picture: the sheet spans 3.5 to 12.5 across and 1.5 to
  // 14.5 down, with its top right corner cut at 45 degrees from (9.5, 1.5) to (12.5, 4.5).
  Shape sheet = convex_polygon({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}});
  picture.fill(sheet, Paint::solid(kWhite));
  picture.stroke(sheet, 1, Paint::solid(rgb(0x7D8794)));
  // Drawn after the sheet, so the fold's fill and border lie on top of the cut corner.
  Shape fold = convex_polygon({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}});
  picture.fill(fold, Paint::solid(kSurface));
  picture.stroke(fold, 1, Paint::solid(rgb(0x7D8794)));
}

void folder(Picture& picture) {
  Rgba edge = rgb(0xB07A16);
  // The tab (from 2.5 down) and the body (from 4 down to 13.5) are united, so they fill and stroke
  // as one outline with no seam where they meet.
  Shape back = unite(rounded_rect(1.5, 2.5, 6, 4, 1), rounded_rect(1.5, 4, 13, 9.5, 1));
  picture.fill(back, Paint::solid(rgb(0xE2A628)));
  picture.stroke(back, 1, Paint::solid(edge));
  // The front starts at 6 and ends with the back at 13.5, leaving the tab and the back's upper
  // band visible; its gradient spans exactly those rows.
  Shape front = rounded_rect(1.5, 6, 13, 7.5, 1);
  picture.fill(front, Paint::vertical(rgb(0xFBD766), rgb(0xF0B53C), 6, 13.5));
  picture.stroke(front, 1, Paint::solid(edge));
}

}  // namespace

void button(Picture& picture, ButtonState state) {
  double width = w(picture);
  double height = h(picture);
  // Inset half a unit on every side, so the 1-unit border drawn along it stays within the picture.
  Shape outer = rounded_rect(0.5, 0.5, width - 1, height - 1, kRadius);
  switch (state) {
    case ButtonState::normal:
    // Normal and focused share the fill; focused changes only the border colour and adds a second
    // ring one unit inside.
    case ButtonState::focused:
      picture.fill(outer, Paint::vertical(rgb(0xFFFFFF), rgb(0xE1E5EB), 0, height));
      picture.stroke(outer, 1, Paint::solid(state == ButtonState::focused ? kAccent : kBorder));
      if (state == ButtonState::focused)
        picture.stroke(rounded_rect(1.5, 1.5, width - 3, height - 3, kRadius - 1), 1, Paint::solid(rgb(0x2F6FD6, 110)));
      break;
    case ButtonState::pressed:
      // Pressed swaps the light gradient for a blue one and darkens the border.
      picture.fill(outer, Paint::vertical(rgb(0x3C7BE0), rgb(0x2258B8), 0, height));
      picture.stroke(outer, 1, Paint::solid(kAccentDark));
      break;
    case ButtonState::disabled:
      picture.fill(outer, Paint::solid(rgb(0xF1F2F4)));
      picture.stroke(outer, 1, Paint::solid(rgb(0xC9CED6)));
      break;
  }
}

void check_box(Picture& picture, bool checked, bool focused) {
  // The box is the picture's height less 2 units on each side, placed at (2, 2); a 20-unit-high
  // picture gives a 16-unit box.
  double side = h(picture);
  double box = side - 4;
  double x = 2;
  double y = 2;
  // The half-unit offset and one-unit shrink keep the 1-unit border inside the box.
  Shape square = rounded_rect(x + 0.5, y + 0.5, box - 1, box - 1, 2.5);
  if (checked) {
    picture.fill(square, Paint::vertical(rgb(0x3C7BE0), rgb(0x2258B8), y, y + box));
    picture.stroke(square, 1, Paint::solid(kAccentDark));
    // The tick's points are fractions of the box, so it scales with it: for a 16-unit box they are
    // (5.84, 10.32), (8.88, 13.52) and (14.32, 6.8), stroked 2.24 wide, the larger of 1.6 and 0.14
    // × 16.
    picture.fill(polyline({{x + box * 0.24, y + box * 0.52}, {x + box * 0.43, y + box * 0.72}, {x + box * 0.77, y + box * 0.30}},
                          std::max(1.6, box * 0.14)),
                 Paint::solid(kWhite));
  } else {
    picture.fill(square, Paint::solid(kWhite));
    picture.stroke(square, 1, Paint::solid(focused ? kAccent : rgb(0x7D8794)));
  }
  // Drawn last, one unit outside the box, so the ring surrounds the checked and unchecked squares
  // alike.
  if (focused) picture.stroke(rounded_rect(x - 1, y - 1, box + 2, box + 2, 3.5), 1, Paint::solid(rgb(0x2F6FD6, 140)));
}

void title_strip(Picture& picture) {
  double height = h(picture);
  // fill_all paints the whole picture first; the two edge lines go on top.
  picture.fill_all(Paint::vertical(rgb(0x4785E6), rgb(0x1F56B5), 0, height));
  // A light line at the top and a dark one at the bottom give the strip its edge.
  picture.fill(rounded_rect(-1, 0, w(picture) + 2, 1, 0), Paint::solid(rgb(0xFFFFFF, 70)));
  // The dark line covers the last unit row, from height − 1 to height.
  picture.fill(rounded_rect(-1, height - 1, w(picture) + 2, 1, 0), Paint::solid(rgb(0x153F88)));
}

void panel(Picture& picture, Rgba fill, Rgba border, double radius) {
  // With no rounding the whole picture is painted first, so the corners hold the fill; the box and
  // border are drawn over it either way.
  if (radius <= 0) picture.fill_all(Paint::solid(fill));
  Shape outer = rounded_rect(0.5, 0.5, w(picture) - 1, h(picture) - 1, radius);
  picture.fill(outer, Paint::solid(fill));
  picture.stroke(outer, 1, Paint::solid(border));
}

void focus_ring(Picture& picture) {
  // A 2-unit stroke on an outline inset by 1 unit, with no fill, so the middle stays untouched.
  picture.stroke(rounded_rect(1, 1, w(picture) - 2, h(picture) - 2, kRadius), 2, Paint::solid(kAccent));
}

void bell(Picture& picture) {
  double width = w(picture);
  double height = h(picture);
  double cx = width / 2;
  // One gradient for every gold part, so knob, clapper and bell shade from the same scale.
  Paint gold = Paint::vertical(rgb(0xF8CF55), rgb(0xD9951C), height * 0.1, height * 0.85);
  Rgba edge = rgb(0x9A6410);
  // Dome, flared body and rim, then the clapper and the knob on top.
  Shape dome = circle(cx, height * 0.38, width * 0.26);
  // The body's top corners sit at the dome's centre height and at its left and right ends, so the
  // trapezoid meets the circle at its widest point and flares to 0.38 of the width either side at
  // 74% of the height.
  Shape body = convex_polygon({{cx - width * 0.26, height * 0.38},
                               {cx + width * 0.26, height * 0.38},
                               {cx + width * 0.38, height * 0.74},
                               {cx - width * 0.38, height * 0.74}});
  Shape rim = rounded_rect(cx - width * 0.43, height * 0.70, width * 0.86, height * 0.10, height * 0.05);
  Shape clapper = circle(cx, height * 0.86, width * 0.09);
  Shape knob = circle(cx, height * 0.12, width * 0.07);
  // Knob and clapper go first, so the bell's outline, filled after them, covers where they overlap
  // it.
  for (const Shape* shape : {&knob, &clapper}) {
    picture.fill(*shape, gold);
    picture.stroke(*shape, 1, Paint::solid(edge));
  }
  // The three parts are united by their smallest value, so one stroke runs around the combined
  // silhouette and not around each part.
  Shape outline = [&](double x, double y) { return std::min({dome(x, y), body(x, y), rim(x, y)}); };
  picture.fill(outline, gold);
  picture.stroke(outline, 1, Paint::solid(edge));
  // A highlight on the left of the dome.
  picture.fill(polyline({{cx - width * 0.14, height * 0.30}, {cx - width * 0.19, height * 0.55}}, width * 0.06),
               Paint::solid(rgb(0xFFFFFF, 150)));
}

void speaker(Picture& picture, int waves, bool pressed) {
  double width = w(picture);
  double height = h(picture);
  Rgba ink = pressed ? kWhite : kText;
  double cy = height / 2;
  // The box and the cone meet at a reflex corner, so they are two convex shapes.
  Shape box = rounded_rect(width * 0.14, cy - height * 0.11, width * 0.14, height * 0.22, 1);
  Shape cone = convex_polygon({{width * 0.26, cy - height * 0.11},
                               {width * 0.44, cy - height * 0.28},
                               {width * 0.44, cy + height * 0.28},
                               {width * 0.26, cy + height * 0.11}});
  // The box and the cone are united, so one fill covers both.
  picture.fill([&](double x, double y) { return std::min(box(x, y), cone(x, y)); }, Paint::solid(ink));
  // A count of zero or less draws no waves.
  for (int wave = 0; wave < waves; ++wave) {
    // Each wave is a wider arc around the point at 0.46 of the width, just past the cone's mouth
    // at 0.44; for a 24-unit picture the radii are 3.84 and 7.2.
    double radius = width * (0.16 + 0.14 * wave);
    std::vector<std::pair<double, double>> arc;
    for (int step = -4; step <= 4; ++step) {
      // Nine points from −0.64 to 0.64 radians either side of horizontal.
      double angle = step * 0.16;
      arc.emplace_back(width * 0.46 + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    // The stroke never drops below 1.2 units; at 24 units wide it is 1.44.
    picture.fill(polyline(std::move(arc), std::max(1.2, width * 0.06)), Paint::solid(ink));
  }
}

void text_field(Picture& picture, ButtonState state) {
  double width = w(picture);
  double height = h(picture);
  Shape outer = rounded_rect(0.5, 0.5, width - 1, height - 1, 3);
  switch (state) {
    case ButtonState::normal:
    // Pressed is drawn like normal, so a field has no separate pressed look.
    case ButtonState::pressed:
      picture.fill(outer, Paint::solid(kWhite));
      picture.stroke(outer, 1, Paint::solid(kBorder));
      break;
    case ButtonState::focused:
      picture.fill(outer, Paint::solid(kWhite));
      picture.stroke(outer, 1, Paint::solid(kAccent));
      // Second ring one unit in, with radius 2, one less than the outer 3, so the two stay
      // parallel.
      picture.stroke(rounded_rect(1.5, 1.5, width - 3, height - 3, 2), 1, Paint::solid(rgb(0x2F6FD6, 90)));
      break;
    case ButtonState::disabled:
      picture.fill(outer, Paint::solid(kDisabledFill));
      picture.stroke(outer, 1, Paint::solid(kBorderLight));
      break;
  }
}

void field_focus_ring(Picture& picture) {
  double width = w(picture);
  double height = h(picture);
  // Same two rings as the focused text_field with no fill, so whatever lies under the picture
  // shows through.
  picture.stroke(rounded_rect(0.5, 0.5, width - 1, height - 1, 3), 1, Paint::solid(kAccent));
  picture.stroke(rounded_rect(1.5, 1.5, width - 3, height - 3, 2), 1, Paint::solid(rgb(0x2F6FD6, 90)));
}

void tab_page(Picture& picture) {
  picture.fill_all(Paint::solid(kWhite));
  // The border starts 2 units above the picture, so its top edge and corners fall outside and only
  // the sides and bottom show; for a 20-unit height the bottom edge lies at 19.5.
  picture.stroke(rounded_rect(0.5, -2, w(picture) - 1, h(picture) + 1.5, 0), 1, Paint::solid(kBorderLight));
}

void list_row(Picture& picture, RowState state) {
  // Every state fills the whole picture, then draws the one-unit separator along the last row;
  // only the colours differ.
  double height = h(picture);
  switch (state) {
    case RowState::normal:
      picture.fill_all(Paint::solid(kWhite));
      line_across(picture, height - 1, rgb(0xE3E7ED));
      break;
    case RowState::highlighted:
      picture.fill_all(Paint::solid(kAccentLight));
      line_across(picture, height - 1, rgb(0xD0DCF2));
      break;
    case RowState::selected:
      picture.fill_all(Paint::vertical(rgb(0x3C7BE0), rgb(0x2F6FD6), 0, height));
      line_across(picture, height - 1, rgb(0x2A63C4));
      break;
    case RowState::selected_highlighted:
      picture.fill_all(Paint::vertical(rgb(0x2F6FD6), rgb(0x2258B8), 0, height));
      line_across(picture, height - 1, kAccentDark);
      break;
  }
}

void arrow(Picture& picture, Direction direction, double x, double y, double size, Rgba ink) {
  // Depth is 0.55 of the size, so the 7-unit arrow of combo_button is 3.85 units deep.
  picture.fill(convex_polygon(triangle(direction, x, y, size, size * 0.55)), Paint::solid(ink));
}

void scroll_arrow(Picture& picture, Direction direction, bool pressed) {
  double width = w(picture);
  double height = h(picture);
  Shape box = rounded_rect(0.5, 0.5, width - 1, height - 1, 3);
  picture.fill(box, pressed ? pressed_fill(height) : raised_fill(height));
  picture.stroke(box, 1, Paint::solid(pressed ? kAccentDark : kBorderLight));
  // Half the smaller side across, centred in the box.
  arrow(picture, direction, width / 2, height / 2, std::min(width, height) * 0.5, pressed ? kWhite : kTextMuted);
}

void scroll_track(Picture& picture) {
  Shape groove = rounded_rect(0.5, 0.5, w(picture) - 1, h(picture) - 1, 3);
  picture.fill(groove, Paint::solid(rgb(0xEEF1F5)));
  picture.stroke(groove, 1, Paint::solid(rgb(0xDDE2E8)));
}

void scroll_thumb(Picture& picture, bool vertical, bool pressed) {
  double width = w(picture);
  double height = h(picture);
  // The radius is half the pill's short side, which turns each end into a half circle: a vertical
  // thumb 12 units wide runs from x 2 to 10 with radius 4.
  Shape pill = vertical ? rounded_rect(2, 1, width - 4, height - 2, (width - 4) / 2)
                        : rounded_rect(1, 2, width - 2, height - 4, (height - 4) / 2);
  picture.fill(pill, Paint::solid(pressed ? kAccent : rgb(0xA9B2BE)));
  picture.stroke(pill, 1, Paint::solid(pressed ? kAccentDark : rgb(0x8D97A4)));
}

void tab_cell(Picture& picture, RowState state) {
  double width = w(picture);
  double height = h(picture);
  // Taller than the picture, so that only its top corners are rounded.
  Shape cell = rounded_rect(1.5, 1.5, width - 3, height + 6, 3);
  // Both selected states draw the same way.
  bool selected = state == RowState::selected || state == RowState::selected_highlighted;
  if (selected) {
    picture.fill(cell, Paint::solid(kWhite));
    picture.stroke(cell, 1, Paint::solid(kBorderLight));
    // The cell clipped to its top 4 units, so the accent band follows the rounded top corners.
    picture.fill(intersect(cell, above(4)), Paint::solid(kAccent));
    // Returns before the bottom line is drawn, which leaves the selected cell open at the bottom.
    return;
  }
  picture.fill(cell, state == RowState::highlighted ? Paint::vertical(rgb(0xF9FAFC), rgb(0xE9EDF3), 0, height)
                                                    : Paint::vertical(rgb(0xEEF1F5), rgb(0xDCE1E8), 0, height));
  picture.stroke(cell, 1, Paint::solid(kBorderLight));
  // Unselected cells carry the page's top border along their bottom row.
  line_across(picture, height - 1, kBorderLight);
}

void tab_strip(Picture& picture) {
  picture.fill_all(Paint::solid(kBackground));
  line_across(picture, h(picture) - 1, kBorderLight);
}

void tab_scroll_button(Picture& picture, Direction direction, bool pressed) {
  double width = w(picture);
  double height = h(picture);
  // Starts from the plain strip, so the button matches the band it sits on.
  tab_strip(picture);
  double cx = width / 2;
  // Centred in the rows above the strip's bottom border line.
  double cy = (height - 1) / 2;
  if (pressed) picture.fill(circle(cx, cy, std::min(width, height) / 2 - 1), Paint::solid(kAccentLight));
  // For left the two ends sit 1.75 right of centre and the tip 1.75 left of it; right mirrors
  // this. The chevron is 7 units tall.
  double reach = direction == Direction::left ? 1.75 : -1.75;
  picture.fill(polyline({{cx + reach, cy - 3.5}, {cx - reach, cy}, {cx + reach, cy + 3.5}}, 1.6),
               Paint::solid(pressed ? kAccent : kTextMuted));
}

void combo_button(Picture& picture, ButtonState state) {
  double width = w(picture);
  double height = h(picture);
  // The box's right end: its left side lies outside the picture.
  Shape end = rounded_rect(-6, 0.5, width + 5.5, height - 1, 3);
  bool pressed = state == ButtonState::pressed;
  picture.fill(end, pressed ? pressed_fill(height) : raised_fill(height));
  picture.stroke(end, 1, Paint::solid(pressed ? kAccentDark : state == ButtonState::focused ? kAccent : kBorder));
  // A one-unit separator on the left edge, 3 units short of top and bottom; the pressed look has
  // none.
  if (!pressed) picture.fill(rounded_rect(0, 3, 1, height - 6, 0), Paint::solid(kBorderLight));
  // The arrow's ink follows the border: white when pressed, accent when focused, text colour
  // otherwise.
  arrow(picture, Direction::down, width / 2, height / 2, 7,
        pressed                         ? kWhite
        : state == ButtonState::focused ? kAccent
                                        : kText);
}

void groove(Picture& picture, Rgba top, Rgba bottom, Rgba border) {
  double middle = h(picture) / 2;
  // A band 6 units tall on the picture's middle, its ends rounded by half its height; the gradient
  // spans exactly those 6 units.
  Shape band = rounded_rect(0.5, middle - 3, w(picture) - 1, 6, 3);
  picture.fill(band, Paint::vertical(top, bottom, middle - 3, middle + 3));
  picture.stroke(band, 1, Paint::solid(border));
}

void slider_thumb(Picture& picture, bool enabled) {
  double cx = w(picture) / 2;
  double cy = h(picture) / 2;
  // One unit less than half the smaller side: 7 for a 16-unit square.
  double radius = std::min(cx, cy) - 1;
  // Shadow drawn first, 0.6 lower and 0.4 larger, so only its lower rim shows past the knob.
  picture.fill(circle(cx, cy + 0.6, radius + 0.4), Paint::solid(rgb(0x000000, 40)));
  Shape knob = circle(cx, cy, radius);
  picture.fill(knob,
               enabled ? Paint::vertical(kWhite, kSurface, cy - radius, cy + radius) : Paint::solid(kDisabledFill));
  picture.stroke(knob, 1, Paint::solid(enabled ? kAccent : kBorderLight));
  // Centre dot at 0.35 of the radius, in the border colour.
  picture.fill(circle(cx, cy, radius * 0.35), Paint::solid(enabled ? kAccent : kBorderLight));
}

void file_icon(Picture& picture, FileIcon icon) {
  switch (icon) {
    case FileIcon::up:
      folder(picture);
      // A shaft from y 12 up to 7.5 and a triangular head pointing up, drawn over the folder.
      picture.fill(polyline({{8, 12}, {8, 7.5}}, 1.8), Paint::solid(kAccentDark));
      picture.fill(convex_polygon({{5, 8.5}, {11, 8.5}, {8, 5}}), Paint::solid(kAccentDark));
      break;
    case FileIcon::folder:
      folder(picture);
      break;
    case FileIcon::file:
      paper(picture);
      for (double y : {7.0, 9.0, 11.0}) picture.fill(rounded_rect(5.5, y, 5, 0.8, 0), Paint::solid(kBorderLight));
      break;
    case FileIcon::audio:
      paper(picture);
      picture.fill(circle(6.6, 11.4, 1.7), Paint::solid(kAccent));
      picture.fill(polyline({{8.0, 11.4}, {8.0, 5.6}, {10.6, 6.8}}, 1.2), Paint::solid(kAccent));
      break;
    case FileIcon::image: {
      paper(picture);
      Shape view = rounded_rect(4.5, 6, 7, 6.5, 0.5);
      picture.fill(view, Paint::solid(rgb(0xCFE3FA)));
      // The hill triangle is clipped to the view, so its base corners stop at the window.
      picture.fill(intersect(convex_polygon({{4, 12.5}, {7.5, 8}, {11, 12.5}}), view), Paint::solid(rgb(0x4E9F4A)));
      picture.fill(circle(10, 7.8, 0.9), Paint::solid(rgb(0xF2B632)));
      break;
    }
  }
}

}  // namespace art::phone
