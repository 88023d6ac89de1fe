// Serves: InvalidateRect, ValidateRect, UpdateWindow, BeginPaint, EndPaint; WM_PAINT made from invalid
// regions for GetMessageW/PeekMessageW (Messages.cpp asks take_paint when no posted message
// waits, before timers); WM_ERASEBKGND sent by BeginPaint when an erase is pending.
// As on the device, WM_PAINT stays in the queue until the window is validated: a procedure
// that neither calls BeginPaint nor passes the message to DefWindowProcW gets it again.
// Windows that do not show (they or a window they lie in are hidden) get no WM_PAINT; their
// invalid region waits. Showing a window or making it bigger invalidates it whole, with an
// erase.
// Not supported: InvalidateRgn, RedrawWindow, InvalidateRect(NULL) for every
// window, windows of other processes.
#include <algorithm>
#include <set>

#include "platform/gdi/DeviceContext.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowSystem.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

namespace platform::window {
namespace {

// More pieces than this and a region becomes its bounding box.
constexpr std::size_t max_region_pieces = 16;

RECT moved(const RECT& rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void invalidate_locked(WindowSystem& system, const std::shared_ptr<Window>& window, const RECT& area, bool erase,
                       std::set<std::shared_ptr<ThreadQueue>>& woken) {
  if (window->destroying) return;
  RECT inside = gdi::intersection(area, RECT{0, 0, window->width(), window->height()});
  if (gdi::rect_empty(inside)) return;
  add_area(window->invalid, inside);
  window->erase = window->erase || erase;
  woken.insert(window->queue);
  if (window->style & WS_CLIPCHILDREN) return;
  for (const std::shared_ptr<Window>& child : system.children_locked(window->handle))
    if (child->visible)
      invalidate_locked(system, child, moved(inside, -child->rect.left, -child->rect.top), erase, woken);
}

std::shared_ptr<Window> local_window(HWND handle) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// The window first, then its children, as UpdateWindow reaches them.
void update(const std::shared_ptr<Window>& window) {
  WindowSystem& system = WindowSystem::get();
  bool needs_paint;
  std::vector<std::shared_ptr<Window>> children;
  {
    std::lock_guard lock(system.mutex());
    needs_paint = !window->destroying && !window->invalid.empty() && shown_locked(system, *window);
    children = system.children_locked(window->handle);
  }
  if (needs_paint) SendMessageW(window->handle, WM_PAINT, 0, 0);
  for (const std::shared_ptr<Window>& child : children) update(child);
}

}  // namespace

void add_area(gdi::Region& region, const RECT& area) {
  region.unite(area);
  if (region.rects().size() > max_region_pieces) region = gdi::Region(region.bounds());
}

void invalidate(const std::shared_ptr<Window>& window, const RECT* rect, bool erase) {
  WindowSystem& system = WindowSystem::get();
  std::set<std::shared_ptr<ThreadQueue>> woken;
  {
    std::lock_guard lock(system.mutex());
    invalidate_locked(system, window, rect ? *rect : RECT{0, 0, window->width(), window->height()}, erase, woken);
  }
  for (const std::shared_ptr<ThreadQueue>& queue : woken) queue->wake();
}

void uncover(const std::shared_ptr<Window>& window, const RECT& area) {
  if (window->top_level()) {
    screen::damage(area);
    return;
  }
  if (std::shared_ptr<Window> parent = WindowSystem::get().find_window(window->parent)) invalidate(parent, &area, true);
}

bool take_paint(DWORD thread_id, const MessageFilter& filter, MSG& out) {
  WindowSystem& system = WindowSystem::get();
  std::vector<std::shared_ptr<Window>> windows = system.windows_of_thread(thread_id);
  std::lock_guard lock(system.mutex());
  std::set<HWND> waiting;
  for (const std::shared_ptr<Window>& window : windows)
    if (!window->destroying && !window->invalid.empty() && filter.matches(window->handle, WM_PAINT) &&
        shown_locked(system, *window))
      waiting.insert(window->handle);
  // A parent paints before its children, which paint over it; otherwise the oldest first.
  for (HWND handle : waiting) {
    bool parent_waits = false;
    for (std::shared_ptr<Window> inner = system.find_window_locked(handle); inner && !inner->top_level();) {
      inner = system.find_window_locked(inner->parent);
      if (inner && waiting.count(inner->handle)) parent_waits = true;
    }
    if (parent_waits) continue;
    out = MSG{handle, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
    return true;
  }
  return false;
}

}  // namespace platform::window

using namespace platform::window;

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  invalidate(window, rect, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  std::lock_guard lock(WindowSystem::get().mutex());
  if (rect) {
    window->invalid.subtract(*rect);
  } else {
    window->invalid = platform::gdi::Region();
  }
  if (window->invalid.empty()) window->erase = false;
  return TRUE;
}

BOOL UpdateWindow(HWND handle) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  update(window);
  return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return nullptr;
  platform::gdi::Region update;
  bool erase;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    update = std::move(window->invalid);
    window->invalid = platform::gdi::Region();
    erase = window->erase;
    window->erase = false;
  }
  std::optional<platform::gdi::DcTarget> target = screen::window_dc_target(handle, &update);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HDC dc = platform::gdi::open_target_dc(std::move(*target));
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = update.bounds();
  paint->fErase = erase && SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReleaseDC(handle, paint->hdc);
  return TRUE;
}
