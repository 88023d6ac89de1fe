// Serves: SHDoneButton, SHFullScreen (SHFS_SHOW/HIDETASKBAR, SHFS_SHOW/HIDESIPBUTTON); the
// title bar window of class "tray" (FindWindowW(L"tray", L"tray") finds it).
// Look: on a Pocket PC a blue strip with the active window's title and, when asked for, an
// "ok" button at the right; on a Smartphone a dark strip with a signal gauge, the title, the
// time and a battery. The time is redrawn at each minute boundary by a timer, never polled.
// The states are per window and hold while their window is active; the title is read again
// on a refresh (WM_USER with wParam 4), on every change of the active window, and whenever
// SHDoneButton or SHFullScreen changes something.
// Not supported: the other SHFS_ and SHDB_ flags, notification icons, the start menu.
#include "platform/shell/Tray.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/MenuBarDrawing.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"
#include "win32/locale.h"
#include "win32/menu.h"
#include "win32/menubar.h"
#include "win32/shell.h"

namespace platform::shell::tray {
namespace {

constexpr UINT_PTR clock_timer = 1;

namespace colours {
constexpr COLORREF pocket_top = RGB(0x2C, 0x63, 0xB5), pocket_bottom = RGB(0x10, 0x35, 0x74);
constexpr COLORREF pocket_edge = RGB(0x0A, 0x22, 0x4C);
constexpr COLORREF ok_border = RGB(0xC9, 0xD9, 0xF0), ok_face = RGB(0x23, 0x5A, 0xAE);
constexpr COLORREF ok_pressed = RGB(0x5B, 0x93, 0xE0);
constexpr COLORREF phone_top = RGB(0x33, 0x38, 0x40), phone_bottom = RGB(0x0F, 0x11, 0x14);
constexpr COLORREF phone_edge = RGB(0x4F, 0x56, 0x60);
constexpr COLORREF text = RGB(0xFF, 0xFF, 0xFF), faint = RGB(0x8C, 0x93, 0x9D);
}  // namespace colours

struct FullScreen {
  bool taskbar_hidden = false;
  bool sip_hidden = false;
};

struct State {
  std::mutex creation;  // held while the title bar is made or replaced
  std::mutex mutex;
  HWND window = nullptr;
  unsigned generation = 0;
  std::map<HWND, bool> done;
  std::map<HWND, FullScreen> full_screen;
  std::vector<testing::FullScreenCall> calls;
  // What the title bar shows, as it read it last.
  HWND target = nullptr;
  std::u16string title;
  std::u16string clock;
  bool ok = false;
  bool ok_pressed = false;
  bool ok_pressed_inside = false;
};

State& state() {
  static auto* instance = new State;
  return *instance;
}

bool alive(HWND handle) {
  std::shared_ptr<window::Window> found = window::WindowSystem::get().find_window(handle);
  if (!found) return false;
  std::lock_guard lock(window::WindowSystem::get().mutex());
  return !found->destroying;
}

std::u16string title_of(HWND handle) {
  std::shared_ptr<window::Window> found = window::WindowSystem::get().find_window(handle);
  if (!found) return {};
  std::lock_guard lock(window::WindowSystem::get().mutex());
  return found->title;
}

POINT point_of(LPARAM lParam) {
  return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

bool inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The OK button in the title bar's client area.
RECT ok_rect(HWND tray) {
  RECT client{0, 0, 0, 0};
  GetClientRect(tray, &client);
  int s = drawing::scale(), h = client.bottom, margin = 3 * s;
  int width = std::max(h * 3 / 2, 24 * s);
  return {client.right - margin - width, margin, client.right - margin, h - margin};
}

void schedule_clock(HWND tray) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  UINT until_next_minute = 60000 - (now.wSecond * 1000u + now.wMilliseconds);
  SetTimer(tray, clock_timer, until_next_minute, nullptr);
}

std::u16string clock_text() {
  WCHAR text[32] = {};
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, text, 32)) return {};
  return text;
}

