// The automatic controls a clock skin form may list by class name.
#pragma once

#include <memory>
#include <string_view>

#include "clock_ui/Control.h"

namespace skinner {

// A new control of the class, made in the container with that name and kind: "Auto.Button"
// (matched exactly) makes a button; any other class makes nothing.
std::unique_ptr<Control> create_auto_control(std::u16string_view class_name, Container& container,
                                             std::u16string_view name, Mode kind);

}  // namespace skinner
