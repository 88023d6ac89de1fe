// A 16-bit RGB565 pixel surface: red in bits 15-11, green in 10-5, blue in 4-0. Drivers also
// use plain surfaces over memory they do not own (the screen).
#pragma once

#include <cstdint>

namespace display {

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, int pitch, void* pixels)
      : width(width), height(height), pitch(pitch), pixels(pixels) {}
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  virtual ~Surface();

  // The first pixel of row `y`.
  std::uint16_t* row(int y) const {
    return reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
  }

  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next
  void* pixels = nullptr;
  bool owns_pixels = false;
};

// 2 x width rounded up to a multiple of 4 bytes.
constexpr int surface_pitch(int width) { return (2 * width + 3) & ~3; }

}  // namespace display
