#include "tools/art/PhoneArt.h"

#include <cmath>

namespace art::phone {
namespace {

constexpr double kRadius = 4;

double w(const Picture& picture) { return static_cast<double>(picture.width()) / picture.scale(); }
double h(const Picture& picture) { return static_cast<double>(picture.height()) / picture.scale(); }

}  // namespace

void button(Picture& picture, ButtonState state) {
  double width = w(picture);
  double height = h(picture);
  Shape outer = rounded_rect(0.5, 0.5, width - 1, height - 1, kRadius);
  switch (state) {
    case ButtonState::normal:
    case ButtonState::focused:
      picture.fill(outer, Paint::vertical(rgb(0xFFFFFF), rgb(0xE1E5EB), 0, height));
      picture.stroke(outer, 1, Paint::solid(state == ButtonState::focused ? kAccent : kBorder));
      if (state == ButtonState::focused)
        picture.stroke(rounded_rect(1.5, 1.5, width - 3, height - 3, kRadius - 1), 1, Paint::solid(rgb(0x2F6FD6, 110)));
      break;
    case ButtonState::pressed:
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
  double side = h(picture);
  double box = side - 4;
  double x = 2;
  double y = 2;
  Shape square = rounded_rect(x + 0.5, y + 0.5, box - 1, box - 1, 2.5);
  if (checked) {
    picture.fill(square, Paint::vertical(rgb(0x3C7BE0), rgb(0x2258B8), y, y + box));
    picture.stroke(square, 1, Paint::solid(kAccentDark));
    picture.fill(polyline({{x + box * 0.24, y + box * 0.52}, {x + box * 0.43, y + box * 0.72}, {x + box * 0.77, y + box * 0.30}},
                          std::max(1.6, box * 0.14)),
                 Paint::solid(kWhite));
  } else {
    picture.fill(square, Paint::solid(kWhite));
    picture.stroke(square, 1, Paint::solid(focused ? kAccent : rgb(0x7D8794)));
  }
  if (focused) picture.stroke(rounded_rect(x - 1, y - 1, box + 2, box + 2, 3.5), 1, Paint::solid(rgb(0x2F6FD6, 140)));
}

void title_strip(Picture& picture) {
  double height = h(picture);
  picture.fill_all(Paint::vertical(rgb(0x4785E6), rgb(0x1F56B5), 0, height));
  // A light line at the top and a dark one at the bottom give the strip its edge.
  picture.fill(rounded_rect(-1, 0, w(picture) + 2, 1, 0), Paint::solid(rgb(0xFFFFFF, 70)));
  picture.fill(rounded_rect(-1, height - 1, w(picture) + 2, 1, 0), Paint::solid(rgb(0x153F88)));
}

void panel(Picture& picture, Rgba fill, Rgba border, double radius) {
  if (radius <= 0) picture.fill_all(Paint::solid(fill));
  Shape outer = rounded_rect(0.5, 0.5, w(picture) - 1, h(picture) - 1, radius);
  picture.fill(outer, Paint::solid(fill));
  picture.stroke(outer, 1, Paint::solid(border));
}

void focus_ring(Picture& picture) {
  picture.stroke(rounded_rect(1, 1, w(picture) - 2, h(picture) - 2, kRadius), 2, Paint::solid(kAccent));
}

void bell(Picture& picture) {
  double width = w(picture);
  double height = h(picture);
  double cx = width / 2;
  Paint gold = Paint::vertical(rgb(0xF8CF55), rgb(0xD9951C), height * 0.1, height * 0.85);
  Rgba edge = rgb(0x9A6410);
  // Dome, flared body and rim, then the clapper and the knob on top.
  Shape dome = circle(cx, height * 0.38, width * 0.26);
  Shape body = convex_polygon({{cx - width * 0.26, height * 0.38},
                               {cx + width * 0.26, height * 0.38},
                               {cx + width * 0.38, height * 0.74},
                               {cx - width * 0.38, height * 0.74}});
  Shape rim = rounded_rect(cx - width * 0.43, height * 0.70, width * 0.86, height * 0.10, height * 0.05);
  Shape clapper = circle(cx, height * 0.86, width * 0.09);
  Shape knob = circle(cx, height * 0.12, width * 0.07);
  for (const Shape* shape : {&knob, &clapper}) {
    picture.fill(*shape, gold);
    picture.stroke(*shape, 1, Paint::solid(edge));
  }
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
  picture.fill([&](double x, double y) { return std::min(box(x, y), cone(x, y)); }, Paint::solid(ink));
  for (int wave = 0; wave < waves; ++wave) {
    double radius = width * (0.16 + 0.14 * wave);
    std::vector<std::pair<double, double>> arc;
    for (int step = -4; step <= 4; ++step) {
      double angle = step * 0.16;
      arc.emplace_back(width * 0.46 + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    picture.fill(polyline(std::move(arc), std::max(1.2, width * 0.06)), Paint::solid(ink));
  }
}

}  // namespace art::phone
