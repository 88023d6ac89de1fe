// Serves: BitBlt and StretchBlt (SRCCOPY, SRCPAINT, SRCAND), CreateSolidBrush, CreatePen
// (solid, one pixel), FillRect, Polyline, GetPixel.
// Not served: raster operations other than those three, mirroring by negative extents,
// patterned or hatched brushes, system-colour brushes, wide or dashed pens, SetPixel.
#include <algorithm>
#include <optional>

#include "platform/gdi/DeviceContext.h"

using namespace platform::gdi;

namespace {

// Sets the thread's last error and returns FALSE, so a failing call reports in one statement.
// FillRect's int return gets 0 from it.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Only the three served codes map to an operation. Any other gives nullopt, which StretchBlt turns
// into ERROR_INVALID_PARAMETER.
std::optional<RasterOp> raster_op(DWORD rop) {
  switch (rop) {
    case SRCCOPY:
      return RasterOp::Copy;
    case SRCPAINT:
      return RasterOp::Paint;
    case SRCAND:
      return RasterOp::And;
    default:
      return std::nullopt;
  }
}

}  // namespace

BOOL StretchBlt(HDC target_handle, int x, int y, int width, int height, HDC source_handle, int source_x, int source_y,
                int source_width, int source_height, DWORD rop) {
  std::optional<RasterOp> op = raster_op(rop);
  // Checked before the lock and the handle lookups, so a bad rop or a negative extent reports an
  // invalid parameter even when a handle is bad too.
  if (!op || width < 0 || height < 0 || source_width < 0 || source_height < 0) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(gdi_mutex());
  DeviceContext* target = find_dc(target_handle);
  DeviceContext* source = find_dc(source_handle);
  if (!target || !source) return fail(ERROR_INVALID_HANDLE);
  // Empty extents succeed without drawing, but only after both handles are found, so a zero-sized
  // copy from a bad handle still fails.
  if (width == 0 || height == 0 || source_width == 0 || source_height == 0) return TRUE;
  // Both contexts are prepared before their rectangles are converted and before either surface is
  // read or written.
  source->prepare(true);
  target->prepare(false);
  // The logical rectangle is built from origin and extent: x 10 with width 5 gives left 10 and
  // right 15, before conversion to surface coordinates.
  RECT to = target->to_surface({x, y, x + width, y + height});
  RECT from = source->to_surface({source_x, source_y, source_x + source_width, source_y + source_height});
  blit(*target->target.surface, to, *source->target.surface, from, *op, target->drawable(),
       source->target.visible.bounds());
  // Records the converted destination rectangle, not the part left after clipping.
  target->drawn(to);
  return TRUE;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop) {
  // The source extent equals the destination's, so there is no scaling and StretchBlt's checks
  // apply unchanged.
  return StretchBlt(target, x, y, width, height, source, source_x, source_y, width, height, rop);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto brush = std::make_shared<BrushObject>();
  // Keeps only the low 24 bits, so 0x01FF0000 is stored as 0xFF0000.
  brush->colour = colour & 0xFFFFFF;
  std::lock_guard lock(gdi_mutex());
  return static_cast<HBRUSH>(add_object(std::move(brush)));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  // Accepts only solid pens of width 0 or 1. Anything else returns null with
  // ERROR_INVALID_PARAMETER.
  if (style != PS_SOLID || width < 0 || width > 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<PenObject>();
  pen->colour = colour & 0xFFFFFF;
  std::lock_guard lock(gdi_mutex());
  return static_cast<HPEN>(add_object(std::move(pen)));
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush_handle) {
  if (!rect) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  BrushObject* brush = find_as<BrushObject>(brush_handle);
  if (!dc || !brush) return fail(ERROR_INVALID_HANDLE);
  dc->prepare(false);
  fill(*dc->target.surface, dc->to_surface(*rect), rgb_of(brush->colour), dc->drawable());
  // The same rectangle is converted a second time, so the area recorded matches the area filled.
  dc->drawn(dc->to_surface(*rect));
  return 1;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  // Fewer than two points make no segment and fail.
  if (!points || count < 2) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  dc->prepare(false);
  PenObject* pen = find_as<PenObject>(dc->pen);
  Region clip = dc->drawable();
  POINT origin = dc->target.origin;
  // Starts as the one-pixel box of the first point with exclusive right and bottom. Each later
  // point widens it: (2,3) then (5,1) gives {2,1,6,4}.
  RECT reach{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (int i = 1; i < count; ++i) {
    // Each segment is shifted into surface coordinates by the origin and clipped by the region
    // taken once before the loop.
    line(*dc->target.surface, {points[i - 1].x + origin.x, points[i - 1].y + origin.y},
         {points[i].x + origin.x, points[i].y + origin.y}, rgb_of(pen->colour), clip);
    reach = {std::min(reach.left, points[i].x), std::min(reach.top, points[i].y),
             std::max(reach.right, points[i].x + 1), std::max(reach.bottom, points[i].y + 1)};
  }
  dc->drawn(dc->to_surface(reach));
  return TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  dc->prepare(true);
  // Logical to surface coordinates: with origin (4,8), point (1,2) reads surface pixel (5,10).
  int surface_x = x + dc->target.origin.x, surface_y = y + dc->target.origin.y;
  const Surface& surface = *dc->target.surface;
  // A pixel outside the drawable region returns CLR_INVALID without setting a last error.
  if (!dc->drawable().contains(surface_x, surface_y)) return CLR_INVALID;
  return colorref_of(surface.to_rgb(surface.pixel(surface_x, surface_y)));
}
