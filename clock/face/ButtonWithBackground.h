// A button whose Normal face is the part of another control's picture that lies under it,
// so that text drawn on it sits on the same art as its surroundings. The skin point
// "BackgroundOffset" shifts the cut into the picture (a highlighted area of the art, for
// example). The cut is kept inside the picture's pixels.
#pragma once

#include <string_view>

#include "clock_ui/ControlButton.h"
#include "clock_ui/Picture565.h"

class ButtonWithBackground : public skinner::ControlButton {
 public:
  // Without a background the face stays the button's own.
  ButtonWithBackground(skinner::Container& container, std::u16string_view name, skinner::Mode kind,
                       skinner::ControlButton* background);

  // Cuts the Normal face again from the background's current Normal picture.
  void update_background();

  // A move of the button or a reload recomputes the face.
  void load() override;
  void on_rect_changed() override;

  skinner::ControlButton* background() const { return background_; }
  liba::Point background_offset() const { return offset_; }

 private:
  skinner::ControlButton* background_;
  liba::Point offset_;
};

// The face cut from `source` for a button at `position` of `size` over a background at
// `background_position`: the region starting at the button's place relative to the
// background plus the source's own origin and `offset`, clamped to the picture. Without a
// picture, the empty handle.
skinner::Picture565Handle cut_background(const skinner::Picture565Handle& source, liba::Point background_position,
                                         liba::Point position, liba::Point size, liba::Point offset);
