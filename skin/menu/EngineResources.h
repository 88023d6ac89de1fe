// The program resources the skin engine's windows and bars need: the window icon, the
// Pocket PC bar templates and the toolbar bitmaps. On the device they are compiled into the
// program; here they are registered with the platform's resource table for the module.
#pragma once

#include "platform/shell/Resources.h"
#include "win32/types.h"

namespace skinner {

// The window icon.
inline constexpr WORD kIconResource = 116;

// The module whose resources the engine uses: the application object's, or one of the
// engine's own when the program made none (tests).
HINSTANCE engine_module();

// The table: icon 116; bar templates 117-121 (empty) and 1117-1121 (the two soft buttons);
// toolbar bitmaps 115 (16-pixel images) and 125 (32-pixel images).
platform::resources::Table engine_resource_table();

// Registers the table for the module (replacing what it had). create_menu_manager does it
// for engine_module() before the first form window is made.
void register_engine_resources(HINSTANCE module);

}  // namespace skinner
