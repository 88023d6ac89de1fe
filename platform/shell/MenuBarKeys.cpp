// The hardware keys the menu bar takes: F1 and F2 (the soft keys) act on the first and second
// button of the bar of the active window, or of the nearest window up its owner chain that has
// one; a key the bar overrides (SHCMBM_OVERRIDEKEY, Back above all) becomes WM_HOTKEY for the
// bar's parent. A soft key acts when it is released. While a popup menu is open every key goes
// to it, and a disabled window on the chain (the owner of a message box) stops the search, so
// that the box gets its keys. The filter runs when the program's thread takes the key, so a
// key typed ahead of a form that is still opening acts on that form's bar; it only posts.
#include <map>
#include <mutex>

#include "platform/shell/MenuBar.h"
#include "platform/shell/Tray.h"
#include "platform/window/Activation.h"
#include "platform/window/Input.h"
#include "platform/window/WindowSystem.h"

namespace platform::shell {
namespace {

// A popup menu's window class: while one shows, keys are its own.
constexpr char16_t popup_menu_class[] = u"#32768";

struct HeldKeys {
  std::mutex mutex;
  std::map<UINT, HWND> bars;  // keys whose press a bar took, and that bar
};

HeldKeys& held() {
  static auto* instance = new HeldKeys;
  return *instance;
}

std::shared_ptr<window::Window> local(HWND handle) { return window::WindowSystem::get().find_window(handle); }

bool popup_menu_showing() {
  window::WindowSystem& system = window::WindowSystem::get();
  std::lock_guard lock(system.mutex());
  for (const std::shared_ptr<window::Window>& window : system.top_level_locked())
    if (window->visible && !window->destroying && window->window_class->name == popup_menu_class) return true;
  return false;
}

// The bar whose keys these are: of the active window or the nearest owner above it.
std::shared_ptr<MenuBar> bar_for_keys() {
  HWND window = active_top_level();
  for (int depth = 0; window && depth < 64; ++depth) {
    std::shared_ptr<window::Window> found = local(window);
    if (!found || !found->enabled()) return nullptr;
    if (std::shared_ptr<MenuBar> bar = menu_bar_owned_by(window)) return bar;
    window = found->owner;
  }
  return nullptr;
}

// As the program has taken its keys so far, the modifiers typed ahead of the key included.
WORD modifiers() {
  WORD mods = 0;
  if (window::input::key_state(VK_MENU)) mods |= MOD_ALT;
  if (window::input::key_state(VK_CONTROL)) mods |= MOD_CONTROL;
  if (window::input::key_state(VK_SHIFT)) mods |= MOD_SHIFT;
  return mods;
}

LPARAM hotkey_parameter(WORD mods, UINT virtual_key) {
  return static_cast<LPARAM>(static_cast<DWORD>(mods) | (static_cast<DWORD>(virtual_key & 0xFFFF) << 16));
}

// The bar that took the key's press, forgotten; null when none did.
std::shared_ptr<MenuBar> release_held(UINT virtual_key) {
  HWND bar;
  {
    std::lock_guard lock(held().mutex);
    auto found = held().bars.find(virtual_key);
    if (found == held().bars.end()) return nullptr;
    bar = found->second;
    held().bars.erase(found);
  }
  return find_menu_bar(bar);
}

// The bar that took the key's press while it is held, null when none did. A bar that went
// while the key was down (its thread ended before the release came) holds nothing.
HWND holder(UINT virtual_key) {
  std::lock_guard lock(held().mutex);
  auto found = held().bars.find(virtual_key);
  if (found == held().bars.end()) return nullptr;
  if (find_menu_bar(found->second)) return found->second;
  held().bars.erase(found);
  return nullptr;
}

void hold(UINT virtual_key, HWND bar) {
  std::lock_guard lock(held().mutex);
  held().bars[virtual_key] = bar;
}

bool soft_key(UINT virtual_key, bool down) {
  WPARAM slot = virtual_key == VK_F1 ? 0 : 1;
  if (!down) {
    std::shared_ptr<MenuBar> bar = release_held(virtual_key);
    if (!bar) return false;
    PostMessageW(bar->window(), soft_key_message, slot, 0);
    return true;
  }
  if (holder(virtual_key)) return true;  // held down: the repeats are the bar's too
  std::shared_ptr<MenuBar> bar = bar_for_keys();
  if (!bar || !IsWindowVisible(bar->window()) || bar->soft_key_button(static_cast<int>(slot)) < 0) return false;
  hold(virtual_key, bar->window());
  PostMessageW(bar->window(), soft_key_message, slot, 1);
  return true;
}

bool overridden_key(UINT virtual_key, bool down) {
  if (!down) {
    std::shared_ptr<MenuBar> bar = release_held(virtual_key);
    if (!bar) return false;
    WORD bits = bar->key_override(virtual_key);
    if (bits & SHMBOF_NOTIFY)
      PostMessageW(bar->parent(), WM_HOTKEY, 0, hotkey_parameter(modifiers() | MOD_KEYUP, virtual_key));
    return (bits & SHMBOF_NODEFAULT) != 0;
  }
  HWND held_by = holder(virtual_key);
  bool repeat = held_by != nullptr;
  std::shared_ptr<MenuBar> bar = repeat ? find_menu_bar(held_by) : bar_for_keys();
  WORD bits = bar ? bar->key_override(virtual_key) : 0;
  if (!bits) return false;
  if (!repeat) {
    hold(virtual_key, bar->window());
    if (bits & SHMBOF_NOTIFY) PostMessageW(bar->parent(), WM_HOTKEY, 0, hotkey_parameter(modifiers(), virtual_key));
  }
  return (bits & SHMBOF_NODEFAULT) != 0;
}

bool filter(UINT virtual_key, bool down, bool) {
  if (all_menu_bars().empty()) {
    std::lock_guard lock(held().mutex);
    held().bars.clear();
    return false;
  }
  if (popup_menu_showing()) {
    // A press the bar took before the menu opened ends quietly.
    return !down && release_held(virtual_key) != nullptr;
  }
  if (virtual_key == VK_F1 || virtual_key == VK_F2) return soft_key(virtual_key, down);
  return overridden_key(virtual_key, down);
}

void activation_changed(HWND) { tray::refresh(); }

}  // namespace

void install_shell_input() {
  window::input::set_key_filter(&filter);
  window::set_activation_listener(&activation_changed);
}

HWND active_top_level() {
  std::shared_ptr<window::Window> window = local(window::activation::active());
  window::WindowSystem& system = window::WindowSystem::get();
  std::lock_guard lock(system.mutex());
  while (window && !window->top_level()) window = system.find_window_locked(window->parent);
  if (!window || window->destroying) return nullptr;
  // A window that is never active (a bar, the title bar) stands for its owner.
  if (window->ex_style & WS_EX_NOACTIVATE) return window->owner;
  return window->handle;
}

}  // namespace platform::shell
