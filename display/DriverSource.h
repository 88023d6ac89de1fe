// Where the display object gets its driver: detection and choice, or a test's own drivers.
#pragma once

#include <memory>
#include <span>

#include "display/VideoDriver.h"

namespace display {

class DriverSource {
 public:
  virtual ~DriverSource() = default;
  // An initialised driver for the window, or none.
  virtual std::unique_ptr<VideoDriver> initialize_driver(HWND window, const DisplayParameters& parameters) = 0;
};

using DriverFactory = std::unique_ptr<VideoDriver> (*)(int type);

// Makes each detected type, from the last found back to the first, and returns the first that
// initialises; the ones that fail are destroyed. None when the list is empty or all fail.
std::unique_ptr<VideoDriver> choose_driver(HWND window, const DisplayParameters& parameters,
                                           const DetectionRecord& record, std::span<const int> detected,
                                           DriverFactory make = CreateDriver);

}  // namespace display
