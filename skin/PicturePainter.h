// Nine-part drawing of one picture bitmap into a device context. With a mask every copy
// is masked: the mask OR-ed in (SRCPAINT), then the picture AND-ed (SRCAND), so that the
// destination shows through where the mask is black and the picture is white. Without one
// each copy uses the given raster operation. Single-pixel edges and middles are painted in
// the source pixel's colour and left out where the mask pixel is black. Parts that lie
// wholly outside the visible rectangle, when one is given, are not sent to the GDI at all.
#pragma once

#include <optional>

#include "skin/NinePart.h"

namespace skinner {

class PicturePainter final : public NinePartPainter {
 public:
  // mask may be null. `visible`: the target's clip, when the caller knows it.
  PicturePainter(HDC target, HDC picture, HDC mask, DWORD rop, std::optional<RECT> visible = std::nullopt)
      : target_(target), picture_(picture), mask_(mask), rop_(rop), visible_(visible) {}

  void copy(const RECT& target, POINT source) override;
  void stretch(const RECT& target, const RECT& source) override;
  void line(const RECT& target, POINT source, bool vertical) override;
  void fill(const RECT& target, POINT source) override;

 private:
  bool masked_out(POINT source) const;
  bool hidden(const RECT& target) const;

  HDC target_;
  HDC picture_;
  HDC mask_;
  DWORD rop_;
  std::optional<RECT> visible_;
};

}  // namespace skinner
