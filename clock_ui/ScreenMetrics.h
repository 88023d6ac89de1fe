// What the clock's skin store needs to know about the screen: its size as the display
// layer gives it and its dots per inch, which decide the skin scale and the form variants.
#pragma once

#include "display/VideoDriver.h"

namespace skinner {

struct ScreenMetrics {
  int width = 0;
  int height = 0;
  int dpi = 96;
};

// The parameters' width and height and the screen device context's LOGPIXELSY; both are
// logged.
ScreenMetrics get_screen_metrics(const display::DisplayParameters& parameters);

// Whether the device's platform type is "SmartPhone" (in any case); asked of the system
// and logged each time.
bool query_is_smartphone();
// The live game's answer, which it asks once, else the system's.
bool is_smartphone();

}  // namespace skinner
