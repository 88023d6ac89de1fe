// What the rest of the shell needs to know about a popup menu being tracked.
#pragma once

namespace platform::shell {

// A popup menu of this process is open (TrackPopupMenuEx has not returned yet). The soft
// keys belong to the menu then, not to a menu bar.
bool popup_menu_open();

// Closes an open popup menu of the calling thread as though it had been dismissed, so that
// a window that needs the pen and keys (a message box) can take them; its TrackPopupMenuEx
// returns nothing chosen once control comes back to it.
void close_popup_menu();

}  // namespace platform::shell
