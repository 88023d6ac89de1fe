#include "display/DriverSource.h"

namespace display {

std::unique_ptr<VideoDriver> choose_driver(HWND window, const DisplayParameters& parameters,
                                           const DetectionRecord& record, std::span<const int> detected,
                                           DriverFactory make) {
  for (auto type = detected.rbegin(); type != detected.rend(); ++type) {
    std::unique_ptr<VideoDriver> driver = make(*type);
    if (driver && driver->initialize(window, parameters, record)) return driver;
  }
  return nullptr;
}

}  // namespace display
