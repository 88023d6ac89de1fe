// The art of the default clock skin "summer 1": a summer sky with hills, a cream panel for
// the time and the date, a calendar card, soft-key buttons, the alarm pop-up at sunset and
// the snooze panel at dusk, and a small preview for the settings program. Every face comes
// in the two layouts of the skin source: "small" (176 x 220) and "qvga" (240 x 320, also
// shown doubled on 480 x 640). The clock skin takes no double-size art.
#pragma once

#include <vector>

#include "tools/art/ArtSets.h"

namespace art::summer {

// The picture rectangles of one layout, in design units. The skin source places its
// controls on them: a label or a calendar cell cuts its face from the decoration picture,
// so the panels must lie exactly where the source puts the texts.
struct Box {
  double x;
  double y;
  double width;
  double height;
};

struct FaceLayout {
  int width;
  int height;
  Box decoration;            // on the screen; the picture "decore_*" is exactly its size
  double time_panel_height;  // from the decoration's top
  double calendar_top;       // the calendar card, to the decoration's bottom
  Box popup_message;         // the memo's card on the pop-up
  double icon_centre_y;      // the bell or the moon above the time on the pop-ups
  double icon_size;
};

const FaceLayout& small_layout();
const FaceLayout& qvga_layout();

std::vector<ArtPicture> pictures();

}  // namespace art::summer
