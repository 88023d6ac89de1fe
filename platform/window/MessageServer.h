// Messages between processes of the device. Each process that has top-level windows
// listens on a Unix socket, state/windows/<pid>.sock (owner-only), served by a thread of
// its own that hands every request to the owning thread's queue; a sent message is
// answered when the window procedure has returned. WM_COPYDATA travels with its bytes;
// every other message's parameters travel as plain numbers. The same thread answers
// requests for the process's screen (bellwick-device shot) without involving its windows'
// threads, so a busy program can still be looked at, and queues injected input
// (bellwick-device key, tap, type) as the presenter does.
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

// The screen of the process that owns the window, as it shows now; nullopt (GetLastError
// set) when that process cannot be reached or does not answer.
std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target);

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
// dropped, as the presenter's would be. False (GetLastError set) when the process cannot
// be reached, or ERROR_INVALID_PARAMETER when an event is malformed: then none is queued.
bool send_input(const WindowRecord& target, const std::vector<InputEvent>& events);

}  // namespace platform::window::remote
