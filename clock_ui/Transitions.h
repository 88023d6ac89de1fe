// How the application animates the change from one form to the next: a snapshot of one form
// (a render surface) and the live drawing of the other, combined into the back buffer for a
// progress from 0 to 1. Opening a form runs with direction +1, closing one with -1. The
// drawing only ever copies pixels: the snapshot, the forms, or the white the frame starts with.
#pragma once

#include <functional>

#include "clock_ui/RenderSurface.h"

namespace skinner {

// Draws a form into the target with its top-left corner at the position.
using DrawForm = std::function<void(RenderSurface& target, POINT position)>;

// The snapshot slides out of the screen and the form follows on its heels: opening moves
// both to the right, closing to the left. Each is drawn through a clip of its own part of
// the screen, so neither paints over the other.
void draw_slide(RenderSurface& target, const RenderSurface& snapshot, double progress, int direction,
                const DrawForm& form);

// Opening: `below` (may be empty) covered by the snapshot growing from the centre to the
// full screen. Closing: `top` covered by the snapshot shrinking to the centre.
void draw_scale(RenderSurface& target, const RenderSurface& snapshot, double progress, int direction,
                const DrawForm& top, const DrawForm& below);

// The snapshot as a sheet that turns half a turn about the screen's horizontal centre line,
// seen in perspective. When its edges cross half-way, the snapshot is redrawn once (from the
// form that is arriving) and shown mirrored from then on, so that the form stands upright when
// the sheet lies flat again.
class TurningTransition final {
 public:
  struct Vector {
    double x;
    double y;
    double z;
  };

  // The geometry of a screen of that size, the sheet flat and covering it, not yet half-way.
  void prepare(int width, int height);
  // Draws the rows the sheet covers; the rest of the target is left alone. `redraw` refills
  // the snapshot when the sheet passes half-way.
  void draw(RenderSurface& target, RenderSurface& snapshot, double progress, int direction,
            const std::function<void(RenderSurface& snapshot)>& redraw);

  bool half_way() const { return half_way_; }
  // Where the sheet's left and right edge centres lie, and its half height at progress 0, in
  // units of half the screen height, depth growing away from the viewer.
  const Vector& left_centre() const { return left_centre_; }
  const Vector& right_centre() const { return right_centre_; }
  double starting_half_height() const { return starting_half_height_; }

  // The distance of the eye from the screen plane, in the same units.
  static constexpr double kDepth = 2.0;

 private:
  int width_ = 1;
  int height_ = 2;
  Vector left_centre_{0, 0, kDepth};
  Vector right_centre_{0, 0, kDepth};
  double starting_half_height_ = 1.0;
  bool half_way_ = false;
};

}  // namespace skinner
