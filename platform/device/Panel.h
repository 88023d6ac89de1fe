// The emulated panel: what a person would see of the display hardware's memory once a
// driver has reached it. The profile key
//   panel = OBJECT OFFSET XSTEP YSTEP
// (decimal numbers) places the screen's pixel (0, 0) at OFFSET of a memory object, with signed byte steps to
// the right and downwards (16-bit 5-6-5 pixels, the screen's width and height). The graphics
// chip's overlay, while on, shows instead. Profiles without a panel show only GDI's screen.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::device {

struct PanelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top-down
};

// None while no driver has reached the panel's memory (the GDI screen shows then).
std::optional<PanelImage> panel_image();

// The emulated memory changed in a way a person should see: the frame listener is told, so
// that whoever shows the process's screen (the device's screen, watching over the process's
// message socket) fetches it again. The emulated libraries call it when a frame is done; a
// driver writing screen memory directly calls it after presenting.
void frame_presented();
// Set by the window system once the process serves its screen; nothing is told before.
void set_frame_listener(void (*listener)());

}  // namespace platform::device
