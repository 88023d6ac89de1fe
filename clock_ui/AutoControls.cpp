/*
 * Maps an automatic control's class name to a new control: only "Auto.Button" yields a
 * ControlButton, and every other name yields null.
 */
#include "clock_ui/AutoControls.h"

#include "clock_ui/ControlButton.h"

namespace skinner {

std::unique_ptr<Control> create_auto_control(std::u16string_view class_name, Container& container,
                                             std::u16string_view name, Mode kind) {
  if (class_name == u"Auto.Button") return std::make_unique<ControlButton>(container, name, kind);
  return nullptr;
}

}  // namespace skinner
