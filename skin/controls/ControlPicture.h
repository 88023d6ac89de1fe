// A picture shrunk to fit its rectangle (never enlarged) and aligned in it. It draws no
// looks or text, takes no pen and no focus.
#pragma once

#include <string_view>
#include <utility>

#include "skin/controls/ControlButtonBase.h"

namespace skinner {

class ControlPicture : public ControlButton {
 public:
  ControlPicture(Container& container, std::u16string_view name, Mode mode);
  ~ControlPicture() override;

  void load() override;
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  bool hit_test(const liba::Point& point) override;

  void set_picture(const Picture& picture);
  const Picture& picture() const { return picture_; }
  // Alignment indexes of Font (skins give "PictureHAlignment" and "PictureVAlignment").
  void set_picture_alignment(int horizontal, int vertical);
  // Where the picture lands: shrunk by the smaller ratio of the axes that are too big,
  // then placed by the alignments.
  std::pair<liba::Point, liba::Point> picture_rect() const;

 private:
  void load_picture();

  Picture picture_;
  int picture_h_alignment_ = horizontal::CENTER;
  int picture_v_alignment_ = vertical::CENTER;
};

}  // namespace skinner
