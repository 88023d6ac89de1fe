// The art of the settings program's skin "settings.skin": the phone family's controls (lists
// with stripes, tabs, combo boxes, scroll bars, sliders, file icons) and the program's own
// pieces: the main menu's five icons, the button faces of the schedule and the memo panel,
// the memo states, the alarm event icons, the week page's time line and the month cells.
#pragma once

#include <vector>

#include "tools/art/ArtSets.h"

namespace art::settings {

// The week page's time line runs over the whole day; the skin's two layouts take two widths.
// The page draws an alarm's mark with its left edge at half the mark's width (rounded down)
// plus the time's share of the line's width less the mark's width, so the line's hour ticks
// sit where a mark's middle falls for that hour.
inline constexpr int kTimeLineSmall = 116;
inline constexpr int kTimeLineLarge = 176;
inline constexpr int kTimeLabelWidth = 5;

// The column in the middle of the mark of the minute of the day, on a time line of the width
// drawn at 1x (design units).
int time_mark_middle(int line_width, int minute_of_day);

std::vector<ArtPicture> pictures();

}  // namespace art::settings
