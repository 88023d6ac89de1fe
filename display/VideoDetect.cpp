#include "display/VideoDetect.h"

#include <mutex>

#include "display/DeviceInfo.h"
#include "display/PhysicalMemory.h"
#include "display/SystemFunctions.h"
#include "display/drivers/gdi/GDIDriver.h"

namespace display {

namespace {

std::mutex detection_mutex;
std::unique_ptr<VideoDetect> detection;
HWND detection_window = nullptr;

}  // namespace

VideoDetect& VideoDetect::get() {
  std::lock_guard lock(detection_mutex);
  if (!detection) {
    detection.reset(new VideoDetect);
    detection->window_ = detection_window;
    detection->DetectDrivers();
  }
  return *detection;
}

void VideoDetect::reset() {
  std::lock_guard lock(detection_mutex);
  detection.reset();
  forget_device_info();
  forget_lcd_probes();
  rebind_functions();
}

void VideoDetect::record_window(HWND window) {
  std::lock_guard lock(detection_mutex);
  detection_window = window;
}

void VideoDetect::add(int type) {
  if (driver_count_ < MAX_DRIVERS) drivers_[driver_count_++] = type;
}

void VideoDetect::DetectDrivers() {
  // Detectors work on a copy, so that one that fails halfway leaves nothing behind.
  DetectionRecord scratch = record_;
  if (GDIDriver::Detect(scratch)) {
    record_ = scratch;
    add(DRIVER_GDI);
  }
  if (record_.orientation >= ORIENTATION_ANY) record_.orientation = 0;
}

std::unique_ptr<VideoDriver> VideoDetect::initialize_driver(HWND window, const DisplayParameters& parameters) {
  return choose_driver(window, parameters, record_, std::span<const int>(drivers_, driver_count_));
}

}  // namespace display
