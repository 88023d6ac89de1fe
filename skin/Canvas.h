// What controls paint into: a device context and a stack of clip rectangles whose top is
// always applied to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Point.h"
#include "skin/core/SkinFormat.h"
#include "win32/gdi.h"

namespace skinner {

// The pixels of the bitmap a canvas's DC draws into, top row first, when whoever made the
// canvas holds them (a DIB section selected into a memory DC): alpha pictures are blended
// there directly rather than through copies made with the DC.
struct CanvasPixels {
  enum class Format { Rgb565, Rgb32 };  // 16-bit RRRRRGGGGGGBBBBB; 32-bit 0xXXRRGGBB
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
  Format format = Format::Rgb565;
};

class CanvasImpl {
 public:
  explicit CanvasImpl(HDC dc, const CanvasPixels& pixels = {}) : dc_(dc), pixels_(pixels) {}
  virtual ~CanvasImpl() = default;
  CanvasImpl(const CanvasImpl&) = delete;
  CanvasImpl& operator=(const CanvasImpl&) = delete;

  HDC dc() const { return dc_; }
  const std::vector<RECT>& clips() const { return clips_; }
  std::vector<RECT>& clips() { return clips_; }
  const CanvasPixels& pixels() const { return pixels_; }

 private:
  HDC dc_;
  CanvasPixels pixels_;
  std::vector<RECT> clips_;
};

class Canvas final {
 public:
  // Pushes (x, y, x + w, y + h) and applies it.
  Canvas(HDC dc, const liba::Point& position, const liba::Point& size);
  // The same over a DC whose bitmap's pixels are `pixels`; they stay valid and selected into
  // the DC for the canvas's life.
  Canvas(HDC dc, const CanvasPixels& pixels, const liba::Point& position, const liba::Point& size);

  HDC dc() const { return impl_->dc(); }
  // The intersection of the current clip and the rectangle; an empty intersection becomes
  // the empty rectangle at its left/top corner, so nothing is drawn until pop_clip.
  void push_clip(const liba::Point& position, const liba::Point& size);
  // Removes the top (when there is one) and applies the one below.
  void pop_clip();
  // The clip in force; empty when the stack is.
  RECT clip() const;
  bool has_clip() const { return !impl_->clips().empty(); }
  // The bitmap's pixels; null when the canvas was made without them.
  const CanvasPixels* pixels() const { return impl_->pixels().bits ? &impl_->pixels() : nullptr; }
  void fill_rect(const liba::Point& position, const liba::Point& size, const Color& colour) const;

 private:
  void apply() const;

  std::unique_ptr<CanvasImpl> impl_;
};

// A bitmap for painting off screen in the format CreateCompatibleBitmap gives for `like`, a
// window or screen DC (its device's depth), but a DIB section where that format allows, so
// that its pixels can be reached.
HBITMAP create_canvas_bitmap(HDC like, const liba::Point& size);
// The pixels of a bitmap made by create_canvas_bitmap (its DIB sections are top-down, 565 at
// 16 bits); none (null bits) for a bitmap that keeps them to the GDI.
CanvasPixels canvas_pixels(HBITMAP bitmap);

inline COLORREF colorref(const Color& colour) { return RGB(colour.red, colour.green, colour.blue); }

}  // namespace skinner
