// The process's screen: its shown top-level windows composed in z-order onto the GDI's
// screen surface. Composing is lazy: whatever changes what the screen shows (a window DC's
// drawing, a window shown, hidden or moved) marks that area damaged, and the damage is
// composed only when the screen is read: by a screen DC, a shot or the device's screen. What a
// screen DC draws stays until a window's change is composed over it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/window/WindowSystem.h"

namespace platform::window::screen {

// 0x00RRGGBB words, the top row first.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The screen as it shows now.
ScreenImage copy();

// What a person sees of this process: the emulated panel once a screen driver has reached the
// display hardware's memory (platform/device/Panel.h), else the composed screen. What the
// process serves to the device's screen and to `bellwick-device shot --pid`.
ScreenImage shown();

// This part of the screen (screen coordinates) shows something else now.
void damage(const RECT& screen_rect);

// A DC target on a window of this process, nullopt for any other handle: the backing surface
// of its top-level window, the window's client origin on it, and as visible part the window
// clipped by every window it lies in, less its shown children under WS_CLIPCHILDREN, and
// only `paint` (client coordinates) when given. Nothing is visible of a child that does not
// show. The target follows its window when it moves later.
std::optional<gdi::DcTarget> window_dc_target(HWND window, const gdi::Region* paint);
// For screen DCs (GetDC(NULL)).
std::shared_ptr<gdi::SurfaceWatcher> screen_watcher();

// A shown top-level window of the process and where it lies on the screen.
struct Layer {
  std::shared_ptr<Window> window;
  RECT rect;
  std::shared_ptr<gdi::Surface> surface;
};
// The bottom of the z-order first, as the device's window table orders them. Takes
// WindowSystem::mutex(); call it with no window lock held.
std::vector<Layer> shown_layers();

}  // namespace platform::window::screen
