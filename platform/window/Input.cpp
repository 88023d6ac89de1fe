// Serves: SetCapture, ReleaseCapture, GetCapture, GetKeyState, ImmGetContext,
// ImmGetCompositionStringW, ImmReleaseContext; the input injection of Input.h.
// The capture belongs to the process, not to a thread. The program's key state (GetKeyState,
// and TranslateMessage for Shift and Ctrl) follows the key messages as the process takes them
// from its queues, so a key handled after a modifier's release that is still waiting sees the
// modifier down; the key filter sees the state as injected. Keys go where Activation.cpp says.
// A window's input context is named by the window's handle and holds the text composed for
// it last: a composition the window has not read yet is replaced by the next one.
// Not supported: the right and middle buttons, hover moves without the pen down, toggled key
// states (the low bit of GetKeyState), composition strings other than the result.
#include "platform/window/Input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/window/Activation.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"

namespace platform::window::input {
namespace {

// The second press of a double tap comes within this time and distance of the first.
constexpr DWORD double_tap_ms = 500;
constexpr int double_tap_distance = 4;

struct State {
  std::mutex mutex;
  HWND capture = nullptr;
  bool pen_down = false;
  HWND last_press = nullptr;  // null once a press was taken as the second of a double tap
  DWORD last_press_time = 0;
  POINT last_press_point{0, 0};
  std::array<bool, 256> keys{};        // as injected
  std::array<bool, 256> taken_keys{};  // as the process's key messages were taken
  std::map<HWND, std::u16string> composed;
  std::atomic<KeyFilter> filter{nullptr};
};

State& state() {
  static auto* instance = new State;
  return *instance;
}

LPARAM point_parameter(POINT point) {
  return static_cast<LPARAM>((static_cast<DWORD>(point.y & 0xFFFF) << 16) | static_cast<DWORD>(point.x & 0xFFFF));
}

bool disabled(const Window& window) { return (window.style & WS_DISABLED) != 0; }

struct Hit {
  HWND window = nullptr;
  POINT client{0, 0};
};

Hit window_at(POINT point) {
  std::vector<screen::Layer> layers = screen::shown_layers();
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    const RECT& r = layer->rect;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
    if (disabled(*layer->window)) return {};
    WindowSystem& system = WindowSystem::get();
    std::lock_guard lock(system.mutex());
    std::shared_ptr<Window> reached = layer->window;
    POINT origin{r.left, r.top};
    for (bool deeper = true; deeper;) {
      deeper = false;
      std::vector<std::shared_ptr<Window>> children = system.children_locked(reached->handle);
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const Window& c = **child;
        RECT at{origin.x + c.rect.left, origin.y + c.rect.top, origin.x + c.rect.right, origin.y + c.rect.bottom};
        if (!c.visible || c.destroying || point.x < at.left || point.x >= at.right || point.y < at.top ||
            point.y >= at.bottom)
          continue;
        if (disabled(c)) break;
        reached = *child;
        origin = {at.left, at.top};
        deeper = true;
        break;
      }
    }
    return {reached->handle, {point.x - origin.x, point.y - origin.y}};
  }
  return {};
}

// Where a point lies in the window's client area.
std::optional<POINT> client_point(HWND handle, POINT point) {
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<Window> window = system.find_window(handle);
  if (!window) return std::nullopt;
  std::lock_guard lock(system.mutex());
  RECT at = screen_rect_locked(system, *window);
  return POINT{point.x - at.left, point.y - at.top};
}

// Input waits in the window's queue apart from posted messages.
bool post_input(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, POINT at) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(handle);
  return window && window->queue->post_input(MSG{handle, message, wParam, lParam, GetTickCount(), at});
}

// A key change that no message will carry counts at once.
void take_key_now(UINT virtual_key, bool down) {
  std::lock_guard lock(state().mutex);
  state().taken_keys[virtual_key] = down;
}

bool wants_double_clicks(HWND handle) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(handle);
  return window && (window->window_class->style & CS_DBLCLKS);
}

// A press on a top-level window that is not active activates it first. The activation waits
// in the window's thread as a sent message would, so that thread handles it before the
// press, and the injecting thread never waits for a window's thread.
void activate_for_press(HWND handle) {
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<Window> window = system.find_window(handle);
  if (!window) return;
  std::shared_ptr<Window> top;
  {
    std::lock_guard lock(system.mutex());
    top = top_of_locked(system, window);
  }
  if (!top || top->handle == activation::active() || !activation::may_activate(*top)) return;
  queue_work(*top->queue, [top] {
    if (top->handle != activation::active() && activation::may_activate(*top)) activation::activate(top);
  });
}

}  // namespace

