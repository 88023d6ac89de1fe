// The clock program's drawing kernel: RGB565 render surfaces with a clip rectangle, the
// row routines that carry its colour-key and additive blending rules, clipped and
// stretched copies, rectangle fill, the built-in 8x16 text font and the disabled look.
//
// Pixels are RGB565. In every blending copy two source values are special: 0xF81F (the
// colour key) leaves the target alone, and a pixel with bit 0x20 (the lowest green bit)
// set is opaque and replaces the target. Every other source pixel is added to a share of
// the target in 16 bits, wrapping across channels. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "display/Surface.h"
#include "win32/gdi.h"

namespace skinner {

struct SpanRoutines;

class RenderSurface {
 public:
  class ClipView;

  // An empty surface: no pixels, clip (0, 0, 0, 0).
  RenderSurface();
  // A surface over pixels it does not own (the display's back buffer), honouring their
  // pitch. It stays out of the size registry until it is given pixels of its own.
  explicit RenderSurface(display::Surface* borrowed);
  ~RenderSurface();
  RenderSurface(const RenderSurface&) = delete;
  RenderSurface& operator=(const RenderSurface&) = delete;

  // Gives the surface fresh pixels of that size and resets the clip to the whole surface;
  // false when it already has that size. A size with no area means no pixels. Resizing
  // while a clip view is open is fatal.
  bool recreate(int width, int height);
  // Width and height of the pixels, (0, 0) without any.
  SIZE size() const;
  display::Surface* buffer() const { return buffer_; }
  const RECT& clip() const { return clip_; }
  int clip_count() const { return clip_count_; }

  // The whole surface copied to `target` at `position`, or stretched into (position, size).
  void draw_to(RenderSurface& target, POINT position, const SpanRoutines& routines) const;
  void stretch_to(RenderSurface& target, POINT position, SIZE size, const SpanRoutines& routines) const;

  // Accounting of every render surface with pixels of its own: (width, height) in
  // descending order of area, equal areas in arrival order, and their pixel total.
  static const std::vector<std::pair<int, int>>& registry();
  static std::int64_t total_pixels();

 private:
  void unregister();

  RECT clip_{0, 0, 0, 0};
  int clip_count_ = 0;
  display::Surface* buffer_ = nullptr;
  std::unique_ptr<display::Surface> owned_;
  bool registered_ = false;
  std::pair<int, int> registered_size_{0, 0};
};

// Narrows a surface's clip rectangle to its intersection with (position, size) for the
// life of the view; an empty intersection collapses to its left-top corner.
class RenderSurface::ClipView final {
 public:
  ClipView(RenderSurface& surface, POINT position, SIZE size);
  ~ClipView();
  ClipView(const ClipView&) = delete;
  ClipView& operator=(const ClipView&) = delete;

  // Puts the saved rectangle back; the destructor does it when this was not called.
  void close();

 private:
  RenderSurface* surface_;
  RECT saved_;
};

// A pair of row routines and the blend flags they use. Copy rows source pixel i to target
// pixel i; stepped rows give target pixel k the source pixel (start + k * step) >> 10.
struct SpanRoutines {
  using Row = void (*)(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::uint32_t flags);
  using SteppedRow = void (*)(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source,
                              std::int32_t start, std::int32_t step, std::uint32_t flags);

  // Target = source.
  static const SpanRoutines& copy();
  // Blended with the flags: 0x100 adds the whole target, 0x80 half of it, 0x40 a quarter.
  static SpanRoutines blend(std::uint32_t flags);
  // Target = source, marked opaque (bit 0x20) where it differs from the old target pixel.
  static const SpanRoutines& mark_changed();

  // `last` is one past the final target pixel.
  void copy_row(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source) const {
    row(first, last, source, flags);
  }
  void copy_row_stepped(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::int32_t start,
                        std::int32_t step) const {
    stepped_row(first, last, source, start, step, flags);
  }

