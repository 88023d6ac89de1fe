// Serves: RegisterClassW, UnregisterClassW, CreateWindowExW, DestroyWindow, DefWindowProcW,
// CallWindowProcW, GetWindowLongW/SetWindowLongW (GWL_WNDPROC), GetClassNameW,
// GetWindowTextW, SetWindowTextW, GetParent, SetParent, IsWindow, GetWindowThreadProcessId,
// ShowWindow, IsWindowVisible, IsIconic, SetForegroundWindow, GetForegroundWindow,
// EnumWindows, FindWindowW; the queue, timer and message calls are in Messages.cpp, painting
// in Painting.cpp, geometry in Geometry.cpp, pen capture and input in Input.cpp, activation
// and focus in Activation.cpp, settings broadcasts in Settings.cpp, cursors in Cursor.cpp,
// the process's screen in Screen.cpp.
// GetWindowTextLengthW (WM_GETTEXTLENGTH) measures a title as GetWindowTextW reads it.
// Top-level windows are published in the device's window table, so every process sees them
// (EnumWindows, FindWindowW, GetClassNameW, GetWindowTextW, GetParent, IsWindow,
// IsWindowVisible, IsIconic, IsWindowEnabled, GetWindowThreadProcessId, SetForegroundWindow);
// the other calls act on this process's windows only. When the table cannot take a new
// top-level window (its file cannot be rewritten), CreateWindowExW fails with
// ERROR_NOT_ENOUGH_MEMORY.
// Showing, hiding, creating and destroying windows repaint what changes (Painting.cpp) and
// move the activation (Activation.cpp). DefWindowProcW validates on WM_PAINT, erases with
// the class's background brush on WM_ERASEBKGND and focuses a window activated by
// WM_ACTIVATE. SetForegroundWindow on a WS_EX_NOACTIVATE window raises it without activating
// it.
// Not supported: WM_CREATE/WM_NCCREATE and creation parameters, class atoms in place of
// names, cbClsExtra/cbWndExtra, window indexes other than GWL_WNDPROC, WM_SHOWWINDOW,
// WM_MOVE, minimising child windows (SW_MINIMIZE shows them), SetParent of a top-level window
// to a parent.
#include <algorithm>
#include <atomic>
#include <functional>

#include "platform/device/Device.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/window/Activation.h"
#include "platform/window/Input.h"
#include "platform/window/MessageServer.h"
#include "platform/window/Screen.h"
#include "platform/window/Settings.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowTable.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/locale.h"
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

std::shared_ptr<Window> top_of(const std::shared_ptr<Window>& window) {
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  return top_of_locked(system, window);
}

HWND top_level_of(const std::shared_ptr<Window>& window) {
  std::shared_ptr<Window> top = top_of(window);
  return top ? top->handle : nullptr;
}

// False when the device's table could not take the window (its file cannot be rewritten). A
// window that will be activated as it shows becomes the foreground window in the same change;
// the one it follows goes to `previous_foreground`.
bool publish(const std::shared_ptr<Window>& window, bool make_foreground = false, HWND* previous_foreground = nullptr) {
  WindowSystem& system = WindowSystem::get();
  remote::ensure_endpoint();
  settings::watch_profile();
  unsigned generation = platform::device::generation();
  WindowRecord record;
  {
    std::lock_guard lock(system.mutex());
    record = record_of(*window);
  }
  if (!table::publish(record, make_foreground, previous_foreground)) return false;
  std::lock_guard lock(system.mutex());
  window->published_generation = generation;
  return true;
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
  // It can still take messages: the activation and the focus leave it first.
  activation::leave(window);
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
void appear(const std::shared_ptr<Window>& window) {
  invalidate(window, nullptr, true);
  if (!window->top_level()) return;
  RECT area;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    area = window->rect;
  }
  screen::damage(area);
}