HWND pen(Pen action, POINT point) {
  State& s = state();
  HWND capture;
  {
    std::lock_guard lock(s.mutex);
    if (action == Pen::move && !s.pen_down) return nullptr;
    s.pen_down = action != Pen::up;
    capture = s.capture;
  }
  Hit hit;
  if (capture) {
    if (std::optional<POINT> client = client_point(capture, point)) hit = {capture, *client};
  } else {
    hit = window_at(point);
  }
  if (!hit.window) return nullptr;
  UINT message = WM_MOUSEMOVE;
  WPARAM buttons = MK_LBUTTON;
  if (action == Pen::up) {
    message = WM_LBUTTONUP;
    buttons = 0;
  } else if (action == Pen::down) {
    message = WM_LBUTTONDOWN;
    DWORD now = GetTickCount();
    std::lock_guard lock(s.mutex);
    if (s.last_press == hit.window && now - s.last_press_time <= double_tap_ms &&
        std::abs(point.x - s.last_press_point.x) <= double_tap_distance &&
        std::abs(point.y - s.last_press_point.y) <= double_tap_distance && wants_double_clicks(hit.window)) {
      message = WM_LBUTTONDBLCLK;
      s.last_press = nullptr;  // a third tap starts again
    } else {
      s.last_press = hit.window;
      s.last_press_time = now;
      s.last_press_point = point;
    }
  }
  if (action == Pen::down && !capture) activate_for_press(hit.window);
  post_input(hit.window, message, buttons, point_parameter(hit.client), point);
  return hit.window;
}

HWND key(UINT virtual_key, bool down, bool repeat) {
  if (virtual_key == 0 || virtual_key > 0xFF) return nullptr;
  State& s = state();
  bool alt;
  {
    std::lock_guard lock(s.mutex);
    s.keys[virtual_key] = down;
    alt = s.keys[VK_MENU] || virtual_key == VK_MENU;
  }
  HWND target = activation::key_window();
  UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1; bit 30 the key was down before; bit 31 it is being released.
  DWORD flags = 1;
  if (repeat || !down) flags |= 1u << 30;
  if (!down) flags |= 1u << 31;
  // The filter sees a queued key when the window's thread takes it.
  if (target && post_input(target, message, virtual_key, static_cast<LPARAM>(flags), POINT{0, 0})) return target;
  if (KeyFilter filter = s.filter.load()) filter(virtual_key, down, repeat);
  take_key_now(virtual_key, down);
  return nullptr;
}

bool screened_out(const MSG& key) {
  KeyFilter filter = state().filter.load();
  const bool down = key.message == WM_KEYDOWN || key.message == WM_SYSKEYDOWN;
  const bool repeat = down && (key.lParam & (LPARAM{1} << 30)) != 0;
  if (!filter || key.wParam > 0xFF || !filter(static_cast<UINT>(key.wParam), down, repeat)) return false;
  take_key_now(static_cast<UINT>(key.wParam), down);
  return true;
}

bool key_down(UINT virtual_key) {
  if (virtual_key > 0xFF) return false;
  std::lock_guard lock(state().mutex);
  return state().keys[virtual_key];
}

bool key_state(UINT virtual_key) {
  if (virtual_key > 0xFF) return false;
  std::lock_guard lock(state().mutex);
  return state().taken_keys[virtual_key];
}

void taken(const MSG& message) {
  const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  const bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
  if ((down || up) && message.wParam <= 0xFF) take_key_now(static_cast<UINT>(message.wParam), down);
}

void set_key_filter(KeyFilter filter) { state().filter.store(filter); }

HWND character(WCHAR typed) {
  HWND target = activation::key_window();
  if (target) post_input(target, WM_CHAR, typed, 1, POINT{0, 0});
  return target;
}

HWND compose(std::u16string_view text) {
  HWND target = activation::key_window();
  if (!target) return nullptr;
  {
    std::lock_guard lock(state().mutex);
    state().composed[target] = std::u16string(text);
  }
  post_input(target, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_RESULTSTR), POINT{0, 0});
  return target;
}

void forget(HWND window) {
  std::lock_guard lock(state().mutex);
  if (state().capture == window) state().capture = nullptr;
  if (state().last_press == window) state().last_press = nullptr;
  state().composed.erase(window);
}

}  // namespace platform::window::input

using namespace platform::window;

HWND SetCapture(HWND handle) {
  if (!WindowSystem::get().find_window(handle)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous;
  {
    std::lock_guard lock(input::state().mutex);
    previous = input::state().capture;
    input::state().capture = handle;
  }
  if (previous && previous != handle) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous;
  {
    std::lock_guard lock(input::state().mutex);
    previous = input::state().capture;
    input::state().capture = nullptr;
  }
  if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lock(input::state().mutex);
  return input::state().capture;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 0xFF) return 0;
  return input::key_state(static_cast<UINT>(virtualKey)) ? static_cast<SHORT>(-0x8000) : 0;
}

HIMC ImmGetContext(HWND handle) {
  if (!WindowSystem::get().find_window(handle)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HIMC>(handle);
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes) {
  if (!context || index != GCS_RESULTSTR) return 0;
  std::u16string text;
  {
    std::lock_guard lock(input::state().mutex);
    auto found = input::state().composed.find(reinterpret_cast<HWND>(context));
    if (found != input::state().composed.end()) text = found->second;
  }
  auto size = static_cast<DWORD>(std::min<std::size_t>(text.size() * sizeof(char16_t), 0x7FFFFFFE));
  if (bytes == 0) return static_cast<LONG>(size);
  if (!buffer) return 0;
  DWORD copied = std::min(bytes, size) & ~DWORD{1};
  std::memcpy(buffer, text.data(), copied);
  return static_cast<LONG>(copied);
}

BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }
