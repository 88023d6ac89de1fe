// The picture the test program win_painter shows, for the tests that look at it from outside
// its process (screen requests, bellwick-device shot, the presenter): on the black screen a
// window at (20, 30) of 200 x 240 whose quarters are red, blue, magenta and white clockwise
// from the top left, and a green child window across its middle. Every colour survives the
// 16-bit screen unchanged.
#pragma once

#include <cstdint>

#include "win32/win32.h"

namespace painter {

constexpr RECT window{20, 30, 220, 270};  // screen coordinates
constexpr RECT child{50, 100, 110, 150};  // the window's client coordinates

constexpr std::uint32_t red = 0xFF0000, blue = 0x0000FF, magenta = 0xFF00FF, white = 0xFFFFFF, green = 0x00FF00,
                        black = 0x000000;

// The quarter of the window's client area at (x, y).
constexpr std::uint32_t quarter(int x, int y) {
  bool right = x >= (window.right - window.left) / 2, bottom = y >= (window.bottom - window.top) / 2;
  return bottom ? (right ? magenta : white) : (right ? blue : red);
}

// 0x00RRGGBB at a point of the screen.
constexpr std::uint32_t pixel(int x, int y) {
  if (x < window.left || x >= window.right || y < window.top || y >= window.bottom) return black;
  int client_x = x - window.left, client_y = y - window.top;
  if (client_x >= child.left && client_x < child.right && client_y >= child.top && client_y < child.bottom)
    return green;
  return quarter(client_x, client_y);
}

}  // namespace painter
