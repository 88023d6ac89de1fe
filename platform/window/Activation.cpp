// Serves: SetFocus, GetFocus, GetActiveWindow, EnableWindow, IsWindowEnabled; the process's
// active window and focus of Activation.h.
// The device's window table records the foreground window. A process that changes it posts
// foreground_notice to a window of each other process whose window gained or lost it, and
// that process's active window follows the table when the notice arrives: the simplest path
// that needs nothing of the message socket but an ordinary post.
// State changes first and the messages follow, so that a procedure that changes the focus
// or the activation again while it handles one of them is not undone afterwards.
// A window of another process made the foreground window here is activated by its own
// process when the notice arrives there, after the call returned.
// Not supported: WA_CLICKACTIVE (a tap activates with WA_ACTIVE), WM_NCACTIVATE, WM_ENABLE,
// WM_CANCELMODE on disabling, SetActiveWindow.
#include "platform/window/Activation.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "platform/device/Device.h"
#include "platform/window/RemoteMessages.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowTable.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace platform::window {
namespace {

struct State {
  // Guarded by WindowSystem::mutex().
  HWND active = nullptr;
  HWND focus = nullptr;
  std::atomic<void (*)(HWND)> listener{nullptr};
};

State& state() {
  static auto* instance = new State;
  return *instance;
}

WPARAM activate_parameter(WORD state, bool minimized) {
  return static_cast<WPARAM>(state) | (minimized ? WPARAM{1} << 16 : 0);
}

// The window is `outer` or lies in it.
bool within_locked(WindowSystem& system, HWND handle, HWND outer) {
  for (std::shared_ptr<Window> window = system.find_window_locked(handle); window;
       window = window->top_level() ? nullptr : system.find_window_locked(window->parent))
    if (window->handle == outer) return true;
  return false;
}

bool may_activate_locked(const Window& window) {
  return window.top_level() && window.visible && !window.destroying && !window.minimized() && window.enabled() &&
         !(window.ex_style & WS_EX_NOACTIVATE);
}

// A focus that stays where it is after a change of the active window.
bool focus_allowed_locked(WindowSystem& system, HWND focus) {
  std::shared_ptr<Window> window = system.find_window_locked(focus);
  if (!window || window->destroying) return false;
  std::shared_ptr<Window> top = top_of_locked(system, window);
  if (!top) return false;
  if (top->handle == state().active) return true;
  return (top->ex_style & WS_EX_NOACTIVATE) && shown_locked(system, *top);
}

bool alive(HWND handle) { return handle && WindowSystem::get().find_window(handle); }

HWND change_focus(HWND next) {
  WindowSystem& system = WindowSystem::get();
  HWND previous;
  {
    std::lock_guard lock(system.mutex());
    previous = state().focus;
    if (previous == next) return previous;
    state().focus = next;
  }
  if (alive(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  if (next && activation::focus() == next && alive(next))
    SendMessageW(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

// After a change of the active window the focus leaves every other top-level window.
void confine_focus() {
  WindowSystem& system = WindowSystem::get();
  HWND focus;
  {
    std::lock_guard lock(system.mutex());
    focus = state().focus;
    if (!focus || focus_allowed_locked(system, focus)) return;
  }
  if (activation::focus() == focus) change_focus(nullptr);
}

// `other` stands for the window activated when it belongs to another process.
void change_active(const std::shared_ptr<Window>& next, HWND other) {
  WindowSystem& system = WindowSystem::get();
  HWND next_handle = next ? next->handle : nullptr;
  HWND previous;
  bool previous_minimized = false;
  {
    std::lock_guard lock(system.mutex());
    previous = state().active;
    if (previous == next_handle) return;
    state().active = next_handle;
    if (std::shared_ptr<Window> window = system.find_window_locked(previous)) previous_minimized = window->minimized();
  }
  if (alive(previous))
    SendMessageW(previous, WM_ACTIVATE, activate_parameter(WA_INACTIVE, previous_minimized),
                 reinterpret_cast<LPARAM>(next_handle ? next_handle : other));
  if (next && activation::active() == next_handle)
    SendMessageW(next_handle, WM_ACTIVATE, activate_parameter(WA_ACTIVE, false), reinterpret_cast<LPARAM>(previous));
  confine_focus();
  if (auto listener = state().listener.load()) listener(activation::active());
}

// The order of this process's windows may have changed: the whole screen is composed again.
void damage_screen() {
  const device::Profile& profile = device::profile();
  screen::damage({0, 0, profile.screen_width, profile.screen_height});
}

// `removed`: a window of this process being destroyed, which leaves the table in the same change.
void raise(const std::shared_ptr<Window>& top, bool make_foreground, HWND removed = nullptr) {
  table::bring_to_top(top->handle, make_foreground, removed);
  damage_screen();
}

std::optional<WindowRecord> foreground_record() {
  HWND foreground = table::foreground();
  return foreground ? table::find(foreground) : std::nullopt;
}

// Tells the process of the window that the foreground changed (nothing for this process).
void notify(const WindowRecord& record) {
  if (record.process == this_process()) return;
  DWORD error = GetLastError();
  remote::post(record, foreground_notice, 0, 0);
  SetLastError(error);  // a process that ended meanwhile is no failure of the caller's
}

void activate_replacing(const std::shared_ptr<Window>& top, HWND removed);
void activate_elsewhere_replacing(const WindowRecord& target, HWND removed);

// The device's home screen lies at the bottom, under every program: it takes the foreground
// only when no window of the device shows above it, so that a home screen started or shown
// while a program is in front leaves that program in front, and drawing. `windows` are the
// device's; `removed` is a window on its way out, which no longer counts.
bool covered_home(HWND home, HWND removed, const std::vector<WindowRecord>& windows) {
  for (const WindowRecord& record : windows)
    if (record.handle != home && record.handle != removed && record.visible && !(record.style & WS_MINIMIZE) &&
        !(record.ex_style & WS_EX_NOACTIVATE))
      return true;
  return false;
}

void activate_next(HWND leaving) {
  WindowSystem& system = WindowSystem::get();
  std::vector<HWND> order = table::own_order();
  const HWND home = table::home_screen();
  std::shared_ptr<Window> next;
  // A window on its way out leaves the table with the change that activates the next one.
  HWND removed = nullptr;
  {
    std::lock_guard lock(system.mutex());
    if (std::shared_ptr<Window> window = system.find_window_locked(leaving); window && window->destroying)
      removed = leaving;
  }
  const std::vector<WindowRecord> windows = table::list();
  // This process's home screen comes up only when no other program shows above it.
  const bool home_here = std::find(order.begin(), order.end(), home) != order.end();
  const HWND held_below = home_here && covered_home(home, leaving, windows) ? home : nullptr;
  {
    std::lock_guard lock(system.mutex());
    for (HWND handle : order) {
      std::shared_ptr<Window> window = system.find_window_locked(handle);
      if (window && handle != leaving && handle != held_below && may_activate_locked(*window)) {
        next = window;
        break;
      }
    }
    // Windows the table could not take lie above the others, the newest on top.
    std::vector<std::shared_ptr<Window>> tops = system.top_level_locked();
    for (auto window = tops.rbegin(); !next && window != tops.rend(); ++window)
      if ((*window)->handle != leaving && may_activate_locked(**window) &&
          std::find(order.begin(), order.end(), (*window)->handle) == order.end())
        next = *window;
  }
  if (next) {
    activate_replacing(next, removed);
    return;
  }
  // Else the program below comes up, as on the device, where minimising a program only sends
  // it back: the topmost window of another program, shown ones first, then minimised ones
  // (their program restores them); the home screen only when no program is left.
  auto may_take = [&](const WindowRecord& record) {
    return record.process != this_process() && record.visible && record.enabled &&
           !(record.ex_style & WS_EX_NOACTIVATE);
  };
  for (bool minimized : {false, true})
    for (const WindowRecord& record : windows)
      if (may_take(record) && record.handle != home && ((record.style & WS_MINIMIZE) != 0) == minimized) {
        activate_elsewhere_replacing(record, removed);
        return;
      }
  for (const WindowRecord& record : windows)
    if (may_take(record) && record.handle == home && !(record.style & WS_MINIMIZE)) {
      activate_elsewhere_replacing(record, removed);
      return;
    }
  change_active(nullptr, nullptr);
  if (removed)
    table::remove(removed);
  else
    table::clear_foreground(leaving);
}

// As activation::activate, with a window being destroyed (`removed`) leaving the table in the
// same change.
void activate_replacing(const std::shared_ptr<Window>& top, HWND removed) {
  if ((top->ex_style & WS_EX_NOACTIVATE) ||
      (top->handle == table::home_screen() && covered_home(top->handle, removed, table::list()))) {
    raise(top, false, removed);
    return;
  }
  std::optional<WindowRecord> previous = foreground_record();
  raise(top, true, removed);
  change_active(top, nullptr);
  if (previous && previous->handle != top->handle && previous->handle != removed) notify(*previous);
}

void activate_elsewhere_replacing(const WindowRecord& target, HWND removed) {
  if (target.ex_style & WS_EX_NOACTIVATE) {
    table::bring_to_top(target.handle, false, removed);
    return;
  }
  std::optional<WindowRecord> previous = foreground_record();
  table::bring_to_top(target.handle, true, removed);
  change_active(nullptr, target.handle);
  notify(target);
  if (previous && previous->process != target.process) notify(*previous);
}

}  // namespace

void set_activation_listener(void (*listener)(HWND active)) { state().listener.store(listener); }

namespace activation {

void activate(const std::shared_ptr<Window>& top) { activate_replacing(top, nullptr); }

void shown(const std::shared_ptr<Window>& top) {
  if (may_activate(*top))
    activate(top);
  else
    raise(top, false);
}

void made_shown(const std::shared_ptr<Window>& top, HWND previous_foreground) {
  damage_screen();
  if (!may_activate(*top)) return;
  change_active(top, nullptr);
  if (!previous_foreground || previous_foreground == top->handle) return;
  if (std::optional<WindowRecord> previous = table::find(previous_foreground)) notify(*previous);
}

void activate_elsewhere(const WindowRecord& target) { activate_elsewhere_replacing(target, nullptr); }

void follow_foreground() {
  HWND foreground = table::foreground();
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<Window> window = system.find_window(foreground);
  bool restore = false;
  {
    std::lock_guard lock(system.mutex());
    if (window && (!window->top_level() || window->destroying || (window->ex_style & WS_EX_NOACTIVATE)))
      window = nullptr;
    restore = window && window->visible && window->minimized();
  }
  // A minimised window made the foreground window comes back; showing it activates it.
  if (restore) {
    ShowWindow(foreground, SW_SHOWNORMAL);
    return;
  }
  change_active(window, foreground);
}

void leave(const std::shared_ptr<Window>& window) {
  WindowSystem& system = WindowSystem::get();
  bool was_active;
  {
    std::lock_guard lock(system.mutex());
    was_active = state().active == window->handle;
  }
  if (was_active) activate_next(window->handle);
  // Whatever the activation did, the focus does not stay in a window that no longer shows.
  HWND focus, refuge = nullptr;
  {
    std::lock_guard lock(system.mutex());
    focus = state().focus;
    if (!focus || !within_locked(system, focus, window->handle)) return;
    if (!window->top_level())
      refuge = window->parent;
    else if (state().active != window->handle)
      refuge = state().active;
  }
  change_focus(refuge);
}

void forget(HWND window) {
  bool changed;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    if (state().focus == window) state().focus = nullptr;
    changed = state().active == window;
    if (changed) state().active = nullptr;
  }
  if (changed) {
    if (auto listener = state().listener.load()) listener(nullptr);
  }
}

HWND active() {
  std::lock_guard lock(WindowSystem::get().mutex());
  return state().active;
}

HWND focus() {
  std::lock_guard lock(WindowSystem::get().mutex());
  return state().focus;
}

bool may_activate(const Window& window) {
  std::lock_guard lock(WindowSystem::get().mutex());
  return may_activate_locked(window);
}

HWND key_window() {
  std::vector<screen::Layer> layers = screen::shown_layers();
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  std::shared_ptr<Window> target;
  std::shared_ptr<Window> active = system.find_window_locked(state().active);
  if (active && (active->destroying || !shown_locked(system, *active))) active = nullptr;
  std::shared_ptr<Window> focus = system.find_window_locked(state().focus);
  if (focus && shown_locked(system, *focus) && focus_allowed_locked(system, focus->handle))
    target = focus;
  else if (active)
    target = active;
  else if (!layers.empty())
    target = layers.back().window;
  if (!target) return nullptr;
  for (std::shared_ptr<Window> inner = target; inner;
       inner = inner->top_level() ? nullptr : system.find_window_locked(inner->parent))
    if (!inner->enabled()) return nullptr;
  return target->handle;
}

}  // namespace activation
}  // namespace platform::window

using namespace platform::window;

HWND SetFocus(HWND handle) {
  HWND before = activation::focus();
  if (!handle) {
    change_focus(nullptr);
    return before;
  }
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<Window> window = system.find_window(handle);
  std::shared_ptr<Window> top;
  bool activate = false;
  if (window) {
    std::lock_guard lock(system.mutex());
    if (window->destroying) {
      window = nullptr;
    } else {
      top = top_of_locked(system, window);
      activate =
          top && top->handle != state().active && !(top->ex_style & WS_EX_NOACTIVATE) && shown_locked(system, *top);
    }
  }
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (activate) activation::activate(top);
  // The activation's messages may have destroyed it.
  if (alive(handle)) change_focus(handle);
  return before;
}

HWND GetFocus() { return activation::focus(); }

HWND GetActiveWindow() { return activation::active(); }

BOOL EnableWindow(HWND handle, BOOL enable) {
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<Window> window = system.find_window(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD before = enable ? window->style.fetch_and(~WS_DISABLED) : window->style.fetch_or(WS_DISABLED);
  bool was_disabled = (before & WS_DISABLED) != 0;
  if (was_disabled != (enable != FALSE)) return was_disabled ? TRUE : FALSE;
  if (window->top_level()) {
    DWORD style = window->style;
    republish(*window, [&](WindowRecord& r) {
      r.enabled = enable != FALSE;
      r.style = style;
    });
  }
  if (!enable && !window->top_level()) {
    // A disabled child keeps no focus; a disabled top-level window keeps it, as a modal
    // window's owner does until the modal window is activated.
    bool holds_focus;
    {
      std::lock_guard lock(system.mutex());
      holds_focus = state().focus && within_locked(system, state().focus, handle);
    }
    if (holds_focus) change_focus(nullptr);
  }
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
  if (std::shared_ptr<Window> window = WindowSystem::get().find_window(handle)) return window->enabled() ? TRUE : FALSE;
  if (auto record = table::find(handle)) return record->enabled ? TRUE : FALSE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
