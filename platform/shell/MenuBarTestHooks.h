// Test hooks of the shell's menu bars and title bar: what a bar holds and shows, pressing its
// buttons as a tap does, the title bar's state and the recorded SHFullScreen calls. Tests
// only: nothing in the programs uses them. Soft keys and Back are tested by injecting F1, F2
// and Escape (platform/window/Input.h).
#pragma once

#include <string>
#include <vector>

#include "win32/menubar.h"

namespace platform::shell::testing {

// The newest live bar made for the window (its parent), null for none.
HWND menu_bar_of(HWND parent);

struct BarButtonView {
  int command = 0;
  std::u16string text;
  BYTE state = 0;
  BYTE style = 0;
  int image = I_IMAGENONE;
  HMENU menu = nullptr;
};
// In index order; empty for a window that is no bar.
std::vector<BarButtonView> bar_buttons(HWND bar);

// Acts as a tap on the button does (on the calling thread, which must be the bar's): the
// parent is posted WM_COMMAND, or a drop-down's menu is tracked. False when there is no such
// button, or it is disabled or hidden.
bool press_bar_button(HWND bar, int index);
bool press_bar_command(HWND bar, int command);

struct TrayView {
  HWND window = nullptr;  // null: the process has no title bar
  bool visible = false;
  HWND target = nullptr;  // the active window it shows
  std::u16string title;
  bool ok_shown = false;  // the OK button (Pocket PC)
  std::u16string clock;   // the time it showed last (Smartphone)
};
// As the title bar last read it (after a posted refresh is handled and it painted).
TrayView tray_view();
// The title bar's OK button, in screen coordinates (empty when it does not show).
RECT tray_ok_button();

// Whether SHDoneButton last asked to show the window's OK button.
bool done_button_requested(HWND window);

struct FullScreenCall {
  HWND window = nullptr;
  DWORD state = 0;
};
std::vector<FullScreenCall> full_screen_calls();

// Destroys every bar and the title bar (call it on their thread), forgets every done-button
// and full-screen state and record.
void reset_menu_bars();

}  // namespace platform::shell::testing
