/*
 * Turns a display library's pixel steps into an orientation, a frame layout and a start offset,
 * and lists the screen modes a detected frame can be offered in.
 */
#include "display/Orientation.h"

#include <cstdlib>

#include "display/RotationDriver.h"

namespace display {

int orientation_from_steps(int x_step, int y_step) {
  // Example: steps +2 and -480 give 1, steps -2 and -480 give 2, and steps -2 and +480 give 3.
  if (x_step > 0) return y_step > 0 ? 0 : 1;
  return y_step < 0 ? 2 : 3;
}

std::int64_t start_offset(int x_step, int y_step, int layout_width, int layout_height) {
  std::int64_t offset = 0;
  // Example: a y step of -480 over 320 rows gives -480 * 319 = -153120, and a forward step adds
  // nothing.
  if (x_step < 0 && layout_width > 0) offset += static_cast<std::int64_t>(x_step) * (layout_width - 1);
  if (y_step < 0 && layout_height > 0) offset += static_cast<std::int64_t>(y_step) * (layout_height - 1);
  return offset;
}

FrameLayout frame_layout(int x_step, int y_step, int layout_width, int layout_height) {
  FrameLayout layout;
  layout.orientation = orientation_from_steps(x_step, y_step);
  // In odd turns the memory rows run along the library's y axis, so the sides swap and the pitch
  // is the size of the x step.
  if (layout.orientation % 2) {
    layout.width = layout_height;
    layout.height = layout_width;
    layout.pitch = std::abs(x_step);
  } else {
    layout.width = layout_width;
    layout.height = layout_height;
    layout.pitch = std::abs(y_step);
  }
  layout.start_offset = start_offset(x_step, y_step, layout_width, layout_height);
  return layout;
}

bool ModeList::supports(int orientation) const {
  if (orientation >= ORIENTATION_ANY) return true;
  for (int i = 0; i < count; ++i)
    if (modes[i].orientation == orientation) return true;
  return false;
}

ModeList mode_list(const DetectionRecord& record) {
  constexpr int tile = RotationDriver::TILE;
  const int width = record.width, height = record.height, orientation = record.orientation;
  ModeList list;
  // At most four entries are written: the frame's own mode plus either three turns or one.
  list.modes[list.count++] = {width, height, orientation};
  if (width % tile == 0 && height % tile == 0) {
    for (int turn = 1; turn < 4; ++turn) {
      const bool across = turn % 2;
      list.modes[list.count++] = {across ? height : width, across ? width : height, (orientation + turn) % 4};
    }
  } else if (orientation != 0) {
    const bool across = orientation % 2;
    list.modes[list.count++] = {across ? height : width, across ? width : height, 0};
  }
  return list;
}

}  // namespace display
