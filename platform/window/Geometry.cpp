// Serves: GetWindowRect, GetClientRect, ClientToScreen, MoveWindow, SetWindowPos (moves and
// sizes; SWP_NOSIZE, SWP_NOMOVE, SWP_NOREDRAW; SWP_NOZORDER, SWP_NOACTIVATE and
// SWP_NOOWNERZORDER are what every move here is anyway).
// Windows have no non-client area, so the client rectangle is the window rectangle. A
// top-level window that changes size gets a new backing surface holding what the old one
// held where both overlap; a child's pixels lie in its parent's surface and do not move with
// it, so a moved child repaints. What a window leaves is composed or painted again.
// Not supported: z-order changes (hWndInsertAfter), showing and hiding through SetWindowPos,
// WM_MOVE and WM_WINDOWPOSCHANGED, windows of other processes.
#include <algorithm>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"

namespace platform::window {
namespace {

std::shared_ptr<Window> local_window(HWND handle) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

LPARAM size_parameter(int width, int height) {
  return static_cast<LPARAM>((static_cast<DWORD>(height & 0xFFFF) << 16) | static_cast<DWORD>(width & 0xFFFF));
}

BOOL place(HWND handle, int x, int y, int width, int height, UINT flags) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  WindowSystem& system = WindowSystem::get();
  RECT before, after;
  bool shown, minimized;
  {
    // The surface is replaced under both locks, GDI's first, as every DC's drawing takes them.
    std::lock_guard gdi_lock(gdi::gdi_mutex());
    std::lock_guard lock(system.mutex());
    if (window->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    before = window->rect;
    after = before;
    if (!(flags & SWP_NOMOVE)) after = {x, y, x + window->width(), y + window->height()};
    if (!(flags & SWP_NOSIZE)) {
      after.right = after.left + std::max(width, 0);
      after.bottom = after.top + std::max(height, 0);
    }
    if (after.left == before.left && after.top == before.top && after.right == before.right &&
        after.bottom == before.bottom)
      return TRUE;
    bool resized = after.right - after.left != window->width() || after.bottom - after.top != window->height();
    if (window->top_level() && resized) {
      std::shared_ptr<gdi::Surface> surface = backing_surface(after.right - after.left, after.bottom - after.top);
      if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
      }
      gdi::blit(*surface, window->surface->bounds(), *window->surface, window->surface->bounds(), gdi::RasterOp::Copy,
                gdi::Region(surface->bounds()), window->surface->bounds());
      window->surface = std::move(surface);
    }
    window->rect = after;
    // Invalid parts beyond the new size are gone with it.
    window->invalid.intersect(RECT{0, 0, window->width(), window->height()});
    shown = shown_locked(system, *window);
    minimized = window->minimized();
  }
  system.layout_changed();
  bool resized =
      after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top;
  if (shown) {
    // The screen is composed anew in any case; only what windows paint waits for a redraw.
    if (window->top_level()) {
      screen::damage(before);
      screen::damage(after);
    } else if (!(flags & SWP_NOREDRAW)) {
      uncover(window, before);
    }
    // A top-level window keeps its pixels when it only moves; a child's stay behind.
    if (!(flags & SWP_NOREDRAW) && (resized || !window->top_level())) invalidate(window, nullptr, true);
  }
  if (resized)
    SendMessageW(handle, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                 size_parameter(after.right - after.left, after.bottom - after.top));
  return TRUE;
}

}  // namespace

RECT screen_rect_locked(WindowSystem& system, const Window& window) {
  RECT rect = window.rect;
  for (const Window* inner = &window; !inner->top_level();) {
    std::shared_ptr<Window> parent = system.find_window_locked(inner->parent);
    if (!parent) break;
    rect = {rect.left + parent->rect.left, rect.top + parent->rect.top, rect.right + parent->rect.left,
            rect.bottom + parent->rect.top};
    inner = parent.get();
  }
  return rect;
}

bool shown_locked(WindowSystem& system, const Window& window) {
  if (!window.visible) return false;
  const Window* inner = &window;
  while (!inner->top_level()) {
    std::shared_ptr<Window> parent = system.find_window_locked(inner->parent);
    if (!parent || !parent->visible) return false;
    inner = parent.get();
  }
  return !inner->minimized();
}

std::shared_ptr<Window> top_of_locked(WindowSystem& system, const std::shared_ptr<Window>& window) {
  std::shared_ptr<Window> top = window;
  while (top && !top->top_level()) top = system.find_window_locked(top->parent);
  return top;
}

HWND local_top_level(HWND window) {
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  std::shared_ptr<Window> top = top_of_locked(system, system.find_window_locked(window));
  return top ? top->handle : nullptr;
}

std::shared_ptr<gdi::Surface> backing_surface(int width, int height) {
  return gdi::Surface::create(
      {std::max(width, 1), std::max(height, 1), gdi::device_format(device::profile().screen_bits)});
}

}  // namespace platform::window

using namespace platform::window;

BOOL GetWindowRect(HWND handle, LPRECT rect) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  *rect = screen_rect_locked(system, *window);
  return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(WindowSystem::get().mutex());
  *rect = {0, 0, window->width(), window->height()};
  return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  RECT rect = screen_rect_locked(system, *window);
  point->x += rect.left;
  point->y += rect.top;
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return place(window, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  return place(window, x, y, width, height, flags);
}