LPARAM size_parameter(const Window& window) {
  std::lock_guard lock(WindowSystem::get().mutex());
  return static_cast<LPARAM>((static_cast<DWORD>(window.height() & 0xFFFF) << 16) |
                             static_cast<DWORD>(window.width() & 0xFFFF));
}

// A child becomes a top-level window where it lies on the screen, with a surface of its own.
HWND detach(const std::shared_ptr<Window>& window) {
  WindowSystem& system = WindowSystem::get();
  HWND former;
  RECT area;
  bool was_shown;
  {
    std::lock_guard gdi_lock(platform::gdi::gdi_mutex());
    std::lock_guard lock(system.mutex());
    if (window->top_level() || window->destroying) return nullptr;
    std::shared_ptr<platform::gdi::Surface> surface = backing_surface(window->width(), window->height());
    if (!surface) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    former = window->parent;
    area = window->rect;
    was_shown = shown_locked(system, *window);
    window->rect = screen_rect_locked(system, *window);
    window->surface = std::move(surface);
    window->parent = nullptr;
    window->owner = nullptr;
    window->style = (window->style & ~WS_CHILD) | WS_POPUP;
  }
  system.layout_changed();
  publish(window);
  if (std::shared_ptr<Window> parent = system.find_window(former); parent && was_shown) invalidate(parent, &area, true);
  bool visible;
  {
    std::lock_guard lock(system.mutex());
    visible = window->visible;
  }
  if (visible)
    appear(window);
  else
    invalidate(window, nullptr, true);
  return former;
}

