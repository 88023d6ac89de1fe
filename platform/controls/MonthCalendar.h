// How a date picker borrows a month calendar as its drop-down.
#pragma once

#include "win32/window.h"

namespace platform::controls::month_calendar {

// The calendar (a top-level window) serves the picker as its drop-down from now on: it never
// takes the focus; a press outside it dismisses it, and so does losing the pen capture; a tap
// on a day or on the today row chooses, on release. Either way the picker hears of it
// (date_time_picker::drop_down_ended) once.
void serve_as_drop_down(HWND calendar, HWND picker);

}  // namespace platform::controls::month_calendar
