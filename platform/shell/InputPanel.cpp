// Serves: SHSipInfo (SPI_GETSIPINFO, SPI_SETSIPINFO), SHSipPreference (SIP_UP, SIP_DOWN).
// The panel belongs to the process. Up, it is a top-level window (WS_EX_NOACTIVATE, so the
// window being typed into stays active) across the bottom of the work area, just above the
// menu bar, owned by the top-level window that asked for it so that it stays above that
// window; it is raised again whenever it is asked up. It holds a small keyboard: letters,
// comma, full stop, space, Backspace and Enter. The key under the pen when it is lifted types:
// a character is posted to the focus window (else the active window) as WM_CHAR; Backspace and
// Enter are pressed and released as the hardware keys are (the program's TranslateMessage
// makes their WM_CHAR between WM_KEYDOWN and WM_KEYUP). Every
// change of state is announced to the process's windows (WM_SETTINGCHANGE, SPI_SETSIPINFO);
// when the owner goes, the panel goes down with it and that is announced too.
// A Smartphone has no panel: SHSipPreference fails (ERROR_NOT_SUPPORTED), SHSipInfo reports
// it off, with the whole work area visible.
// Not supported: input methods (dwImDataSize is 0), the panel's own button on the menu bar,
// shifted and numeric layouts.
#include "platform/shell/InputPanel.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/shell/ShellHooks.h"
#include "platform/shell/ShellLook.h"
#include "platform/window/Input.h"
#include "platform/window/WindowSystem.h"
#include "win32/aygshell.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace platform::shell {
namespace {

constexpr char16_t panel_class[] = u"InputPanel";
// Sizes at 96 dpi.
constexpr int panel_height = 80;
constexpr int key_font_height = 11;
constexpr int key_gap = 2;

struct Key {
  std::u16string label;
  WPARAM character;  // what a key that only types types
  UINT virtual_key;  // Backspace and Enter: pressed as keys
  RECT rect;
};

struct Panel {
  std::mutex mutex;
  bool up = false;
  HWND window = nullptr;
  HWND owner = nullptr;
  bool taking_down = false;  // the panel's own window is being destroyed on purpose
  int pressed = -1;
};

Panel& panel() {
  static auto* instance = new Panel;
  return *instance;
}

bool has_panel() { return platform::device::profile().platform_type != "SmartPhone"; }

RECT panel_rect() {
  const platform::device::Profile& profile = platform::device::profile();
  RECT work = profile.work_area();
  return {0, work.bottom - look::scaled(panel_height), profile.screen_width, work.bottom};
}

// The keys of a panel of that size: four rows, ten key widths across.
std::vector<Key> layout(int width, int height) {
  struct Row {
    double start;
    std::u16string letters;
  };
  std::vector<Key> keys;
  auto x_at = [&](double units) { return static_cast<LONG>(units * width / 10.0 + 0.5); };
  auto y_at = [&](int row) { return static_cast<LONG>(row * height / 4); };
  auto add = [&](int row, double from, double to, std::u16string label, WPARAM character, UINT virtual_key) {
    keys.push_back({std::move(label), character, virtual_key, {x_at(from), y_at(row), x_at(to), y_at(row + 1)}});
  };
  const Row rows[] = {{0.0, u"qwertyuiop"}, {0.5, u"asdfghjkl"}, {1.5, u"zxcvbnm"}};
  for (int row = 0; row < 3; ++row)
    for (std::size_t i = 0; i < rows[row].letters.size(); ++i) {
      char16_t letter = rows[row].letters[i];
      add(row, rows[row].start + static_cast<double>(i), rows[row].start + static_cast<double>(i) + 1,
          std::u16string(1, letter), letter, 0);
    }
  add(2, 0, 1.5, u",", u',', 0);
  add(2, 8.5, 10, u"\u2190", 8, VK_BACK);
  add(3, 0, 1.5, u".", u'.', 0);
  add(3, 1.5, 8.5, u"", u' ', 0);
  add(3, 8.5, 10, u"\u21B5", 13, VK_RETURN);
  return keys;
}

std::vector<Key> keys_of(HWND window) {
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  return layout(client.right, client.bottom);
}

int key_at(const std::vector<Key>& keys, POINT point) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const RECT& r = keys[i].rect;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void type(const Key& key) {
  if (key.virtual_key) {
    platform::window::input::key(key.virtual_key, true);
    platform::window::input::key(key.virtual_key, false);
    return;
  }
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (target) PostMessageW(target, WM_CHAR, key.character, 1);
}

void paint(HWND window) {
  PAINTSTRUCT paint_info;
  HDC dc = BeginPaint(window, &paint_info);
  if (!dc) return;
  RECT client;
  GetClientRect(window, &client);
  int pressed;
  {
    std::lock_guard lock(panel().mutex);
    pressed = panel().pressed;
  }
  look::Painter painter(dc);
  HFONT font = look::make_font(key_font_height);
  painter.fill(client, look::panel_colour);
  painter.fill({0, 0, client.right, 1}, look::border_colour);
  std::vector<Key> keys = layout(client.right, client.bottom);
  int gap = look::scaled(key_gap);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& key = keys[i];
    RECT face{key.rect.left + gap / 2 + 1, key.rect.top + gap / 2 + 1, key.rect.right - gap / 2,
              key.rect.bottom - gap / 2};
    bool down = static_cast<int>(i) == pressed;
    COLORREF fill = down ? look::accent_colour : key.virtual_key ? look::face_colour : look::window_colour;
    painter.fill(face, fill);
    painter.frame(face, look::border_colour);
    painter.text(key.label, face, font, down ? look::accent_text_colour : look::text_colour,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  DeleteObject(font);
  EndPaint(window, &paint_info);
}

void announce() { platform::window::broadcast_setting_change(SPI_SETSIPINFO); }

void set_pressed(HWND window, int pressed) {
  int before;
  {
    std::lock_guard lock(panel().mutex);
    before = panel().pressed;
    panel().pressed = pressed;
  }
  if (before == pressed) return;
  std::vector<Key> keys = keys_of(window);
  for (int changed : {before, pressed})
    if (changed >= 0) InvalidateRect(window, &keys[static_cast<std::size_t>(changed)].rect, FALSE);
}

int pressed_key() {
  std::lock_guard lock(panel().mutex);
  return panel().pressed;
}

LRESULT panel_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int key = key_at(keys_of(window), point);
      set_pressed(window, key);
      if (key >= 0) SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (pressed_key() >= 0) set_pressed(window, key_at(keys_of(window), point));
      return 0;
    case WM_LBUTTONUP: {
      std::vector<Key> keys = keys_of(window);
      int pressed = pressed_key();
      set_pressed(window, -1);
      if (GetCapture() == window) ReleaseCapture();
      if (pressed >= 0 && key_at(keys, point) == pressed) type(keys[static_cast<std::size_t>(pressed)]);
      return 0;
    }
    case WM_CAPTURECHANGED:
      set_pressed(window, -1);
      return 0;
    case WM_DESTROY: {
      bool went_with_owner;
      {
        std::lock_guard lock(panel().mutex);
        Panel& p = panel();
        went_with_owner = p.window == window && !p.taking_down && p.up;
        if (p.window == window) {
          p.window = nullptr;
          p.owner = nullptr;
          p.pressed = -1;
        }
        if (went_with_owner) p.up = false;
      }
      if (went_with_owner) announce();
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool made_by_this_thread(HWND window) {
  std::shared_ptr<platform::window::Window> found = platform::window::WindowSystem::get().find_window(window);
  return found && found->queue == platform::window::WindowSystem::get().current_queue();
}

void take_down_window(HWND window) {
  if (!window || !IsWindow(window)) return;
  if (made_by_this_thread(window)) {
    {
      std::lock_guard lock(panel().mutex);
      panel().taking_down = true;
    }
    DestroyWindow(window);
    std::lock_guard lock(panel().mutex);
    panel().taking_down = false;
  } else {
    ShowWindow(window, SW_HIDE);
  }
}

// Shows the panel's window for the window that asked (or the active window), made anew when
// another top-level window asks.
void show_window(HWND asking) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = panel_procedure;
    window_class.lpszClassName = panel_class;
    RegisterClassW(&window_class);
  });
  HWND owner = platform::window::local_top_level(asking ? asking : GetActiveWindow());
  HWND window, current_owner;
  {
    std::lock_guard lock(panel().mutex);
    window = panel().window;
    current_owner = panel().owner;
  }
  if (window && (!IsWindow(window) || (owner && owner != current_owner && made_by_this_thread(window)))) {
    take_down_window(window);
    window = nullptr;
  }
  RECT rect = panel_rect();
  if (window) {
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    ShowWindow(window, SW_SHOW);
    return;
  }
  window = CreateWindowExW(WS_EX_NOACTIVATE, panel_class, u"Input Panel", WS_POPUP, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr, nullptr);
  if (!window) return;
  {
    std::lock_guard lock(panel().mutex);
    panel().window = window;
    panel().owner = owner;
  }
  ShowWindow(window, SW_SHOW);
}

