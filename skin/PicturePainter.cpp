/*
 * Carries out the four nine-part operations with GDI calls on the target DC. Each operation first
 * drops parts that lie outside the visible rectangle. Copy and stretch apply either the
 * mask-then-picture pair of blits or the single raster operation. Line and fill read one source
 * pixel's colour and paint it with a pen or brush.
 */
#include "skin/PicturePainter.h"

#include "base/Log.h"

namespace skinner {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

void fill_solid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

bool PicturePainter::hidden(const RECT& target) const {
  // Hidden only when a visible rectangle is known and the target does not overlap it. Right and
  // bottom are exclusive, so a target starting at x = 100 next to a visible right edge of 100 is
  // hidden.
  return visible_ && (target.right <= visible_->left || target.left >= visible_->right ||
                      target.bottom <= visible_->top || target.top >= visible_->bottom);
}

void PicturePainter::copy(const RECT& target, POINT source) {
  if (hidden(target)) return;
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  if (mask_) {
    // The OR must come first. Where the mask is white it makes the destination white, so the AND
    // leaves the picture's own colours. Where the mask is black the destination is kept and AND-ed
    // with the picture, which must be white there to leave it unchanged.
    BitBlt(target_, target.left, target.top, width, height, mask_, source.x, source.y, SRCPAINT);
    BitBlt(target_, target.left, target.top, width, height, picture_, source.x, source.y, SRCAND);
  } else {
    BitBlt(target_, target.left, target.top, width, height, picture_, source.x, source.y, rop_);
  }
}

void PicturePainter::stretch(const RECT& target, const RECT& source) {
  if (hidden(target)) return;
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  const int source_width = source.right - source.left;
  const int source_height = source.bottom - source.top;
  if (mask_) {
    // The same mask-then-picture pair, scaled from the source rectangle to the target.
    StretchBlt(target_, target.left, target.top, width, height, mask_, source.left, source.top, source_width,
               source_height, SRCPAINT);
    StretchBlt(target_, target.left, target.top, width, height, picture_, source.left, source.top, source_width,
               source_height, SRCAND);
  } else {
    StretchBlt(target_, target.left, target.top, width, height, picture_, source.left, source.top, source_width,
               source_height, rop_);
  }
}

// Black, not "not white", is what a mask pixel must be to hide: a 16-bit white read back
// through a lossy path would otherwise hide the whole edge.
bool PicturePainter::masked_out(POINT source) const { return mask_ && GetPixel(mask_, source.x, source.y) == kBlack; }

void PicturePainter::line(const RECT& target, POINT source, bool vertical) {
  if (hidden(target) || masked_out(source)) return;
  const COLORREF colour = GetPixel(picture_, source.x, source.y);
  // GetPixel returns CLR_INVALID for a point outside the bitmap; then nothing is painted.
  if (colour == CLR_INVALID) return;
  if (!vertical) {
    fill_solid(target_, target, colour);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ previous = SelectObject(target_, pen);
  const POINT points[2] = {{target.left, target.top}, {target.left, target.bottom}};
  Polyline(target_, points, 2);
  // The previous pen is put back before the new one is deleted, because a pen still selected into
  // a DC must not be deleted.
  SelectObject(target_, previous);
  DeleteObject(pen);
}

void PicturePainter::fill(const RECT& target, POINT source) {
  if (mask_) {
    const COLORREF mask_pixel = GetPixel(mask_, source.x, source.y);
    os::Log::get() << "ffill: mask_pix=" << mask_pixel << "\n";
    // A black mask pixel leaves the whole middle untouched.
    if (mask_pixel == kBlack) return;
  }
  if (hidden(target)) return;
  const COLORREF colour = GetPixel(picture_, source.x, source.y);
  if (colour != CLR_INVALID) fill_solid(target_, target, colour);
}

}  // namespace skinner
