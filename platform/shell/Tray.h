// The title bar ("tray"): one top-level window of the process, of class and title "tray",
// across the top of the screen above the work area, never activated. It shows the title of
// the process's active window; on a Pocket PC the OK button that SHDoneButton asked for, on
// a Smartphone the device's time. It is hidden while the active window is full screen
// (SHFullScreen). A posted WM_USER with wParam 4 (or any change of the active window) makes
// it read the title and states again.
#pragma once

#include "win32/window.h"

namespace platform::shell::tray {

// Makes the title bar on the calling thread when the process has none (or has one of
// another device).
void ensure();
// The title bar, null when the process has none.
HWND window();
// Asks the title bar to read the active window's title and states again.
void refresh();
// Whether the window asked for its input-panel button to be hidden (SHFS_HIDESIPBUTTON).
bool sip_button_hidden(HWND window);

// The title bar's window class.
inline constexpr char16_t window_class[] = u"tray";

// The message and wParam that make the title bar read the title again.
constexpr UINT refresh_message = WM_USER;
constexpr WPARAM refresh_title = 4;

}  // namespace platform::shell::tray
