// The part of a button that stands for the window caption: its text is the form window's
// title. On a Smartphone the title bar ("tray") is told to show the new title.
#pragma once

#include <string_view>

#include "skin/menu/ControlButtonImpl.h"

namespace skinner {

class ControlButtonImplCaption final : public ControlButtonImpl {
 public:
  ControlButtonImplCaption(ControlButtonBase& button, bool tell_tray);

  void set_text(std::u16string_view text) override;

 private:
  bool tell_tray_;
};

}  // namespace skinner
