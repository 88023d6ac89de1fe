// Serves: SHRecognizeGesture (SHRG_RETURNCMD).
// Runs while the caller handles WM_LBUTTONDOWN. It looks at the pen messages that come for
// the thread without taking them (PM_NOREMOVE), so the caller still gets them: a lift
// (WM_LBUTTONUP) or a move farther than a few pixels ends the wait with 0; moves within
// that distance are pen jitter and are dropped. Holding still for the hold time gives
// GN_CONTEXTMENU. Messages sent by other threads and processes are served meanwhile; posted
// ones wait. The wait sleeps on the thread's queue until a message comes or the next moment
// it has to act, by GetTickCount, so a test clock drives it. While the pen is held a ring of
// dots grows around it on the screen; it is gone when the call returns.
// Not supported: SHRG_NOTIFYPARENT and the other ways of reporting (0 at once without
// SHRG_RETURNCMD), windows of other threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/kernel/Clock.h"
#include "platform/shell/ShellHooks.h"
#include "platform/shell/ShellLook.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowSystem.h"
#include "win32/aygshell.h"
#include "win32/kernel.h"

namespace platform::shell {
namespace {

constexpr DWORD hold_time_ms = 600;
// Sizes at 96 dpi.
constexpr int move_tolerance = 5;
constexpr int ring_radius = 15;
constexpr int dot_diameter = 5;
constexpr int ring_dots = 8;
// The ring shows only once a hold looks intended.
constexpr DWORD ring_delay_ms = hold_time_ms / 4;

constexpr double pi = 3.14159265358979323846;

void wake_queues() { platform::window::WindowSystem::get().wake_all_queues(); }

// Signed distance, so that the wrap of the tick count does no harm.
std::int32_t ms_until(DWORD moment, DWORD now) { return static_cast<std::int32_t>(moment - now); }

// The dots drawn on the screen, taken away again when it goes.
class Ring final {
 public:
  explicit Ring(POINT centre) : centre_(centre) {}
  ~Ring() {
    if (shown_ == 0) return;
    int reach = look::scaled(ring_radius) + look::scaled(dot_diameter);
    platform::window::screen::damage(
        {centre_.x - reach, centre_.y - reach, centre_.x + reach + 1, centre_.y + reach + 1});
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  // The moment the next dot is due, after `start`; nullopt once all show.
  std::optional<DWORD> next_dot(DWORD start) const {
    if (shown_ >= ring_dots) return std::nullopt;
    return start + ring_delay_ms + (hold_time_ms - ring_delay_ms) * static_cast<DWORD>(shown_ + 1) / (ring_dots + 1);
  }

  // Draws the dots due by `now`.
  void grow(DWORD start, DWORD now) {
    int due = shown_;
    while (due < ring_dots) {
      DWORD moment =
          start + ring_delay_ms + (hold_time_ms - ring_delay_ms) * static_cast<DWORD>(due + 1) / (ring_dots + 1);
      if (ms_until(moment, now) > 0) break;
      ++due;
    }
    if (due == shown_) return;
    HDC screen = GetDC(nullptr);
    look::Painter painter(screen);
    for (; shown_ < due; ++shown_) {
      // Clockwise from the top.
      double angle = 2 * pi * shown_ / ring_dots;
      POINT at{centre_.x + static_cast<LONG>(std::lround(look::scaled(ring_radius) * std::sin(angle))),
               centre_.y - static_cast<LONG>(std::lround(look::scaled(ring_radius) * std::cos(angle)))};
      painter.dot(at, look::scaled(dot_diameter) + 2, look::window_colour);
      painter.dot(at, look::scaled(dot_diameter), look::accent_colour);
    }
    ReleaseDC(nullptr, screen);
  }

 private:
  POINT centre_;
  int shown_ = 0;
};

// Where a pen message lies on the screen.
POINT screen_point(const MSG& message) {
  POINT point{static_cast<std::int16_t>(message.lParam & 0xFFFF),
              static_cast<std::int16_t>((message.lParam >> 16) & 0xFFFF)};
  ClientToScreen(message.hwnd, &point);
  return point;
}

enum class Pen { still, gone };

// Looks at the pen messages waiting: a lift or a move away means the pen is gone.
Pen look_at_pen(POINT down) {
  MSG message;
  // WM_QUIT passes every filter: it ends the wait like a lift.
  if (PeekMessageW(&message, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) return Pen::gone;
  int tolerance = look::scaled(move_tolerance);
  while (PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) {
    if (message.message != WM_MOUSEMOVE) return Pen::gone;
    POINT at = screen_point(message);
    if (std::abs(at.x - down.x) > tolerance || std::abs(at.y - down.y) > tolerance) return Pen::gone;
    PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
  }
  return Pen::still;
}

}  // namespace
}  // namespace platform::shell

using namespace platform::shell;

DWORD SHRecognizeGesture(SHRGINFO* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (std::optional<DWORD> answer = hooks::answer_gesture(info->hwndClient, info->ptDown, info->dwFlags))
    return *answer;
  if (!(info->dwFlags & SHRG_RETURNCMD)) return 0;
  platform::window::WindowSystem& system = platform::window::WindowSystem::get();
  std::shared_ptr<platform::window::Window> window = system.find_window(info->hwndClient);
  std::shared_ptr<platform::window::ThreadQueue> queue = system.current_queue();
  if (!window || window->queue != queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  POINT down = info->ptDown;
  ClientToScreen(info->hwndClient, &down);
  const DWORD start = GetTickCount();
  const DWORD deadline = start + hold_time_ms;
  Ring ring(down);
  for (;;) {
    std::uint64_t seen = queue->changes();
    if (look_at_pen(down) == Pen::gone) return 0;
    DWORD now = GetTickCount();
    if (ms_until(deadline, now) <= 0) return GN_CONTEXTMENU;
    ring.grow(start, now);
    DWORD wake = deadline;
    if (std::optional<DWORD> dot = ring.next_dot(start); dot && ms_until(*dot, wake) < 0) wake = *dot;
    // A test clock moved on wakes the wait too.
    platform::clock::watch_jumps(wake_queues);
    queue->wait(seen, std::chrono::milliseconds(std::max<std::int32_t>(ms_until(wake, now), 1)));
  }
}
