// Serves: CreateCompatibleDC, DeleteDC, GetDC (the screen, or a window: the window family
// makes the target on the window's backing surface), ReleaseDC, SelectObject, DeleteObject,
// GetDeviceCaps (HORZRES, VERTRES, BITSPIXEL, LOGPIXELSX/Y), GetObjectW (bitmaps),
// SetTextColor, SetBkMode, SelectClipRgn (NULL only), IntersectClipRect.
// Not served: mapping modes and viewport origins (every DC is MM_TEXT at its origin),
// region objects, SaveDC/RestoreDC.
#include "platform/gdi/DeviceContext.h"

#include <cstring>
#include <unordered_map>

#include "platform/device/Device.h"
#include "platform/window/Screen.h"
#include "win32/window.h"

namespace platform::gdi {
namespace {

// Made once, and shared by every DC as its defaults.
struct StockObjects {
  HGDIOBJ bitmap;  // the 1x1 monochrome bitmap of a new memory DC
  HGDIOBJ pen;
  HGDIOBJ brush;
  HGDIOBJ font;
};

// Allocated and never freed, so handle lookups still work while static objects are being
// destroyed.
std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>>& objects() {
  static auto* table = new std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>>;
  return *table;
}

// Made on the first call, which comes from give_defaults or CreateCompatibleDC with gdi_mutex()
// held, as add_object requires. Marking them stock makes DeleteObject report success without
// removing them.
const StockObjects& stock() {
  static const StockObjects made = [] {
    auto mark = [](std::shared_ptr<GdiObject> object) {
      object->stock = true;
      return add_object(std::move(object));
    };
    auto bitmap = std::make_shared<BitmapObject>();
    // A black and white palette matches what CreateCompatibleBitmap makes for a zero-sized
    // request.
    bitmap->surface = Surface::create({1, 1, PixelFormat::Index1, false, 2}, {0x000000, 0xFFFFFF});
    auto pen = std::make_shared<PenObject>();
    auto brush = std::make_shared<BrushObject>();
    brush->colour = RGB(255, 255, 255);
    auto font = std::make_shared<FontObject>();
    const char16_t face[] = u"Tahoma";
    // sizeof face counts the terminator, so 7 char16_t, or 14 bytes, copy the name with its end.
    std::memcpy(font->logfont.lfFaceName, face, sizeof face);
    font->logfont.lfWeight = FW_NORMAL;
    font->logfont.lfCharSet = DEFAULT_CHARSET;
    return StockObjects{mark(bitmap), mark(pen), mark(brush), mark(font)};
  }();
  return made;
}

// Null or unknown handles are ignored, and the count never goes below zero.
void deselect(HGDIOBJ handle) {
  if (auto object = find_object(handle); object && object->selections > 0) --object->selections;
}

void deselect_all(DeviceContext& dc) {
  // Window and screen DCs have a null bitmap, which deselect skips.
  for (HGDIOBJ handle : {dc.bitmap, dc.brush, dc.pen, dc.font}) deselect(handle);
}

// The defaults go in without raising their selection counts.
void give_defaults(DeviceContext& dc) {
  const StockObjects& defaults = stock();
  dc.brush = defaults.brush;
  dc.pen = defaults.pen;
  dc.font = defaults.font;
}

HDC invalid_dc() {
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

// Never destroyed, like the object table, so calls made during process exit can still lock it.
std::mutex& gdi_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Handles start at 0x10004 and grow by 4 (0x10004, 0x10008, and so on), so a removed handle is not
// handed out again. The static counter relies on the caller holding gdi_mutex().
HGDIOBJ add_object(std::shared_ptr<GdiObject> object) {
  static std::uintptr_t next = 0x10000;
  next += 4;
  objects().emplace(next, std::move(object));
  return reinterpret_cast<HGDIOBJ>(next);
}

GdiObject* find_object(HGDIOBJ handle) {
  auto found = objects().find(reinterpret_cast<std::uintptr_t>(handle));
  return found == objects().end() ? nullptr : found->second.get();
}

// Drops the table's reference, while a surface shared with a DC's target outlives it.
void remove_object(HGDIOBJ handle) { objects().erase(reinterpret_cast<std::uintptr_t>(handle)); }

DeviceContext* find_dc(HDC dc) { return find_as<DeviceContext>(dc); }

// Surface bounds, the target's visible region, and the clip moved from DC to surface coordinates
// all intersected. For example, with origin (10, 20) a clip of (0, 0, 5, 5) limits drawing to (10,
// 20, 15, 25).
Region DeviceContext::drawable() const {
  Region reach = target.visible;
  reach.intersect(target.surface->bounds());
  if (clip) {
    Region own = *clip;
    own.offset(target.origin.x, target.origin.y);
    reach.intersect(own);
  }
  return reach;
}

RECT DeviceContext::to_surface(const RECT& rect) const {
  return {rect.left + target.origin.x, rect.top + target.origin.y, rect.right + target.origin.x,
          rect.bottom + target.origin.y};
}

// Memory DCs have no watcher, so for them this and drawn do nothing.
void DeviceContext::prepare(bool reading) {
  if (target.watcher) target.watcher->prepare(target, reading);
}

void DeviceContext::drawn(const RECT& surface_rect) const {
  if (target.watcher) target.watcher->drawn(target, surface_rect);
}

PixelFormat device_format(int bits) {
  if (bits == 32) return PixelFormat::Rgb32;
  if (bits == 24) return PixelFormat::Rgb24;
  return PixelFormat::Rgb565;
}

// The profile is read before the lock is taken. A change of device generation makes a new surface,
// while callers still holding the old one keep it alive. If creation fails, the null result is
// returned and creation is tried again on the next call.
std::shared_ptr<Surface> screen_surface() {
  // Never destroyed: a thread that answers other programs may still read the screen while the
  // process exits.
  static auto* screen = new std::shared_ptr<Surface>;
  static unsigned made_for = 0;
  unsigned generation = device::generation();
  const device::Profile& profile = device::profile();
  std::lock_guard lock(gdi_mutex());
  if (!*screen || made_for != generation) {
    *screen = Surface::create({profile.screen_width, profile.screen_height, device_format(profile.screen_bits)});
    made_for = generation;
  }
  return *screen;
}

HDC open_target_dc(DcTarget target) {
  std::lock_guard lock(gdi_mutex());
  auto dc = std::make_shared<DeviceContext>();
  dc->target = std::move(target);
  give_defaults(*dc);
  return static_cast<HDC>(add_object(dc));
}

}  // namespace platform::gdi

using namespace platform::gdi;

// A window DC's target comes from the window system, and GetDC only registers it.
HDC GetDC(HWND window) {
  if (window) {
    std::optional<DcTarget> target = platform::window::screen::window_dc_target(window, nullptr);
    if (!target) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    return open_target_dc(std::move(*target));
  }
  // Without a screen DC in the profile, GetDC(nullptr) fails.
  if (!platform::device::profile().display.screen_dc) {
    SetLastError(ERROR_NOT_SUPPORTED);  // a device whose display driver gives GDI no screen
    return nullptr;
  }
  std::shared_ptr<Surface> screen = screen_surface();
  if (!screen) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DcTarget target;
  // A screen DC may touch the whole screen, with its origin at (0, 0).
  target.visible = Region(screen->bounds());
  target.surface = std::move(screen);
  target.device_bits = platform::device::profile().screen_bits;
  // What the DC reads is the windows composed; what it draws is shown.
  target.watcher = platform::window::screen::screen_watcher();
  return open_target_dc(std::move(target));
}

// Only a GetDC DC whose window matches is released, and the screen DC is released with a null
// window. A failure sets no last error.
int ReleaseDC(HWND window, HDC handle) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc || dc->memory || dc->target.window != window) return 0;
  deselect_all(*dc);
  remove_object(handle);
  return 1;
}