// Reads the active window's title and states; shows or hides the title bar to match.
void reread(HWND tray) {
  HWND active = active_top_level();
  std::u16string title = title_of(active);
  bool hidden;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.done, [](const auto& entry) { return !alive(entry.first); });
    std::erase_if(s.full_screen, [](const auto& entry) { return !alive(entry.first); });
    s.target = active;
    s.title = title;
    s.ok = !drawing::smartphone() && active && s.done[active];
    hidden = active && s.full_screen[active].taskbar_hidden;
  }
  if (hidden == (IsWindowVisible(tray) != FALSE)) ShowWindow(tray, hidden ? SW_HIDE : SW_SHOW);
  InvalidateRect(tray, nullptr, FALSE);
  // The bars' input-panel buttons follow the full-screen state too.
  for (const std::shared_ptr<MenuBar>& bar : all_menu_bars()) InvalidateRect(bar->window(), nullptr, FALSE);
}

void paint_pocket(HDC dc, HWND tray, const RECT& client, const std::u16string& title, bool ok, bool ok_down) {
  const int s = drawing::scale(), h = client.bottom, w = client.right;
  drawing::gradient(dc, client, colours::pocket_top, colours::pocket_bottom);
  drawing::fill(dc, {0, h - s, w, h}, colours::pocket_edge);
  int pad = std::max(4 * s, h / 4);
  RECT button = ok_rect(tray);
  drawing::Font font(dc, std::max(8 * s, h / 2), true);
  drawing::text(dc, title, {pad, 0, (ok ? button.left : w) - pad, h - s}, DT_LEFT, colours::text);
  if (!ok) return;
  int radius = 3 * s;
  drawing::rounded(dc, button, radius, colours::ok_border);
  drawing::rounded(dc, {button.left + s, button.top + s, button.right - s, button.bottom - s}, radius,
                   ok_down ? colours::ok_pressed : colours::ok_face);
  drawing::text(dc, u"ok", button, DT_CENTER, colours::text);
}

void paint_phone(HDC dc, const RECT& client, const std::u16string& title, const std::u16string& clock) {
  const int s = drawing::scale(), h = client.bottom, w = client.right;
  drawing::gradient(dc, client, colours::phone_top, colours::phone_bottom);
  drawing::fill(dc, {0, h - s, w, h}, colours::phone_edge);
  int pad = std::max(3 * s, h / 6);
  // The signal gauge: four bars rising to the right, the last one faint.
  int base = (h + 9 * s) / 2;
  int x = pad;
  for (int bar = 0; bar < 4; ++bar) {
    int height = (3 + 2 * bar) * s;
    drawing::fill(dc, {x, base - height, x + 2 * s, base}, bar < 3 ? colours::text : colours::faint);
    x += 3 * s;
  }
  int title_left = x + pad;
  // The battery at the right: a frame with a nub and its charge.
  int battery_right = w - pad, battery_width = 12 * s, battery_height = 7 * s;
  int top = (h - battery_height) / 2;
  RECT body{battery_right - battery_width, top, battery_right - s, top + battery_height};
  drawing::fill(dc, body, colours::text);
  drawing::fill(dc, {body.left + s, body.top + s, body.right - s, body.bottom - s}, colours::phone_bottom);
  drawing::fill(dc, {body.left + 2 * s, body.top + 2 * s, body.right - 4 * s, body.bottom - 2 * s}, colours::text);
  drawing::fill(dc, {body.right, top + 2 * s, battery_right, top + battery_height - 2 * s}, colours::text);
  drawing::Font font(dc, std::max(8 * s, h / 2), true);
  int clock_width = drawing::text_width(dc, clock);
  int clock_right = body.left - pad;
  drawing::text(dc, clock, {clock_right - clock_width, 0, clock_right, h - s}, DT_RIGHT, colours::text);
  drawing::text(dc, title, {title_left, 0, clock_right - clock_width - pad, h - s}, DT_LEFT, colours::text);
}

