// What a date picker's drop-down calendar tells the picker.
#pragma once

#include "win32/window.h"

namespace platform::controls::date_time_picker {

// The drop-down `calendar` of the picker was dismissed, or (`chosen`) a day was chosen in it:
// the picker takes the calendar's selection when chosen and closes it. Nothing happens when
// the calendar is no longer the picker's drop-down.
void drop_down_ended(HWND picker, HWND calendar, bool chosen);

}  // namespace platform::controls::date_time_picker
