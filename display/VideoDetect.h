// The process's one detection of the screen: the record and the driver types found, probed
// once, the first time a display needs a driver.
#pragma once

#include "display/DriverSource.h"
#include "display/Orientation.h"

namespace display {

class VideoDetect final : public DriverSource {
 public:
  static constexpr int MAX_DRIVERS = 8;

  // Runs the detection on first use.
  static VideoDetect& get();
  // Forgets the detection, so that the next get() probes the current device again (tests
  // switch devices within one process).
  static void reset();
  // The window of the display being made: detectors that open the screen need one.
  static void record_window(HWND window);

  std::unique_ptr<VideoDriver> initialize_driver(HWND window, const DisplayParameters& parameters) override;

  const DetectionRecord& record() const { return record_; }
  const ModeList& modes() const { return modes_; }
  HWND window() const { return window_; }
  int driver_count() const { return driver_count_; }
  int driver(int index) const { return drivers_[index]; }

 private:
  VideoDetect() = default;
  void DetectDrivers();
  template <class Detector>
  bool detect(Detector&& detector);
  void add(int type);

  HWND window_ = nullptr;
  DetectionRecord record_;
  ModeList modes_;
  int drivers_[MAX_DRIVERS] = {};
  int driver_count_ = 0;
};

}  // namespace display
