// The windows whose procedure a display replaced: activation, painting and destruction of
// such a window reach its display first. The table is process-wide and holds 16 windows.
#pragma once

#include "win32/win32.h"

namespace display {

class DisplayObject;

constexpr int MAX_HOOKED_WINDOWS = 16;

// Replaces the window's procedure; false when the table is full or the window has none.
bool hook_window(HWND window, DisplayObject* display);
// Gives the window its previous procedure back, when the display's entry is still there.
void unhook_window(DisplayObject* display);
int hooked_window_count();

}  // namespace display
