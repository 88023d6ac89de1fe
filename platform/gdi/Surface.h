// The pixel core of the GDI: surfaces in the device's pixel formats, clip regions, and the
// drawing every DC call comes down to (blits with a raster operation, fills, lines,
// anti-aliased coverage). Bitmaps, the screen and window backing surfaces are all
// Surfaces, so a device context can draw onto any of them, and the window system composes the
// screen from them with the same blits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Region.h"
#include "win32/gdi.h"

namespace platform::gdi {

// 0x00RRGGBB.
using Rgb = std::uint32_t;

constexpr Rgb rgb_of(COLORREF colour) { return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF); }
constexpr COLORREF colorref_of(Rgb rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// The colours of a row of `count` 24-bit pixels, bytes B, G, R each. Four bytes are read for
// every pixel but the last, whose fourth byte may lie past the row.
void unpack24_row(const std::uint8_t* from, Rgb* to, int count);

enum class PixelFormat : std::uint8_t {
  Index1,  // colour table, the leftmost pixel in the high bit
  Index4,
  Index8,
  Rgb555,  // 16-bit words 0RRRRRGGGGGBBBBB
  Rgb565,  // 16-bit words RRRRRGGGGGGBBBBB
  Rgb24,   // bytes B, G, R
  Rgb32,   // 32-bit words 0xXXRRGGBB; the top byte is carried along, never interpreted
};

int bits_of(PixelFormat format);
bool is_indexed(PixelFormat format);

// A rectangle of pixels in one format. Row y is row(y) however the rows are stored.
class Surface final {
 public:
  struct Layout {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb565;
    bool bottom_up = false;  // storage holds the bottom row first, as a bottom-up DIB
    int row_alignment = 4;   // bytes; DIB sections 4, device bitmaps 2
  };

  // Null when the size is not positive or too large to hold. Indexed formats take their
  // colour table from `palette` (padded with black to 2^bits entries).
  static std::shared_ptr<Surface> create(const Layout& layout, std::vector<Rgb> palette = {});
  // Whether create() takes the layout: a positive size not too large to hold.
  static bool fits(const Layout& layout);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  int bits() const { return bits_of(format_); }
  bool bottom_up() const { return bottom_up_; }
  std::size_t row_bytes() const { return row_bytes_; }
  // The whole storage from its lowest address, as a DIB section hands it out.
  std::uint8_t* storage() { return storage_.data(); }
  const std::uint8_t* storage() const { return storage_.data(); }
  std::size_t storage_size() const { return storage_.size(); }
  std::uint8_t* row(int y) { return storage_.data() + row_offset(y); }
  const std::uint8_t* row(int y) const { return storage_.data() + row_offset(y); }
  const std::vector<Rgb>& palette() const { return palette_; }
  RECT bounds() const { return {0, 0, width_, height_}; }

  // Raw pixel values: a colour-table index, a 16-bit word, 0x00RRGGBB for 24 bits, the
  // whole word for 32 bits. Coordinates must lie inside.
  std::uint32_t pixel(int x, int y) const;
  void set_pixel(int x, int y, std::uint32_t value);

  // 565 and 555 widen by repeating their high bits, so white stays white.
  Rgb to_rgb(std::uint32_t value) const;
  // Truncates to 16 bits; the nearest colour-table entry for indexed formats; top byte 0
  // for 32 bits.
  std::uint32_t from_rgb(Rgb rgb) const;
  // Row y set from `width()` colours, each stored as from_rgb gives it.
  void set_row_from_rgb(int y, const Rgb* colours);
  // The `width()` colours of row y, each as to_rgb gives it.
  void row_to_rgb(int y, Rgb* colours) const;

 private:
  Surface() = default;
  std::size_t row_offset(int y) const {
    return (bottom_up_ ? static_cast<std::size_t>(height_ - 1 - y) : static_cast<std::size_t>(y)) * row_bytes_;
  }

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Rgb565;
  bool bottom_up_ = false;
  std::size_t row_bytes_ = 0;
  std::vector<std::uint8_t> storage_;
  std::vector<Rgb> palette_;
};

enum class RasterOp { Copy, Paint, And };

// Copies `source_rect` of `source` onto `target_rect` of `target`, stretched
// nearest-neighbour, converted to the target's format and combined by `op`. Only target
// pixels inside `clip` change, and only those whose source pixel lies inside
// `source_limit`. Source and target may be the same surface and overlap. Surfaces of 8
// bits and more are worked a row at a time (same-format rows as bytes); the others go
// pixel by pixel.
void blit(Surface& target, const RECT& target_rect, const Surface& source, const RECT& source_rect, RasterOp op,
          const Region& clip, const RECT& source_limit);
// The same blit pixel by pixel through raw values and 0x00RRGGBB: the general path, which
// the row paths of blit must match pixel for pixel.
void blit_per_pixel(Surface& target, const RECT& target_rect, const Surface& source, const RECT& source_rect,
                    RasterOp op, const Region& clip, const RECT& source_limit);

void fill(Surface& target, const RECT& rect, Rgb colour, const Region& clip);

// A one-pixel line from `from` towards `to`, `to` itself excluded.
void line(Surface& target, POINT from, POINT to, Rgb colour, const Region& clip);

// Blends `colour` onto the target with 8-bit coverage (glyphs): 255 writes the colour,
// 0 leaves the pixel.
void blend_coverage(Surface& target, int x, int y, const std::uint8_t* coverage, int width, int height, int pitch,
                    Rgb colour, const Region& clip);

}  // namespace platform::gdi
