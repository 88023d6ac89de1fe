// Showing the process's screen to a person. BELLWICK_DISPLAY names the member:
//   sdl       an SDL2 window at the profile's size (twice that for screens up to 240x320),
//             with the mouse as the pen and the keyboard as the keys; the default where a
//             display is (DISPLAY or WAYLAND_DISPLAY set);
//   headless  nothing shown: the default elsewhere, and what tests ask for.
// `bellwick-device shot` reads the screen in either case. The choice is made when the
// process first shows a top-level window; a member that cannot show says why on standard
// error, once, and the process goes on headless.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/Screen.h"

namespace platform::present {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Starts showing; false with the reason when this member cannot show here.
  virtual bool start(std::string& error) = 0;
  // The screen changed. Called from any thread, also with GDI's lock held: it only arranges
  // for the screen to be shown again, and returns at once.
  virtual void screen_changed() {}
};

// A top-level window of the process was shown: the first call chooses the presenter and
// starts it.
void window_shown();
// The screen changed: the presenter, once started, shows it again.
void screen_changed();

// What a person sees: the emulated panel once a screen driver has reached the display
// hardware's memory (platform/device/Panel.h), else the composed GDI screen. The presenter and
// `bellwick-device shot` show this.
window::screen::ScreenImage shown_screen();
// One pixel of it as 0xRRGGBB; 0 outside the screen.
std::uint32_t panel_pixel(int x, int y);

}  // namespace platform::present