// The new DC copies the depth of the DC it is made like, or takes the screen's depth when there is
// none.
HDC CreateCompatibleDC(HDC like) {
  // The profile is read only without a DC to copy: reading it costs more than making the DC.
  int device_bits = like ? 0 : platform::device::profile().screen_bits;
  std::lock_guard lock(gdi_mutex());
  if (like) {
    DeviceContext* other = find_dc(like);
    if (!other) return invalid_dc();
    device_bits = other->target.device_bits;
  }
  auto dc = std::make_shared<DeviceContext>();
  dc->memory = true;
  give_defaults(*dc);
  // The stock 1x1 bitmap stands in until the caller selects its own, and its selection count is
  // not raised.
  dc->bitmap = stock().bitmap;
  dc->target.surface = find_as<BitmapObject>(dc->bitmap)->surface;
  dc->target.visible = Region(dc->target.surface->bounds());
  dc->target.device_bits = device_bits;
  return static_cast<HDC>(add_object(dc));
}

// Only memory DCs are deleted, and the objects selected into the DC have their counts lowered
// first.
BOOL DeleteDC(HDC handle) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc || !dc->memory) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  deselect_all(*dc);
  remove_object(handle);
  return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object_handle) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  GdiObject* object = find_object(object_handle);
  if (!dc || !object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  switch (object->kind) {
    case ObjectKind::Bitmap:
      // A bitmap lives in one memory DC at a time; selecting the one already there is harmless.
      if (!dc->memory || (!object->stock && object->selections > 0 && dc->bitmap != object_handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      slot = &dc->bitmap;
      // Selecting a bitmap retargets the DC onto its surface and resets the visible area to the
      // whole bitmap.
      dc->target.surface = static_cast<BitmapObject*>(object)->surface;
      dc->target.visible = Region(dc->target.surface->bounds());
      break;
    case ObjectKind::Brush:
      slot = &dc->brush;
      break;
    case ObjectKind::Pen:
      slot = &dc->pen;
      break;
    case ObjectKind::Font:
      slot = &dc->font;
      break;
    case ObjectKind::Dc:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
  // The previous object goes back to the caller. Selecting the one already there leaves every
  // count unchanged.
  HGDIOBJ previous = *slot;
  if (previous != object_handle) {
    deselect(previous);
    ++object->selections;
    *slot = object_handle;
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ handle) {
  std::lock_guard lock(gdi_mutex());
  GdiObject* object = find_object(handle);
  if (!object || object->kind == ObjectKind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object reports success and keeps it.
  if (object->stock) return TRUE;
  // An object still selected into a DC cannot be deleted.
  if (object->selections > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  remove_object(handle);
  return TRUE;
}

// Sizes and DPI come from the device profile whatever the DC, and depth comes from the DC. An
// unknown index gives 0 with no error set.
int GetDeviceCaps(HDC handle, int index) {
  const platform::device::Profile& profile = platform::device::profile();
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case HORZRES:
      return profile.screen_width;
    case VERTRES:
      return profile.screen_height;
    case BITSPIXEL:
      return dc->target.device_bits;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return profile.screen_dpi;
    default:
      return 0;
  }
}

// Only bitmaps are answered. A null buffer asks for the size needed, and bmBits is set only for
// DIB sections.
int GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
  std::lock_guard lock(gdi_mutex());
  BitmapObject* bitmap = find_as<BitmapObject>(handle);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  constexpr int needed = static_cast<int>(sizeof(BITMAP));
  if (!buffer) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const Surface& surface = *bitmap->surface;
  BITMAP answer{};
  answer.bmWidth = surface.width();
  answer.bmHeight = surface.height();
  answer.bmWidthBytes = static_cast<LONG>(surface.row_bytes());
  answer.bmPlanes = 1;
  answer.bmBitsPixel = static_cast<WORD>(surface.bits());
  answer.bmBits = bitmap->dib ? bitmap->surface->storage() : nullptr;
  std::memcpy(buffer, &answer, sizeof answer);
  return needed;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  COLORREF previous = dc->text_colour;
  // The top byte is dropped, so 0x01FF0000 is stored as 0x00FF0000.
  dc->text_colour = colour & 0xFFFFFF;
  return previous;
}

int SetBkMode(HDC handle, int mode) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  // A bad handle sets ERROR_INVALID_HANDLE, and a mode other than TRANSPARENT or OPAQUE sets
  // ERROR_INVALID_PARAMETER.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  int previous = dc->background_mode;
  dc->background_mode = mode;
  return previous;
}

int SelectClipRgn(HDC handle, HRGN region) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  // Only a null region, which clears the clip, is taken; any region handle is refused as invalid.
  if (!dc || region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  dc->clip.reset();
  return SIMPLEREGION;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  RECT rect{left, top, right, bottom};
  // The rectangle is in DC coordinates. The first call makes the clip from it, and later calls
  // shrink the clip.
  if (dc->clip)
    dc->clip->intersect(rect);
  else
    dc->clip = Region(rect);
  return dc->clip->complexity();
}
