#include "skin/Container.h"
#include "skin/controls/ControlButtonBase.h"

namespace skinner {

ControlButton::ControlButton(Container& container, std::u16string_view name, Mode mode)
    : ControlButtonBase(container, name, mode) {
  ControlButton::rebuild_platform_part();
}

void ControlButton::load() { ControlButtonBase::load(); }

void ControlButton::set_want_focus(bool want) {
  Control::set_want_focus(want);
  rebuild_platform_part();
  // The new part may not take the focus that the button holds.
  if (!wants_focus() && container().focused_control() == this) container().focus_next(true);
}

void ControlButton::rebuild_platform_part() {
  // The old part goes first: a soft-key entry must leave the form before its successor joins.
  set_platform_part(nullptr);
  set_platform_part(create_button_impl(*this, action_));
}

}  // namespace skinner
