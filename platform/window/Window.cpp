// Serves: RegisterClassW, CreateWindowExW, DestroyWindow, DefWindowProcW, CallWindowProcW,
// GetWindowLongW/SetWindowLongW (GWL_WNDPROC), GetClassNameW, GetWindowTextW, SetWindowTextW,
// GetParent, IsWindow, ShowWindow, IsWindowVisible, SetForegroundWindow, GetForegroundWindow,
// EnumWindows; the queue, timer and message calls are in Messages.cpp, painting in
// Painting.cpp, geometry in Geometry.cpp, pen capture and input in Input.cpp, cursors in
// Cursor.cpp, the process's screen in Screen.cpp.
// Top-level windows are published in the device's window table, so every process sees them
// (EnumWindows, GetClassNameW, GetWindowTextW, GetParent, IsWindow, IsWindowVisible,
// SetForegroundWindow); the other calls act on this process's windows only.
// Showing, hiding, creating and destroying windows repaint what changes (Painting.cpp); the
// first top-level window shown starts the presenter. DefWindowProcW validates on WM_PAINT
// and erases with the class's background brush on WM_ERASEBKGND.
// Not supported: WM_CREATE/WM_NCCREATE and creation parameters, class atoms in place of
// names, cbClsExtra/cbWndExtra, window indexes other than GWL_WNDPROC, WM_ACTIVATE and focus
// changes on activation (SetForegroundWindow only reorders), WM_SHOWWINDOW, WM_MOVE.
#include <algorithm>
#include <atomic>
#include <functional>

#include "platform/device/Device.h"
#include "platform/present/Presenter.h"
#include "platform/window/Input.h"
#include "platform/window/MessageServer.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowTable.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace platform::window {
namespace {

std::atomic<ATOM> next_atom{0xC000};

std::u16string_view text_of(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Copies as much as fits with a terminating zero; returns the characters copied.
int copy_out(std::u16string_view text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

bool is_name(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) >= 0x10000; }

std::shared_ptr<Window> local_window(HWND handle) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

bool on_calling_thread(const Window& window) { return window.queue == WindowSystem::get().current_queue(); }

WindowRecord record_of(const Window& window) {
  WindowRecord record;
  record.handle = window.handle;
  record.process = this_process();
  record.thread_id = window.queue->thread_id();
  record.style = window.style;
  record.owner = window.owner;
  record.visible = window.visible;
  record.enabled = (window.style & WS_DISABLED) == 0;
  record.class_name = window.window_class->name;
  record.title = window.title;
  return record;
}

// Changes a published window's entry in the device's table.
void republish(const Window& window, const std::function<void(WindowRecord&)>& change) {
  unsigned generation;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    generation = window.published_generation;
  }
  if (generation != 0 && generation == device::generation()) table::update(window.handle, change);
}

HWND top_level_of(std::shared_ptr<Window> window) {
  while (window && !window->top_level()) window = WindowSystem::get().find_window(window->parent);
  return window ? window->handle : nullptr;
}

// Owned windows go first; the window gets WM_DESTROY before its children do.
void destroy(const std::shared_ptr<Window>& window) {
  WindowSystem& system = WindowSystem::get();
  bool was_visible;
  RECT area;
  {
    std::lock_guard lock(system.mutex());
    if (window->destroying) return;  // already on its way out, e.g. called again from WM_DESTROY
    window->destroying = true;
    was_visible = window->visible;
    window->visible = false;
    area = window->rect;
  }
  system.layout_changed();
  if (was_visible) uncover(window, area);
  for (auto& owned : system.owned_by(window->handle))
    if (on_calling_thread(*owned)) destroy(owned);
  window->queue->kill_timers(window->handle);
  call_procedure(window, WM_DESTROY, 0, 0);
  for (auto& child : system.children_of(window->handle)) destroy(child);
  forget_window(window);
}

// CW_USEDEFAULT as the device resolves it: a top-level window at (0, 0); as a width, the
// screen's size for a top-level window without WS_POPUP, nothing for other windows.
RECT initial_rect(DWORD style, int x, int y, int width, int height) {
  auto given = [](int value) { return value == CW_USEDEFAULT ? 0 : value; };
  if (x == CW_USEDEFAULT) y = 0;
  x = given(x);
  y = given(y);
  if (width == CW_USEDEFAULT) {
    bool overlapped = (style & (WS_CHILD | WS_POPUP)) == 0;
    const platform::device::Profile& profile = platform::device::profile();
    width = overlapped ? profile.screen_width : 0;
    height = overlapped ? profile.screen_height : 0;
  }
  width = std::max(given(width), 0);
  height = std::max(given(height), 0);
  return {x, y, x + width, y + height};
}

// A window that starts to show paints itself whole.
void shown(const std::shared_ptr<Window>& window) {
  invalidate(window, nullptr, true);
  if (!window->top_level()) return;
  RECT area;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    area = window->rect;
  }
  screen::damage(area);
  platform::present::window_shown();
}

}  // namespace
}  // namespace platform::window

