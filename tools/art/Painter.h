// Vector drawing of our skin art: shapes given by signed distance functions, filled or
// stroked with a colour or a vertical gradient, anti-aliased by their distance to the edge,
// and laid over the picture with straight alpha. Coordinates are in design units; the
// painter multiplies them by its scale, so one description draws the 1x and the 2x art.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
};

// "#RRGGBB" or "#RRGGBBAA" as a constant.
constexpr Rgba rgb(std::uint32_t value, std::uint8_t alpha = 255) {
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value), alpha};
}

// A colour, or a vertical gradient from `top` at y0 to `bottom` at y1 (design units).
struct Paint {
  Rgba top;
  Rgba bottom;
  double y0 = 0;
  double y1 = 0;
  static Paint solid(Rgba colour) { return {colour, colour, 0, 0}; }
  static Paint vertical(Rgba top, Rgba bottom, double y0, double y1) { return {top, bottom, y0, y1}; }
};

// The signed distance (negative inside) from a point in design units to a shape's edge.
using Shape = std::function<double(double x, double y)>;
Shape rounded_rect(double x, double y, double width, double height, double radius);
Shape circle(double centre_x, double centre_y, double radius);
// A stroke of the given width along the points (round joins and ends).
Shape polyline(std::vector<std::pair<double, double>> points, double width);
// A convex polygon, corners in either turning direction.
Shape convex_polygon(std::vector<std::pair<double, double>> corners);

class Picture {
 public:
  Picture(int design_width, int design_height, int scale);

  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // RGBA rows from the top
  Rgba at(int x, int y) const;

  void fill(const Shape& shape, const Paint& paint);
  // The band of the given width centred on the shape's edge.
  void stroke(const Shape& shape, double width, const Paint& paint);
  // Everything, over what is there.
  void fill_all(const Paint& paint);

  // False with the reason when the file cannot be written.
  bool write_png(const std::filesystem::path& path, std::string& error) const;

 private:
  void cover(const std::function<double(double, double)>& coverage, const Paint& paint);

  int width_;
  int height_;
  int scale_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace art
