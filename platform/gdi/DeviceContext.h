// GDI objects and device contexts of this process, and the way other families make DCs:
// a DcTarget names the surface a DC draws onto (the screen, a window's backing surface),
// where the DC's origin lies on it and which part of it the DC may touch.
//
// Every GDI call holds gdi_mutex() while it runs; code of other families that reads or
// writes a surface some DC may draw onto (the window system composing the screen) holds it too.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/gdi/Surface.h"
#include "win32/gdi.h"

namespace platform::gdi {

class FontFace;

std::mutex& gdi_mutex();

enum class ObjectKind { Bitmap, Brush, Pen, Font, Dc };

struct GdiObject {
  explicit GdiObject(ObjectKind object_kind) : kind(object_kind) {}
  virtual ~GdiObject() = default;
  const ObjectKind kind;
  bool stock = false;
  int selections = 0;  // DCs it is selected into
};

struct BitmapObject final : GdiObject {
  static constexpr ObjectKind object_kind = ObjectKind::Bitmap;
  BitmapObject() : GdiObject(object_kind) {}
  std::shared_ptr<Surface> surface;
  bool dib = false;
};

struct BrushObject final : GdiObject {
  static constexpr ObjectKind object_kind = ObjectKind::Brush;
  BrushObject() : GdiObject(object_kind) {}
  COLORREF colour = 0;
};

struct PenObject final : GdiObject {
  static constexpr ObjectKind object_kind = ObjectKind::Pen;
  PenObject() : GdiObject(object_kind) {}
  COLORREF colour = 0;
};

struct FontObject final : GdiObject {
  static constexpr ObjectKind object_kind = ObjectKind::Font;
  FontObject() : GdiObject(object_kind) {}
  LOGFONTW logfont{};
  std::shared_ptr<FontFace> face;  // made on first use
};

struct DcTarget;

// Watches the DCs that draw onto a surface the process shows (the screen, a window's
// backing surface). Both calls come with gdi_mutex() held.
class SurfaceWatcher {
 public:
  virtual ~SurfaceWatcher() = default;
  // Before a DC draws on the target or reads it: the watcher may bring the target up to
  // date (a window moved since the DC was made; windows drawn since the screen was composed).
  virtual void prepare(DcTarget& target, bool reading) = 0;
  // After a DC drew within `surface_rect`.
  virtual void drawn(const DcTarget& target, const RECT& surface_rect) = 0;
};

// What a DC draws onto. `visible` is in surface coordinates; the DC's (0, 0) lies at
// `origin` on the surface.
struct DcTarget {
  std::shared_ptr<Surface> surface;
  POINT origin{0, 0};
  Region visible;
  int device_bits = 16;  // GetDeviceCaps(BITSPIXEL)
  HWND window = nullptr;
  std::shared_ptr<SurfaceWatcher> watcher;  // none for memory DCs
};

struct DeviceContext final : GdiObject {
  static constexpr ObjectKind object_kind = ObjectKind::Dc;
  DeviceContext() : GdiObject(object_kind) {}
  bool memory = false;  // CreateCompatibleDC; otherwise from GetDC
  DcTarget target;
  std::optional<Region> clip;  // DC coordinates; none = no clip region
  HGDIOBJ bitmap = nullptr;    // memory DCs
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF text_colour = RGB(0, 0, 0);
  COLORREF background_colour = RGB(255, 255, 255);
  int background_mode = OPAQUE;

  // Where drawing may reach, in surface coordinates.
  Region drawable() const;
  // A DC rectangle in surface coordinates.
  RECT to_surface(const RECT& rect) const;
  // Every call that draws or reads pixels brackets its work with these, for the watcher.
  void prepare(bool reading);
  void drawn(const RECT& surface_rect) const;
};

// The caller holds gdi_mutex() for these. A found object lives while the caller holds the
// mutex and does not remove it: the lookups hand out plain pointers, sparing every call the
// reference counting of shared ones.
HGDIOBJ add_object(std::shared_ptr<GdiObject> object);
GdiObject* find_object(HGDIOBJ handle);
void remove_object(HGDIOBJ handle);
// Null unless the handle names an object of T's kind.
template <class T>
T* find_as(HGDIOBJ handle) {
  GdiObject* object = find_object(handle);
  if (!object || object->kind != T::object_kind) return nullptr;
  return static_cast<T*>(object);
}
DeviceContext* find_dc(HDC dc);

// A bitmap object over a surface (a DIB section hands its storage out). Takes gdi_mutex().
HBITMAP add_bitmap(std::shared_ptr<Surface> surface, bool dib);

// A DC as GetDC gives it, drawing onto the target with the default pen, brush and font.
// Released with ReleaseDC(target.window, dc). Takes gdi_mutex(). Window DCs (GetDC of a
// window, BeginPaint) are made with it: the window's backing surface, the window's place
// on it as origin (a child draws into its parent's surface), and as visible part the
// window's rectangle less what must not be drawn over (children under WS_CLIPCHILDREN,
// the area outside an update region).
HDC open_target_dc(DcTarget target);

// The process's screen: a surface at the device profile's size and depth, made anew
// when the process switches to another device. Takes gdi_mutex().
std::shared_ptr<Surface> screen_surface();
// The format the GDI stores a device depth in (depths it does not draw become 565).
PixelFormat device_format(int bits);

}  // namespace platform::gdi
