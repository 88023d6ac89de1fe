// What driver detection found out about the screen. Each detector that succeeds overwrites
// the fields it knows; every driver starts from a copy.
#pragma once

#include <cstdint>

namespace display {

// Orientation of a frame relative to the panel's memory layout, in quarter turns; at and
// above this value it is not known (or, in requests, not wanted).
constexpr int ORIENTATION_ANY = 4;
// The frame upright as the person holding the device sees the screen: the way the display
// libraries and GDI describe it, whatever way the panel's memory runs.
constexpr int ORIENTATION_UPRIGHT = 0;
constexpr int ORIENTATION_ROTATE90CW = 3;

// Whether a driver can keep the picture between frames.
constexpr int SWAP_NONE = 0;
constexpr int SWAP_DISCARD = 1;
constexpr int SWAP_COPY = 2;

struct DetectionRecord {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;
  std::int32_t pitch = 0;
  std::int32_t orientation = ORIENTATION_ANY;
  std::int32_t swap_capability = SWAP_NONE;
  // A device address (32 bits, as the hardware uses it), 0 when not known. It becomes a host
  // pointer only through the platform's device-memory translation.
  std::uint32_t frame_address = 0;
};

}  // namespace display
