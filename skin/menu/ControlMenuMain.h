// The form's main menu: while it exists the form window keeps the form's menu bar up to date
// (the bar is built from the form's menu entries). It never paints, takes the pen or the focus.
#pragma once

#include <string_view>

#include "skin/Control.h"

namespace skinner {

class ControlMenuMain final : public Control {
 public:
  // Registers as the form's main menu; a form with one already is a fatal error.
  ControlMenuMain(Container& container, std::u16string_view name, Mode mode);
  ~ControlMenuMain() override;

  bool hit_test(const liba::Point& point) override;
};

}  // namespace skinner