  Row row;
  SteppedRow stepped_row;
  std::uint32_t flags;
};

inline constexpr std::uint16_t kColourKey = 0xF81F;
inline constexpr std::uint16_t kOpaqueBit = 0x20;
inline constexpr std::uint32_t kBlendWhole = 0x100;
inline constexpr std::uint32_t kBlendHalf = 0x80;
inline constexpr std::uint32_t kBlendQuarter = 0x40;

// One pixel of the blend rule.
constexpr std::uint16_t blend_pixel(std::uint16_t target, std::uint16_t source, std::uint32_t flags) {
  if (source == kColourKey) return target;
  if (source & kOpaqueBit) return source;
  std::uint16_t added = (flags & kBlendWhole) ? target : 0;
  if (flags & kBlendHalf) added = static_cast<std::uint16_t>(added + ((target >> 1) & 0x7BEF));
  if (flags & kBlendQuarter) added = static_cast<std::uint16_t>(added + ((target >> 2) & 0x39E7));
  return static_cast<std::uint16_t>(source + added);
}

// How blending a surface goes, row by row: runs of the colour key leave the target as it is,
// runs of opaque pixels (bit 0x20) are copied as they are, and only the rest is blended. Runs
// shorter than a few pixels are blended with their neighbours. Taken once the pixels are drawn;
// pixels drawn later need a new plan.
class BlendPlan {
 public:
  enum class Kind : std::uint8_t { keep, copy, blend };
  struct Run {
    int begin;
    int end;  // one past the last
    Kind kind;
  };

  BlendPlan() = default;
  explicit BlendPlan(const RenderSurface& surface);

  int rows() const { return static_cast<int>(row_starts_.empty() ? 0 : row_starts_.size() - 1); }
  // The runs of row y, left to right, covering the whole row.
  std::span<const Run> row(int y) const {
    return std::span<const Run>(runs_).subspan(
        row_starts_[static_cast<std::size_t>(y)],
        row_starts_[static_cast<std::size_t>(y) + 1] - row_starts_[static_cast<std::size_t>(y)]);
  }

 private:
  std::vector<Run> runs_;
  std::vector<std::size_t> row_starts_;
};

// The whole source drawn at `position` of the target as SpanRoutines::blend(flags) draws it,
// following the plan. A plan that does not belong to the source's size is not used.
void blend_to(RenderSurface& target, POINT position, const RenderSurface& source, const BlendPlan& plan,
              std::uint32_t flags);

// Copies the source rectangle to (x, y) in the target, cut to `clip` (the target's clip
// rectangle). Nothing happens for a size below 1, a negative source start or a source
// rectangle outside the source pixels.
void blit(RenderSurface& target, int x, int y, int width, int height, const RenderSurface& source, int source_x,
          int source_y, const RECT& clip, const SpanRoutines& routines);
// Stretches the source rectangle into the target rectangle with 22.10 fixed-point steps;
// refuses the same cases as blit and an empty source size.
void stretch_blit(RenderSurface& target, int x, int y, int width, int height, const RenderSurface& source, int source_x,
                  int source_y, int source_width, int source_height, const RECT& clip, const SpanRoutines& routines);

// Fills (position, size), cut to the clip, with a colour holding red in the low byte, then
// green, then blue.
void fill_rect(RenderSurface& surface, POINT position, SIZE size, std::uint32_t colour);

constexpr std::uint16_t rgb_to_565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// Every pixel but the colour key keeps only its red channel and its opaque bit.
void make_disabled(display::Surface& pixels);

// The built-in 8x16 font: a glyph is drawn only when it fits whole inside the surface
// (false otherwise); set bits take the 565 colour, the others are left alone.
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
bool draw_glyph(RenderSurface& surface, int x, int y, unsigned char code, std::uint16_t colour);
// Glyph after glyph, 8 pixels apart, up to the first that does not fit.
void draw_text(RenderSurface& surface, int x, int y, std::string_view text, std::uint16_t colour);

}  // namespace skinner
