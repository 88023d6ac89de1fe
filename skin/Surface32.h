// 32-bit off-screen surfaces for drawing pictures that come with an alpha picture: the
// platform's GDI has no per-pixel alpha copy, so the destination is captured into one
// surface, the picture rendered with its alpha into another, the two blended here and the
// result copied back. Pixels are 32-bit words B, G, R, A from the lowest byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Point.h"
#include "skin/Canvas.h"

namespace skinner {

class Picture;
class BlendPlanes;

class Surface32 final {
 public:
  Surface32() = default;
  ~Surface32() { release(); }
  Surface32(Surface32&& other) noexcept;
  Surface32& operator=(Surface32&& other) noexcept;
  Surface32(const Surface32&) = delete;
  Surface32& operator=(const Surface32&) = delete;

  // The canvas area at the position, every alpha byte set to 0xFF.
  static Surface32 capture(const Canvas& canvas, const liba::Point& position, const liba::Point& size);
  // The picture drawn nine-part into (0, 0, size) with its alpha in the top byte (0xFF
  // everywhere it drew when it has no alpha picture). With power_of_two the surface takes
  // the next powers of two at or above the size; the area outside the size stays zero.
  static Surface32 from_picture(const Picture& picture, const liba::Point& size, bool power_of_two);

  // The whole surface onto the canvas (SRCCOPY).
  void blit(const Canvas& canvas, const liba::Point& position) const;
  // For every pixel and colour channel of the common area: dst + (src - dst) x a / 256,
  // a being the source's alpha byte; two channels at a time. This surface's (0, 0) meets the
  // source at `source_origin`.
  void blend(const Surface32& source, const liba::Point& source_origin = {0, 0});
  // This surface blended onto the canvas's own pixels within `area` (which lies inside them
  // and inside the part of the picture rectangle at `position` that may change): what
  // capturing the area, blending this surface in and copying the result back give, in one pass.
  // `planes`, made from this surface, serve a 16-bit canvas in its place.
  void blend_onto(const CanvasPixels& pixels, const RECT& area, const liba::Point& position,
                  const BlendPlanes& planes) const;
  void release();

  bool valid() const { return bitmap_ != nullptr; }
  int width() const { return rows_.width; }
  int height() const { return rows_.height; }
  HBITMAP bitmap() const { return bitmap_; }
  std::uint32_t* row(int y) const { return rows_.rows[static_cast<std::size_t>(y)]; }

 private:
  struct RowTable {
    std::uint8_t* base = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // negative for bottom-up pixels
    std::vector<std::uint32_t*> rows;

    void attach(std::uint8_t* pixels, int new_width, int new_height, std::ptrdiff_t new_stride);
  };

  bool create(int width, int height);

  HBITMAP bitmap_ = nullptr;
  RowTable rows_;
};

// A surface that no longer changes, split for blending onto 16-bit pixels: for each pixel its
// colour channels times its alpha and 256 less its alpha, each in a plane of 16-bit values, so
// that a blend reads them straight into vector lanes.
class BlendPlanes final {
 public:
  explicit BlendPlanes(const Surface32& surface);

  // (red x a, green x a, blue x a, 256 - a) of row y from column x on.
  const std::uint16_t* plane(int index, int x, int y) const {
    return planes_[static_cast<std::size_t>(index)].data() + static_cast<std::size_t>(y) * width_ + x;
  }

 private:
  std::size_t width_ = 0;
  std::vector<std::uint16_t> planes_[4];
};

}  // namespace skinner