using namespace platform::window;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (!windowClass || !windowClass->lpfnWndProc || !is_name(windowClass->lpszClassName) ||
      !windowClass->lpszClassName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto registered = std::make_shared<WindowClass>();
  registered->name = windowClass->lpszClassName;
  registered->style = windowClass->style;
  registered->procedure = windowClass->lpfnWndProc;
  registered->instance = windowClass->hInstance;
  registered->icon = windowClass->hIcon;
  registered->cursor = windowClass->hCursor;
  registered->background = windowClass->hbrBackground;
  if (!WindowSystem::get().add_class(std::move(registered))) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  return next_atom++;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID) {
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<const WindowClass> window_class = is_name(className) ? system.find_class(className) : nullptr;
  if (!window_class) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->window_class = window_class;
  window->style = style;
  window->ex_style = exStyle;
  if (style & WS_CHILD) {
    std::shared_ptr<Window> parent_window = system.find_window(parent);
    if (!parent_window) {
      SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    window->parent = parent;
  } else if (parent) {
    // The owner of a top-level window is always a top-level window.
    std::shared_ptr<Window> owner = system.find_window(parent);
    if (owner) {
      window->owner = top_level_of(owner);
    } else if (table::find(parent)) {
      window->owner = parent;
    } else {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  window->instance = instance;
  window->menu = menu;
  window->rect = initial_rect(style, x, y, width, height);
  if (window->top_level()) {
    window->surface = backing_surface(window->width(), window->height());
    if (!window->surface) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  window->queue = system.current_queue();
  window->procedure = window_class->procedure;
  window->title = text_of(windowName);
  window->visible = (style & WS_VISIBLE) != 0;
  window->handle = table::allocate_handle(system.last_handle());
  system.add_window(window);
  if (window->top_level()) {
    remote::ensure_endpoint();
    unsigned generation = platform::device::generation();
    if (table::publish(record_of(*window))) {
      std::lock_guard lock(system.mutex());
      window->published_generation = generation;
    }
  }
  system.layout_changed();
  if (window->visible) shown(window);
  return window->handle;
}

BOOL DestroyWindow(HWND handle) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(handle);
  if (!window) {
    SetLastError(table::find(handle) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!on_calling_thread(*window)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  destroy(window);
  return TRUE;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_SETTEXT: {
      std::shared_ptr<Window> window = local_window(handle);
      if (!window) return FALSE;
      std::u16string title(text_of(reinterpret_cast<LPCWSTR>(lParam)));
      {
        std::lock_guard lock(WindowSystem::get().mutex());
        window->title = title;
      }
      if (window->top_level()) republish(*window, [&](WindowRecord& r) { r.title = title; });
      return TRUE;
    }
    case WM_GETTEXT: {
      std::shared_ptr<Window> window = local_window(handle);
      if (!window) return 0;
      std::u16string title;
      {
        std::lock_guard lock(WindowSystem::get().mutex());
        title = window->title;
      }
      return copy_out(title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, INT32_MAX)));
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(handle, &paint)) EndPaint(handle, &paint);
      return 0;
    }
    case WM_ERASEBKGND: {
      std::shared_ptr<Window> window = local_window(handle);
      RECT client;
      if (!window || !window->window_class->background || !GetClientRect(handle, &client)) return 0;
      return FillRect(reinterpret_cast<HDC>(wParam), &client, window->window_class->background) ? 1 : 0;
    }
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongW(HWND handle, int index) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return 0;
  if (index != GWL_WNDPROC) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  std::lock_guard lock(WindowSystem::get().mutex());
  return reinterpret_cast<LONG_PTR>(window->procedure);
}

LONG_PTR SetWindowLongW(HWND handle, int index, LONG_PTR value) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return 0;
  if (index != GWL_WNDPROC || value == 0) {
    SetLastError(index != GWL_WNDPROC ? ERROR_INVALID_INDEX : ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(WindowSystem::get().mutex());
  WNDPROC previous = window->procedure;
  window->procedure = reinterpret_cast<WNDPROC>(value);
  return reinterpret_cast<LONG_PTR>(previous);
}

int GetClassNameW(HWND handle, LPWSTR className, int maxCount) {
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle))
    return copy_out(window->window_class->name, className, maxCount);
  if (auto record = table::find(handle)) return copy_out(record->class_name, className, maxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

int GetWindowTextW(HWND handle, LPWSTR text, int maxCount) {
  if (!text || maxCount <= 0) return 0;
  text[0] = 0;
  if (WindowSystem::get().find_window(handle))
    return static_cast<int>(
        SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
  if (auto record = table::find(handle)) return copy_out(record->title, text, maxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
  if (!WindowSystem::get().find_window(handle)) {
    SetLastError(table::find(handle) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

HWND GetParent(HWND handle) {
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle)) {
    if (!window->top_level()) return window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
  }
  if (auto record = table::find(handle)) return (record->style & WS_POPUP) ? record->owner : nullptr;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

BOOL IsWindow(HWND handle) {
  if (!handle) return FALSE;
  return WindowSystem::get().find_window(handle) || table::find(handle) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int command) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  bool visible = command != SW_HIDE;
  bool was_visible;
  RECT area;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    was_visible = window->visible;
    window->visible = visible;
    area = window->rect;
  }
  if (visible != was_visible) {
    WindowSystem::get().layout_changed();
    if (window->top_level()) republish(*window, [&](WindowRecord& r) { r.visible = visible; });
    if (visible)
      shown(window);
    else
      uncover(window, area);
  }
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) {
  WindowSystem& system = WindowSystem::get();
  if (std::shared_ptr<Window> window = system.find_window(handle)) {
    // A window shows only when every window it lies in shows too.
    for (; window; window = window->top_level() ? nullptr : system.find_window(window->parent)) {
      std::lock_guard lock(system.mutex());
      if (!window->visible) return FALSE;
    }
    return TRUE;
  }
  auto record = table::find(handle);
  return record && record->visible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND handle) {
  HWND top = handle;
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle)) top = top_level_of(window);
  if (!top || !table::bring_to_top(top)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (WindowSystem::get().find_window(top)) {
    // The order of this process's windows may have changed: the whole screen is composed again.
    const platform::device::Profile& profile = platform::device::profile();
    screen::damage({0, 0, profile.screen_width, profile.screen_height});
  }
  return TRUE;
}

HWND GetForegroundWindow() { return table::foreground(); }

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const WindowRecord& record : table::list())
    if (!callback(record.handle, lParam)) return FALSE;
  return TRUE;
}