void paint(HWND tray) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(tray, &paint);
  if (!dc) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(tray, &client);
  std::u16string title, clock;
  bool ok, ok_down;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (drawing::smartphone()) s.clock = clock_text();
    title = s.title;
    clock = s.clock;
    ok = s.ok;
    ok_down = s.ok_pressed && s.ok_pressed_inside;
  }
  if (drawing::smartphone())
    paint_phone(dc, client, title, clock);
  else
    paint_pocket(dc, tray, client, title, ok, ok_down);
  EndPaint(tray, &paint);
}

LRESULT CALLBACK tray_procedure(HWND tray, UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  switch (message) {
    case refresh_message:
      if (wParam == refresh_title) reread(tray);
      return 0;
    case WM_PAINT:
      paint(tray);
      return 0;
    case WM_SETTINGCHANGE:
      // The profile may have changed the screen: the title bar keeps to its top.
      if (wParam == SPI_SETWORKAREA) {
        const device::Profile& profile = device::profile();
        MoveWindow(tray, 0, 0, profile.screen_width, profile.work_area().top, FALSE);
        InvalidateRect(tray, nullptr, FALSE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam != clock_timer) return 0;
      schedule_clock(tray);
      InvalidateRect(tray, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      RECT button = ok_rect(tray);
      {
        std::lock_guard lock(s.mutex);
        if (!s.ok || !inside(button, point_of(lParam))) return 0;
        s.ok_pressed = s.ok_pressed_inside = true;
      }
      SetCapture(tray);
      InvalidateRect(tray, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      bool over = inside(ok_rect(tray), point_of(lParam));
      {
        std::lock_guard lock(s.mutex);
        if (!s.ok_pressed || s.ok_pressed_inside == over) return 0;
        s.ok_pressed_inside = over;
      }
      InvalidateRect(tray, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool over = inside(ok_rect(tray), point_of(lParam));
      HWND target;
      {
        std::lock_guard lock(s.mutex);
        if (!s.ok_pressed) return 0;
        s.ok_pressed = false;
        over = over && s.ok;
        target = s.target;
      }
      ReleaseCapture();
      InvalidateRect(tray, nullptr, FALSE);
      if (over && target) SendMessageW(target, WM_COMMAND, IDOK, 0);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      {
        std::lock_guard lock(s.mutex);
        if (!s.ok_pressed || reinterpret_cast<HWND>(lParam) == tray) return 0;
        s.ok_pressed = false;
      }
      InvalidateRect(tray, nullptr, FALSE);
      return 0;
    }
    case WM_DESTROY: {
      std::lock_guard lock(s.mutex);
      if (s.window == tray) s.window = nullptr;
      return 0;
    }
    default:
      return DefWindowProcW(tray, message, wParam, lParam);
  }
}

// The window's states changed: the title bar makes sure it exists and reads them again.
void changed() {
  ensure();
  refresh();
}

}  // namespace

void ensure() {
  State& s = state();
  std::lock_guard creating(s.creation);
  HWND old;
  {
    std::lock_guard lock(s.mutex);
    if (s.window && alive(s.window) && s.generation == device::generation()) return;
    old = s.window;
    s.window = nullptr;
  }
  // Only its own thread may destroy the old title bar; one made by another thread (of an earlier
  // device) is asked to close, else it would stay on that thread's screen.
  if (old && GetWindowThreadProcessId(old, nullptr) == GetCurrentThreadId())
    DestroyWindow(old);
  else if (old)
    PostMessageW(old, WM_CLOSE, 0, 0);
  WNDCLASSW registered{};
  registered.lpfnWndProc = tray_procedure;
  registered.lpszClassName = window_class;
  RegisterClassW(&registered);  // once per process; later calls fail harmlessly
  install_shell_input();
  const device::Profile& profile = device::profile();
  unsigned generation = device::generation();
  HWND made = CreateWindowExW(WS_EX_NOACTIVATE, window_class, u"tray", WS_POPUP | WS_VISIBLE, 0, 0,
                              profile.screen_width, profile.work_area().top, nullptr, nullptr, nullptr, nullptr);
  if (!made) return;
  {
    std::lock_guard lock(s.mutex);
    s.window = made;
    s.generation = generation;
    s.title.clear();
    s.clock.clear();
    s.ok = false;
    s.ok_pressed = false;
  }
  if (drawing::smartphone()) schedule_clock(made);
  refresh();
}

HWND window() {
  std::lock_guard lock(state().mutex);
  return state().window;
}

void refresh() {
  if (HWND tray = window()) PostMessageW(tray, refresh_message, refresh_title, 0);
}

bool sip_button_hidden(HWND window) {
  std::lock_guard lock(state().mutex);
  auto found = state().full_screen.find(window);
  return found != state().full_screen.end() && found->second.sip_hidden;
}

}  // namespace platform::shell::tray

namespace platform::shell::testing {

TrayView tray_view() {
  tray::State& s = tray::state();
  std::lock_guard lock(s.mutex);
  TrayView view;
  view.window = s.window;
  view.visible = s.window && IsWindowVisible(s.window);
  view.target = s.target;
  view.title = s.title;
  view.ok_shown = s.ok;
  view.clock = s.clock;
  return view;
}

RECT tray_ok_button() {
  HWND tray = tray::window();
  if (!tray || !tray_view().ok_shown) return {0, 0, 0, 0};
  RECT button = tray::ok_rect(tray);
  POINT origin{0, 0};
  ClientToScreen(tray, &origin);
  return {button.left + origin.x, button.top + origin.y, button.right + origin.x, button.bottom + origin.y};
}

bool done_button_requested(HWND window) {
  tray::State& s = tray::state();
  std::lock_guard lock(s.mutex);
  auto found = s.done.find(window);
  return found != s.done.end() && found->second;
}

std::vector<FullScreenCall> full_screen_calls() {
  std::lock_guard lock(tray::state().mutex);
  return tray::state().calls;
}

void reset_menu_bars() {
  for (const std::shared_ptr<MenuBar>& bar : all_menu_bars()) {
    DestroyWindow(bar->window());
    remove_menu_bar(bar->window());
  }
  if (HWND tray = tray::window()) DestroyWindow(tray);
  tray::State& s = tray::state();
  std::lock_guard lock(s.mutex);
  s.window = nullptr;
  s.done.clear();
  s.full_screen.clear();
  s.calls.clear();
  s.target = nullptr;
  s.title.clear();
  s.clock.clear();
  s.ok = s.ok_pressed = false;
}

}  // namespace platform::shell::testing

using namespace platform::shell;

BOOL SHDoneButton(HWND window, DWORD state) {
  if (!tray::alive(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (state != SHDB_SHOW && state != SHDB_HIDE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard lock(tray::state().mutex);
    tray::state().done[window] = state == SHDB_SHOW;
  }
  tray::changed();
  return TRUE;
}

BOOL SHFullScreen(HWND window, DWORD state) {
  if (!tray::alive(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(tray::state().mutex);
    tray::state().calls.push_back({window, state});
    tray::FullScreen& screen = tray::state().full_screen[window];
    if (state & SHFS_SHOWTASKBAR) screen.taskbar_hidden = false;
    if (state & SHFS_HIDETASKBAR) screen.taskbar_hidden = true;
    if (state & SHFS_SHOWSIPBUTTON) screen.sip_hidden = false;
    if (state & SHFS_HIDESIPBUTTON) screen.sip_hidden = true;
  }
  tray::changed();
  return TRUE;
}
