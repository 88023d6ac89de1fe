// How a frame lies in screen memory, from the two signed byte steps a display library reports
// for moving one pixel right and one pixel down, and the screen modes a frame can be shown in.
#pragma once

#include <cstdint>

#include "display/DetectionRecord.h"

namespace display {

// Quarter turns of the frame against the memory layout: right and down both forwards 0; right
// forwards and down backwards 1; both backwards 2; right backwards and down forwards 3.
int orientation_from_steps(int x_step, int y_step);

struct FrameLayout {
  int orientation = 0;
  // The frame as the panel's memory lays it out: a turned layout's rows run along the
  // library's y axis.
  int width = 0;
  int height = 0;
  int pitch = 0;
  // Bytes from the address of pixel (0, 0) back to the first byte of the frame: 0 or less.
  std::int64_t start_offset = 0;
};

// `layout_width` and `layout_height` count the pixels along the library's x and y axes.
FrameLayout frame_layout(int x_step, int y_step, int layout_width, int layout_height);

// The lowest address any pixel has, relative to pixel (0, 0): each backward step reaches back
// over its whole axis.
std::int64_t start_offset(int x_step, int y_step, int layout_width, int layout_height);

struct ScreenMode {
  int width = 0;
  int height = 0;
  int orientation = 0;
};

struct ModeList {
  static constexpr int MAX_MODES = 4;

  ScreenMode modes[MAX_MODES] = {};
  int count = 0;

  // Any orientation at or above ORIENTATION_ANY asks for none in particular.
  bool supports(int orientation) const;
};

// The frame's own mode first; the three turns when both sides are whole tiles of the rotating
// copy, else only the unturned one (orientation 0) when the frame is turned.
ModeList mode_list(const DetectionRecord& record);

}  // namespace display
