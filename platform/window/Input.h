// Pen and key input of the process, as the presenter (and tests) inject it. The messages
// wait in the window's queue as input, which GetMessageW takes after posted messages.
#pragma once

#include "win32/window.h"

namespace platform::window::input {

enum class Pen { down, move, up };

// A pen event at a point of the process's screen: to the window that holds the capture,
// else to the window under the point (the topmost shown top-level window, then its topmost
// shown child there; a disabled child leaves the event to its parent, a disabled top-level
// window takes none), in its client coordinates. Moves count only while the pen is down.
// A second press close to the first, in time and place, on a window whose class has
// CS_DBLCLKS is WM_LBUTTONDBLCLK. Returns the window the message went to, null for none.
HWND pen(Pen action, POINT screen_point);

// A key pressed or released (`repeat`: held down), to the active window. With Alt down
// the messages are WM_SYSKEYDOWN/WM_SYSKEYUP. Returns the window, null for none.
HWND key(UINT virtual_key, bool down, bool repeat = false);
bool key_down(UINT virtual_key);

// The window keys go to: the foreground window when it is one of this process's and
// shows, else the topmost shown top-level window of the process.
HWND active_window();

// The window is going away: it loses the capture and its place in the double-click memory.
void forget(HWND window);

}  // namespace platform::window::input
