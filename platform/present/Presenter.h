// Showing the device's screen to a person. A device has one screen, as the real one does:
// - Every program composes its own screen (its shown top-level windows in the device's
//   z-order, platform/window/Screen.h; the emulated panel instead once a driver reached it)
//   and serves it, with where its shown windows lie, over its message socket
//   (platform/window/RemoteScreen.h). A change sends one byte to the one device screen that
//   watches the program, once until that screen fetches again: a program that draws much
//   tells once, and nothing polls.
// - The device's screen (DeviceScreen.h) watches every program of the device's window table
//   and the table itself (inotify), fetches a program's screen when told, each program apart
//   so that one slow to answer holds up no other (its last screen shows meanwhile), keeps a
//   program until it has ended, and composes: every shown window of the device, bottom to top
//   in the table's order, shows its program's screen over the window's rectangle; the title
//   bar and menu bars of programs other than the foreground one are left out, the foreground
//   program's are drawn last; the home screen lies at the bottom (the table keeps it there);
//   hidden and minimised windows show nothing. Each pixel is copied once. `bellwick-device
//   shot` composes it the same way, once; `bellwick-device screen` shows it until stopped.
// BELLWICK_DISPLAY names the member that shows it, in probe order:
//   sdl       one SDL2 window per device at the profile's size (twice that for screens up to
//             240x320), titled with the profile's name, the mouse as the pen of the program
//             whose window is under it, the keyboard as the keys of the foreground program;
//             the default where a display is (DISPLAY or WAYLAND_DISPLAY set);
//   headless  nothing shown: the screen is still composed.
// Programs never open windows of their own, whatever BELLWICK_DISPLAY says.
// Not supported: damage smaller than a program's screen across processes (a change fetches
// the program's whole screen), what a screen DC draws outside the program's windows, screens
// of another size than the profile's, more than one device screen per device.
#pragma once

#include <functional>
#include <string>

namespace platform::present {

class DeviceScreen;

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Starts showing the device's screen, whose input goes back to it; `closed` runs when the
  // person closed the window. False with the reason when this member cannot show here.
  virtual bool start(DeviceScreen& screen, std::function<void()> closed, std::string& error) = 0;
  // The device's screen changed. Called from any thread: it only arranges for the screen to
  // be shown again, and returns at once.
  virtual void screen_changed() {}
};

// The member BELLWICK_DISPLAY names (else the first in probe order that starts, each that
// cannot saying why on standard error), started on the screen; it lives until the process
// ends, and `name` receives its name. Null with the reason when none starts.
Presenter* start_presenter(DeviceScreen& screen, std::function<void()> closed, std::string& name, std::string& error);

}  // namespace platform::present