void hide_window() {
  HWND window;
  {
    std::lock_guard lock(panel().mutex);
    window = panel().window;
  }
  if (window && IsWindow(window)) ShowWindow(window, SW_HIDE);
}

// Puts the panel up or down, with its window unless the test hooks record it instead.
void set_panel(bool up, HWND asking, bool with_window) {
  bool changed;
  {
    std::lock_guard lock(panel().mutex);
    changed = panel().up != up;
    panel().up = up;
  }
  if (with_window) {
    if (up)
      show_window(asking);
    else
      hide_window();
  }
  if (changed) announce();
}

}  // namespace

void reset_input_panel() {
  HWND window;
  {
    std::lock_guard lock(panel().mutex);
    panel().up = false;
    window = panel().window;
  }
  take_down_window(window);
}

}  // namespace platform::shell

using namespace platform::shell;

BOOL SHSipInfo(UINT action, UINT, LPVOID info, UINT) {
  auto* sip = static_cast<SIPINFO*>(info);
  if (!sip || sip->cbSize < offsetof(SIPINFO, dwImDataSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (action == SPI_SETSIPINFO) {
    if (!has_panel()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    set_panel((sip->fdwFlags & SIPF_ON) != 0, nullptr, !hooks::recording_sip_preferences());
    return TRUE;
  }
  if (action != SPI_GETSIPINFO) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool up;
  {
    std::lock_guard lock(panel().mutex);
    up = panel().up && has_panel();
  }
  RECT work = platform::device::profile().work_area();
  RECT rect = has_panel() ? panel_rect() : RECT{0, 0, 0, 0};
  sip->fdwFlags = up ? SIPF_ON : 0;
  sip->rcVisibleDesktop = up ? RECT{work.left, work.top, work.right, rect.top} : work;
  sip->rcSipRect = rect;
  if (sip->cbSize >= offsetof(SIPINFO, dwImDataSize) + sizeof(DWORD)) sip->dwImDataSize = 0;
  return TRUE;
}

BOOL SHSipPreference(HWND window, int state) {
  if (state != SIP_UP && state != SIP_DOWN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool recorded = hooks::record_sip_preference(window, state);
  if (!has_panel()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  set_panel(state == SIP_UP, window, !recorded);
  return TRUE;
}
