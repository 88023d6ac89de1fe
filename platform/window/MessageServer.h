// Messages between processes of the device. Each process that has top-level windows
// listens on a Unix socket, state/windows/<pid>.sock (owner-only), served by a thread of
// its own that hands every request to the owning thread's queue; a sent message is
// answered when the window procedure has returned. WM_COPYDATA travels with its bytes;
// every other message's parameters travel as plain numbers. The same thread answers
// requests for the process's screen (bellwick-device shot, the device's screen) without
// involving its windows' threads, so a busy program can still be looked at, keeps the
// connection of the one device screen that watches the process's screen, and queues
// injected input (bellwick-device key, tap, type, the device's screen).
#pragma once

#include <optional>
#include <vector>

#include "platform/window/Input.h"
#include "platform/window/Screen.h"
#include "platform/window/WindowTable.h"
#include "win32/window.h"

namespace platform::window::remote {

// Listens in the current device's state/windows/ (again after the device changed).
void ensure_endpoint();

// Blocks until the other process's window procedure returned, serving messages sent to
// the calling thread meanwhile. nullopt (and GetLastError) when the message could not be
// delivered, for instance because that process has ended.
std::optional<LRESULT> send(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam);
// Returns once the message is in the other thread's queue.
bool post(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam);

// A process's screen as it shows now, and where its shown top-level windows lie on it, the
// bottom of its z-order first.
struct ProgramScreen {
  struct ShownWindow {
    HWND handle = nullptr;
    RECT rect{0, 0, 0, 0};
  };
  screen::ScreenImage image;
  std::vector<ShownWindow> windows;
};

// The screen of the process that owns the window; nullopt (GetLastError set) when that
// process cannot be reached or does not answer.
std::optional<ProgramScreen> fetch_program_screen(const WindowRecord& target);
// Its image alone.
std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target);

// Watches the screen of the process that owns the window: a connection (owned by the
// caller) that becomes readable, one byte, when that screen changed after it was last
// fetched, and reaches its end when the process ended or another watch took its place. A
// process has one watcher at a time. -1 (GetLastError set) when it cannot be reached.
int watch_screen(const WindowRecord& target);

// This process's screen changed: its watcher, if any, is told, once until it fetches the
// screen again. Any thread, any lock held: it never waits.
void screen_changed();

// One input event for another process, given to it as input::key, input::pen or
// input::character.
struct InputEvent {
  enum class Kind { key, pen, character };
  Kind kind = Kind::key;
  UINT virtual_key = 0;  // key: 1 to 255
  bool down = false;     // key
  bool repeat = false;   // key: held down (lParam bit 30)
  input::Pen pen = input::Pen::down;
  POINT point{0, 0};       // pen: screen coordinates
  char16_t character = 0;  // character: one UTF-16 unit as wParam
};

// Hands the events, in order, to the process that owns the window; returns once they wait
// in its queues (not once they were handled). An event that finds no window there is
// dropped. False (GetLastError set) when the process cannot
// be reached, or ERROR_INVALID_PARAMETER when an event is malformed: then none is queued.
bool send_input(const WindowRecord& target, const std::vector<InputEvent>& events);

}  // namespace platform::window::remote
