/*
 * Implements the signed-distance shapes and the Picture rasterizer. Each shape maps a point in
 * design units to its distance from the edge, negative inside. fill and stroke turn that distance
 * into per-pixel coverage, and cover samples every pixel centre, evaluates the paint's gradient at
 * that y and blends source-over with straight alpha. write_png passes the RGBA rows to libpng.
 */
#include "tools/art/Painter.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace art {
namespace {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// (b - a) is computed as int, so it may be negative. For example, a=200, b=100 and t=0.25 give
// 175.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

Rgba paint_at(const Paint& paint, double y) {
  // A solid paint has y0 == y1 == 0 and takes this branch. Beyond a gradient's ends, t is clamped,
  // so the end colours hold.
  if (paint.y1 <= paint.y0) return paint.top;
  double t = clamp01((y - paint.y0) / (paint.y1 - paint.y0));
  return {mix(paint.top.r, paint.bottom.r, t), mix(paint.top.g, paint.bottom.g, t), mix(paint.top.b, paint.bottom.b, t),
          mix(paint.top.a, paint.bottom.a, t)};
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax;
  double dy = by - ay;
  double length2 = dx * dx + dy * dy;
  // The point is projected onto the segment and clamped to its ends. A zero-length segment
  // measures to a.
  double t = length2 > 0 ? clamp01(((px - ax) * dx + (py - ay) * dy) / length2) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The PNG writer reports errors by jumping back here; nothing with a destructor lives between.
bool write_rows(png_structp png, png_infop info, FILE* file, int width, int height, png_bytepp rows) {
  // setjmp returns nonzero when libpng jumps back on an error, so that path returns false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Shape rounded_rect(double x, double y, double width, double height, double radius) {
  double half_w = width / 2;
  double half_h = height / 2;
  // The radius cannot exceed half of the shorter side. For example, 24 x 22 with radius 20 gives r
  // = 11.
  double r = std::min({radius, half_w, half_h});
  double cx = x + half_w;
  double cy = y + half_h;
  return [=](double px, double py) {
    double qx = std::abs(px - cx) - (half_w - r);
    double qy = std::abs(py - cy) - (half_h - r);
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    // Outside, this is the distance to the inner rectangle shrunk by r. Inside, it is the larger,
    // negative of qx and qy. Subtracting r rounds the corners.
    return outside + std::min(std::max(qx, qy), 0.0) - r;
  };
}

Shape circle(double centre_x, double centre_y, double radius) {
  return [=](double px, double py) { return std::hypot(px - centre_x, py - centre_y) - radius; };
}

Shape polyline(std::vector<std::pair<double, double>> points, double width) {
  return [points = std::move(points), half = width / 2](double px, double py) {
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      best = std::min(best, segment_distance(px, py, points[i].first, points[i].second, points[i + 1].first,
                                             points[i + 1].second));
    // A single point has no segment, so it becomes a dot of the stroke's width. With no points,
    // best stays at 1e9 and nothing is drawn.
    if (points.size() == 1) best = std::hypot(px - points[0].first, py - points[0].second);
    return best - half;
  };
}

Shape convex_polygon(std::vector<std::pair<double, double>> corners) {
  // Winding decides which side of each edge is inside.
  double area = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto& a = corners[i];
    const auto& b = corners[(i + 1) % corners.size()];
    // The shoelace sum, twice the signed area. Its sign tells which way the corners turn.
    area += a.first * b.second - b.first * a.second;
  }
  double sign = area >= 0 ? 1.0 : -1.0;
  return [corners = std::move(corners), sign](double px, double py) {
    double distance = -1e9;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % corners.size()];
      double ex = b.first - a.first;
      double ey = b.second - a.second;
      double length = std::hypot(ex, ey);
      if (length == 0) continue;
      // Positive on the outer side of the edge.
      double d = sign * ((px - a.first) * ey - (py - a.second) * ex) / length;
      // The largest edge distance is the exact depth inside a convex polygon, and only approximate
      // outside near corners.
      distance = std::max(distance, d);
    }
    return distance;
  };
}

Picture::Picture(int design_width, int design_height, int scale)
    : width_(design_width * scale),
      height_(design_height * scale),
      scale_(scale),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

Rgba Picture::at(int x, int y) const {
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Picture::cover(const std::function<double(double, double)>& coverage, const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Pixel centres, in design units.
      double dx = (x + 0.5) / scale_;
      double dy = (y + 0.5) / scale_;
      double amount = coverage(dx, dy);
      if (amount <= 0) continue;
      Rgba source = paint_at(paint, dy);
      // The paint's alpha is scaled by coverage, so a half-covered edge pixel lays half the
      // colour.
      double sa = source.a / 255.0 * amount;
      std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
      double da = p[3] / 255.0;
      // Straight-alpha source-over. For example, on an empty pixel (da = 0) with sa = 0.5, out_a
      // is 0.5 and the colour equals the source.
      double out_a = sa + da * (1 - sa);
      if (out_a <= 0) continue;
      auto blend = [&](std::uint8_t s, std::uint8_t d) {
        return static_cast<std::uint8_t>(std::lround((s * sa + d * da * (1 - sa)) / out_a));
      };
      p[0] = blend(source.r, p[0]);
      p[1] = blend(source.g, p[1]);
      p[2] = blend(source.b, p[2]);
      p[3] = static_cast<std::uint8_t>(std::lround(out_a * 255));
    }
  }
}

void Picture::fill(const Shape& shape, const Paint& paint) {
  // The distance in device pixels gives a one-pixel ramp across the edge.
  cover([&](double x, double y) { return clamp01(0.5 - shape(x, y) * scale_); }, paint);
}

void Picture::stroke(const Shape& shape, double width, const Paint& paint) {
  double half = width / 2;
  // The band covers points whose absolute distance is within half the width, anti-aliased on both
  // of its sides.
  cover([&](double x, double y) { return clamp01(0.5 - (std::abs(shape(x, y)) - half) * scale_); }, paint);
}

void Picture::fill_all(const Paint& paint) {
  cover([](double, double) { return 1.0; }, paint);
}

bool Picture::write_png(const std::filesystem::path& path, std::string& error) const {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(pixels_.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = png && info && write_rows(png, info, file, width_, height_, rows.data());
  // The libpng structs are destroyed whether or not writing succeeded.
  png_destroy_write_struct(&png, &info);
  // fclose is checked too, so a failure to flush the file also reports an error.
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace art
