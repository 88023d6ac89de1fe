// The control factory for a skin form's automatic controls: the kind names a skin may list
// and the control each one makes.
#pragma once

#include <string_view>

#include "skin/Control.h"

namespace skinner {

// A new control of the kind ("Auto.Button", "Auto.Frame", "Auto.Picture", "Auto.Panel";
// exact names), registered with the container; null for any other kind. The caller owns it.
Control* create_auto_control(std::u16string_view kind, Container& container, std::u16string_view name, Mode mode);

}  // namespace skinner
