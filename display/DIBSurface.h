// A surface over a 16-bit top-down 565 DIB section, with a memory DC that holds the bitmap so
// that GDI can copy from it.
#pragma once

#include <memory>

#include "display/Surface.h"
#include "win32/win32.h"

namespace display {

class DIBSurface final : public Surface {
 public:
  // None when the section, its pixels or the DC cannot be made.
  static std::unique_ptr<DIBSurface> create(int width, int height);
  ~DIBSurface() override;

  HBITMAP bitmap() const { return bitmap_; }
  HDC dc() const { return dc_; }

 private:
  DIBSurface() = default;

  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_bitmap_ = nullptr;
};

}  // namespace display
