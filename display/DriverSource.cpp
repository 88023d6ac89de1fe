#include "display/DriverSource.h"

#include "base/DeviceMemory.h"

namespace display {

std::unique_ptr<VideoDriver> choose_driver(HWND window, const DisplayParameters& parameters,
                                           const DetectionRecord& record, std::span<const int> detected,
                                           DriverFactory make) {
  for (auto type = detected.rbegin(); type != detected.rend(); ++type) {
    std::unique_ptr<VideoDriver> driver = make(*type);
    if (!driver) continue;
    try {
      if (driver->initialize(window, parameters, record)) return driver;
    } catch (const os::ProcessorFault&) {
      // Hardware that faults while the driver sets up counts as a driver that failed.
    }
  }
  return nullptr;
}

}  // namespace display
