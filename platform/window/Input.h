// Pen and key input of the process, as the device's screen (and tests) inject it. The messages
// wait in the window's queue as input, which GetMessageW takes after posted messages. Every
// call here may be made on any thread of the process.
#pragma once

#include <string_view>

#include "win32/window.h"

namespace platform::window::input {

enum class Pen { down, move, up };

// A pen event at a point of the process's screen: to the window that holds the capture,
// else to the window under the point (the topmost shown top-level window, then its topmost
// shown child there; a disabled child leaves the event to its parent, a disabled top-level
// window takes none), in its client coordinates. Moves count only while the pen is down.
// A second press close to the first, in time and place, on a window whose class has
// CS_DBLCLKS is WM_LBUTTONDBLCLK. A press outside the capture on a top-level window that is
// not active (and may be activated) activates it first: the window's thread handles
// WM_ACTIVATE before the press. Returns the window the message went to, null for none.
HWND pen(Pen action, POINT screen_point);

// Offered every key once, when the thread of the window it was queued for comes to take it
// (so that a key typed ahead meets the windows it will reach: a soft key pressed while a form
// opens acts on that form's bar), or at once when no window takes keys; true when it consumed
// the key, which then goes nowhere. It may post messages but must not send them or wait for a
// window's thread.
using KeyFilter = bool (*)(UINT virtual_key, bool down, bool repeat);
// Null removes the filter.
void set_key_filter(KeyFilter filter);

// A key pressed or released (`repeat`: held down), unless the key filter takes it, to the
// focus window (see activation::key_window in Activation.h: none while that window or one it
// lies in is disabled). With Alt down the messages are WM_SYSKEYDOWN/WM_SYSKEYUP. The key
// state the program sees (GetKeyState) follows when the message is taken from its queue, or
// at once when no message carries the key. Returns the window, null for none.
HWND key(UINT virtual_key, bool down, bool repeat = false);
// A key message a thread takes from its queue, offered to the key filter; true when the filter
// consumed it.
bool screened_out(const MSG& key);
// The key as injected last.
bool key_down(UINT virtual_key);
// The key as the process's key messages taken so far left it (GetKeyState).
bool key_state(UINT virtual_key);
// A message was taken from a queue of this process: a key message moves the key state.
void taken(const MSG& message);

// A typed character as WM_CHAR to the window keys go to (input panels, typed text that no key
// makes). Returns the window, null for none.
HWND character(WCHAR typed);

// Text an input method composed: it becomes the result string of the window keys go to
// (ImmGetCompositionStringW with GCS_RESULTSTR), which is posted WM_IME_COMPOSITION with
// GCS_RESULTSTR in lParam. Returns the window, null for none.
HWND compose(std::u16string_view text);

// The window is going away: it loses the capture, its place in the double-click memory and
// its composed text.
void forget(HWND window);

}  // namespace platform::window::input
