// The window procedures of the device's built-in controls.
#pragma once

#include "win32/window.h"

namespace platform::controls {

// "SysMonthCal32" and "SysDateTimePick32", built-in classes from InitCommonControlsEx on.
LRESULT month_calendar_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT date_time_picker_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Edit" and "Static", built-in classes of every process (WindowSystem.cpp).
LRESULT edit_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT static_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::controls
