// The watch on the device's profile.ini (Settings.cpp, which also serves
// broadcast_setting_change of WindowSystem.h).
#pragma once

namespace platform::window::settings {

// Makes sure a change of the current device's profile.ini is noticed (again after the device
// changed): the profile is read anew and every top-level window of the process is sent
// WM_SETTINGCHANGE with SPI_SETWORKAREA on its own thread. Cheap when nothing changed.
void watch_profile();

}  // namespace platform::window::settings
