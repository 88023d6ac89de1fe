/*
 * Draws onto a device context through a stack of clip rectangles held in CanvasImpl. Each push
 * narrows the stack's top and each pop restores the one below. After either, apply resets the
 * context's clip to the new top. Two free helpers make a backing bitmap suited to a device's depth
 * and describe a bitmap's memory as CanvasPixels, when it is a 16- or 32-bit DIB, for direct pixel
 * access.
 */
#include "skin/Canvas.h"

#include <algorithm>

namespace skinner {

Canvas::Canvas(HDC dc, const liba::Point& position, const liba::Point& size) : Canvas(dc, {}, position, size) {}

Canvas::Canvas(HDC dc, const CanvasPixels& pixels, const liba::Point& position, const liba::Point& size)
    : impl_(std::make_unique<CanvasImpl>(dc, pixels)) {
  // The canvas's own area is the bottom clip, applied at once so drawing is clipped from the
  // start.
  impl_->clips().push_back({position.x, position.y, position.x + size.x, position.y + size.y});
  apply();
}

void Canvas::push_clip(const liba::Point& position, const liba::Point& size) {
  RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
  if (!impl_->clips().empty()) {
    const RECT& top = impl_->clips().back();
    // Intersection with the top: top {0,0,100,100} and a push at (50,50) of size (100,100) give
    // {50,50,100,100}.
    rect = {std::max(top.left, rect.left), std::max(top.top, rect.top), std::min(top.right, rect.right),
            std::min(top.bottom, rect.bottom)};
  }
  // An empty intersection becomes a zero-size rectangle, so clip() never reports an inverted one
  // and nothing can be drawn: top {0,0,10,10} and a push at (20,0) of (5,5) give {20,0,20,0}.
  if (rect.right <= rect.left || rect.bottom <= rect.top) rect = {rect.left, rect.top, rect.left, rect.top};
  impl_->clips().push_back(rect);
  apply();
}

void Canvas::pop_clip() {
  // Popping an empty stack is ignored; popping the last rectangle leaves the context unclipped.
  if (!impl_->clips().empty()) impl_->clips().pop_back();
  apply();
}

RECT Canvas::clip() const { return impl_->clips().empty() ? RECT{0, 0, 0, 0} : impl_->clips().back(); }

void Canvas::apply() const {
  // IntersectClipRect only narrows the current region, so it is cleared first; without this a pop
  // could never widen the clip.
  SelectClipRgn(dc(), nullptr);
  if (impl_->clips().empty()) return;
  const RECT& top = impl_->clips().back();
  IntersectClipRect(dc(), top.left, top.top, top.right, top.bottom);
}

void Canvas::fill_rect(const liba::Point& position, const liba::Point& size, const Color& colour) const {
  const RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
  // A brush is made for each fill and deleted right after it.
  HBRUSH brush = CreateSolidBrush(colorref(colour));
  FillRect(dc(), &rect, brush);
  DeleteObject(brush);
}

HBITMAP create_canvas_bitmap(HDC like, const liba::Point& size) {
  // The GDI keeps a 24-bit device at 24 bits, 32 at 32 and every other depth at 565.
  const int bits = GetDeviceCaps(like, BITSPIXEL);
  // A 24-bit device, or a zero-size request, goes straight to a compatible bitmap.
  if (bits != 24 && size.x > 0 && size.y > 0) {
    struct {
      BITMAPINFOHEADER header;
      DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = size.x;
    // A negative height makes the section's rows top-down.
    info.header.biHeight = -size.y;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits == 32 ? 32 : 16);
    info.header.biCompression = bits == 32 ? BI_RGB : BI_BITFIELDS;
    // The 565 masks count only for the 16-bit BI_BITFIELDS case; a 32-bit BI_RGB section ignores
    // them.
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* pixels = nullptr;
    if (HBITMAP bitmap =
            CreateDIBSection(like, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0))
      return bitmap;
  }
  // Also the fallback when the DIB section cannot be created.
  return CreateCompatibleBitmap(like, size.x, size.y);
}

CanvasPixels canvas_pixels(HBITMAP bitmap) {
  BITMAP info{};
  // Bitmaps without memory of their own, such as compatible bitmaps, and depths other than 16 and
  // 32 get empty pixels.
  if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || !info.bmBits) return {};
  if (info.bmBitsPixel != 16 && info.bmBitsPixel != 32) return {};
  return {static_cast<std::uint8_t*>(info.bmBits), info.bmWidthBytes, info.bmWidth, info.bmHeight,
          info.bmBitsPixel == 32 ? CanvasPixels::Format::Rgb32 : CanvasPixels::Format::Rgb565};
}

}  // namespace skinner