// A child moves under another parent of this process, keeping its place in the client area.
HWND adopt(const std::shared_ptr<Window>& window, HWND new_parent) {
  WindowSystem& system = WindowSystem::get();
  HWND former;
  RECT area;
  bool was_shown;
  {
    std::lock_guard lock(system.mutex());
    std::shared_ptr<Window> parent = system.find_window_locked(new_parent);
    bool cycle = false;
    for (std::shared_ptr<Window> inner = parent; inner && !cycle;
         inner = inner->top_level() ? nullptr : system.find_window_locked(inner->parent))
      cycle = inner == window;
    if (!parent || parent->destroying || cycle || window->top_level() || window->destroying) {
      SetLastError(parent ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    former = window->parent;
    area = window->rect;
    was_shown = shown_locked(system, *window);
    window->parent = new_parent;
  }
  system.layout_changed();
  if (std::shared_ptr<Window> parent = system.find_window(former); parent && was_shown) invalidate(parent, &area, true);
  invalidate(window, nullptr, true);
  return former;
}

std::u16string upper(std::u16string_view text) {
  std::u16string key(text);
  CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

}  // namespace

WindowRecord record_of(const Window& window) {
  WindowRecord record;
  record.handle = window.handle;
  record.process = this_process();
  record.thread_id = window.queue->thread_id();
  record.style = window.style;
  record.ex_style = window.ex_style;
  record.owner = window.owner;
  record.visible = window.visible;
  record.enabled = window.enabled();
  record.class_name = window.window_class->name;
  record.title = window.title;
  return record;
}

void republish(const Window& window, const std::function<void(WindowRecord&)>& change) {
  unsigned generation;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    generation = window.published_generation;
  }
  if (generation != 0 && generation == device::generation()) table::update(window.handle, change);
}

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

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!is_name(className)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (DWORD error = WindowSystem::get().remove_class(className)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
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
  // A top-level window that no other program could find would break single-instance starts:
  // without room in the device's table the window is not made, as without memory for it.
  // A window that shows at once goes into the table where showing it puts it: one change.
  const bool activated = window->top_level() && window->visible && activation::may_activate(*window);
  HWND previous_foreground = nullptr;
  if (window->top_level() && !publish(window, activated, &previous_foreground)) {
    system.remove_window(window->handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  system.layout_changed();
  if (window->visible) {
    appear(window);
    if (window->top_level()) activation::made_shown(window, previous_foreground);
  }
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
    case WM_GETTEXTLENGTH: {
      std::shared_ptr<Window> window = local_window(handle);
      if (!window) return 0;
      std::lock_guard lock(WindowSystem::get().mutex());
      return static_cast<LRESULT>(window->title.size());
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
    case WM_ACTIVATE:
      if ((wParam & 0xFFFF) != WA_INACTIVE && (wParam >> 16) == 0) SetFocus(handle);
      return 0;
    case WM_IME_COMPOSITION:
      // Leaves the result to the window (win32/window.h says why).
      return 0;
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

int GetWindowTextLengthW(HWND handle) {
  if (WindowSystem::get().find_window(handle))
    return static_cast<int>(std::clamp<LRESULT>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0), 0, INT32_MAX));
  if (auto record = table::find(handle)) return static_cast<int>(record->title.size());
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
    std::lock_guard lock(WindowSystem::get().mutex());
    if (!window->top_level()) return window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
  }
  if (auto record = table::find(handle)) return (record->style & WS_POPUP) ? record->owner : nullptr;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

HWND SetParent(HWND handle, HWND newParent) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return nullptr;
  if (!on_calling_thread(*window)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return newParent ? adopt(window, newParent) : detach(window);
}

BOOL IsWindow(HWND handle) {
  if (!handle) return FALSE;
  return WindowSystem::get().find_window(handle) || table::find(handle) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle)) {
    if (processId) *processId = GetCurrentProcessId();
    return window->queue->thread_id();
  }
  if (auto record = table::find(handle)) {
    if (processId) *processId = static_cast<DWORD>(record->process.pid);
    return record->thread_id;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL ShowWindow(HWND handle, int command) {
  std::shared_ptr<Window> window = local_window(handle);
  if (!window) return FALSE;
  WindowSystem& system = WindowSystem::get();
  const bool top = window->top_level();
  const bool hide = command == SW_HIDE;
  const bool minimize = command == SW_MINIMIZE && top;
  bool was_visible, was_minimized;
  RECT area;
  {
    std::lock_guard lock(system.mutex());
    was_visible = window->visible;
    was_minimized = window->minimized();
    area = window->rect;
    window->visible = !hide;
    if (minimize)
      window->style |= WS_MINIMIZE;
    else if (!hide)
      window->style &= ~WS_MINIMIZE;  // every showing command restores
  }
  const bool was_shown = was_visible && !was_minimized;
  const bool now_minimized = minimize || (hide && was_minimized);
  const bool now_shown = !hide && !now_minimized;
  if (was_visible == hide || was_minimized != now_minimized) {
    system.layout_changed();
    if (top) {
      DWORD style = window->style;
      republish(*window, [&](WindowRecord& r) {
        r.visible = !hide;
        r.style = style;
      });
    }
  }
  if (was_shown && !now_shown) uncover(window, area);
  if (!was_shown && now_shown) appear(window);
  if (!now_shown) activation::leave(window);
  if (now_minimized && !was_minimized) SendMessageW(handle, WM_SIZE, SIZE_MINIMIZED, size_parameter(*window));
  if (was_minimized && now_shown) SendMessageW(handle, WM_SIZE, SIZE_RESTORED, size_parameter(*window));
  if (now_shown && top) activation::shown(window);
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

BOOL IsIconic(HWND handle) {
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle))
    return window->minimized() ? TRUE : FALSE;
  auto record = table::find(handle);
  return record && (record->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND handle) {
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle)) {
    std::shared_ptr<Window> top = top_of(window);
    if (!top) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    activation::activate(top);
    return TRUE;
  }
  if (auto record = table::find(handle)) {
    activation::activate_elsewhere(*record);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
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

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (className && !is_name(className)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::u16string wanted_class = className ? upper(className) : std::u16string();
  for (const WindowRecord& record : table::list()) {
    if (className && upper(record.class_name) != wanted_class) continue;
    if (windowName && record.title != windowName) continue;
    return record.handle;
  }
  return nullptr;
}
