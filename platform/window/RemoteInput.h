// Input for another process (bellwick-device key, tap, type; the device's screen): events
// handed over its message socket and queued there as the process's own input
// (platform/window/Input.h), by the process's message server and not by its windows' threads,
// so that a busy program still takes them in order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/Input.h"
#include "platform/window/RemoteWire.h"
#include "platform/window/WindowTable.h"
#include "win32/window.h"

namespace platform::window::remote {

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
// dropped. False (GetLastError set) when the process cannot be reached, or
// ERROR_INVALID_PARAMETER when an event is malformed: then none is queued.
bool send_input(const WindowRecord& target, const std::vector<InputEvent>& events);

// For the message server: the events of an input request queued in this process, all or, when
// one is malformed, none. The reply's error, and as its result how many reached a window.
wire::Reply serve_input(const std::vector<std::uint8_t>& bytes);

}  // namespace platform::window::remote
