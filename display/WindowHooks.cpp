#include "display/WindowHooks.h"

#include <mutex>

#include "display/DisplayObject.h"

namespace display {

namespace {

struct HookEntry {
  HWND window;
  WNDPROC previous;
  DisplayObject* display;
};

// Kept packed: a freed place takes the last entry.
struct HookTable {
  std::mutex mutex;
  HookEntry entries[MAX_HOOKED_WINDOWS];
  int count = 0;

  int find_window(HWND window) const {
    for (int index = 0; index < count; ++index)
      if (entries[index].window == window) return index;
    return -1;
  }
  int find_display(const DisplayObject* display) const {
    for (int index = 0; index < count; ++index)
      if (entries[index].display == display) return index;
    return -1;
  }
  void remove(int index) { entries[index] = entries[--count]; }
};

HookTable& table() {
  static HookTable instance;
  return instance;
}

// Removes the entry and restores the window's procedure; none when the window was not hooked.
WNDPROC remove_hook(int index) {
  HookTable& hooks = table();
  HookEntry entry = hooks.entries[index];
  hooks.remove(index);
  SetWindowLongW(entry.window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(entry.previous));
  return entry.previous;
}

LRESULT hook_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous;
  DisplayObject* display;
  {
    HookTable& hooks = table();
    std::lock_guard lock(hooks.mutex);
    int index = hooks.find_window(window);
    if (index < 0) return DefWindowProcW(window, message, wParam, lParam);
    previous = hooks.entries[index].previous;
    display = hooks.entries[index].display;
    // The previous procedure is back in place before it sees the message.
    if (message == WM_DESTROY) remove_hook(index);
  }
  // The display is called outside the lock: its driver may send messages of its own.
  if (message == WM_ACTIVATE) {
    if ((wParam & 0xFFFF) != WA_INACTIVE)
      display->resume();
    else
      display->suspend();
  } else if (message == WM_PAINT) {
    display->repaint();
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

bool hook_window(HWND window, DisplayObject* display) {
  HookTable& hooks = table();
  std::lock_guard lock(hooks.mutex);
  if (hooks.count >= MAX_HOOKED_WINDOWS || hooks.find_window(window) >= 0) return false;
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
  if (!previous) return false;
  hooks.entries[hooks.count++] = HookEntry{window, previous, display};
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&hook_procedure));
  return true;
}

void unhook_window(DisplayObject* display) {
  HookTable& hooks = table();
  std::lock_guard lock(hooks.mutex);
  int index = hooks.find_display(display);
  if (index >= 0) remove_hook(index);
}

int hooked_window_count() {
  HookTable& hooks = table();
  std::lock_guard lock(hooks.mutex);
  return hooks.count;
}

}  // namespace display
