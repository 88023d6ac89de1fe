/*
 * Builds a top-down 16-bit 565 bitmap that GDI draws into through its own memory DC, while the
 * same bits serve as the surface's pixels. create either returns a surface with all handles and
 * sizes set, or nullptr; on nullptr the unique_ptr's destructor releases whatever was made, and
 * the destructor puts the DC's first bitmap back before deleting both.
 */
#include "display/DIBSurface.h"

#include <new>

namespace display {

namespace {

// The header followed by the three colour masks of BI_BITFIELDS.
struct BitfieldsInfo {
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

}  // namespace

std::unique_ptr<DIBSurface> DIBSurface::create(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<DIBSurface> surface(new (std::nothrow) DIBSurface);
  if (!surface) return nullptr;

  BitfieldsInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  // A negative height makes the DIB top-down, so the first row of bits is the top of the image.
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.header.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2;
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;

  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  void* bits = nullptr;
  surface->bitmap_ =
      CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  // The DC is only made once the bitmap and its bits exist.
  if (surface->bitmap_ && bits) surface->dc_ = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!surface->bitmap_ || !bits || !surface->dc_) return nullptr;

  surface->previous_bitmap_ = SelectObject(surface->dc_, surface->bitmap_);
  if (!surface->previous_bitmap_) return nullptr;
  surface->width = width;
  surface->height = height;
  surface->pitch = surface_pitch(width);
  surface->pixels = bits;
  return surface;
}

DIBSurface::~DIBSurface() {
  if (dc_) {
    // The bitmap must leave the DC before it can be deleted.
    if (previous_bitmap_) SelectObject(dc_, previous_bitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
}

}  // namespace display
