/*
 * Keeps one process-wide detection, built under detection_mutex by get(), which copies in the
 * window given to record_window and then runs DetectDrivers. A window recorded later does not
 * reach a detection that already exists. reset drops the detection together with the cached device
 * information, the LCD probes and the library bindings, so the next get() probes the current
 * device from scratch. initialize_driver passes the record and the ordered driver list on to
 * choose_driver.
 */
#include "display/VideoDetect.h"

#include <mutex>

#include "display/DeviceInfo.h"
#include "display/PhysicalMemory.h"
#include "display/SystemFunctions.h"
#include "display/drivers/direct/DriverDirect.h"
#include "display/drivers/gapi/GAPI.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/drivers/imageon/Imageon100.h"
#include "display/drivers/lcd/StrongARM.h"
#include "display/drivers/lcd/XScale.h"
#include "display/drivers/mediaq/MediaQ.h"
#include "display/drivers/vga/DriverVGA.h"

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

// Types past MAX_DRIVERS (8) are dropped silently; the list keeps the order of detection.
void VideoDetect::add(int type) {
  if (driver_count_ < MAX_DRIVERS) drivers_[driver_count_++] = type;
}

// Each detector works on a copy of the record, which is kept only when it succeeds: one
// that fails halfway (a game display library reporting a smaller screen, say) leaves no trace.
template <class Detector>
bool VideoDetect::detect(Detector&& detector) {
  DetectionRecord scratch = record_;
  if (!detector(scratch)) return false;
  record_ = scratch;
  return true;
}

void VideoDetect::DetectDrivers() {
  if (detect([](DetectionRecord& r) { return GDIDriver::Detect(r); })) add(DRIVER_GDI);
  // Every driver but GDI is probed only when the record, as GDI detection left it, reports 16 bits
  // per pixel.
  if (record_.bits_per_pixel == 16) {
    if (detect([this](DetectionRecord& r) { return GAPI::Detect(r, window_); })) {
      add(DRIVER_GAPI);
    } else if (!gx_functions().loaded && detect([](DetectionRecord& r) { return DriverDirect::Detect(r); })) {
      add(DRIVER_DIRECT);
    }
    bool found = false;
    // At most one frame buffer driver is added, in this order: VGA, StrongARM, XScale, Imageon,
    // then the MediaQ slow frame buffer. The processor probes and the Imageon probe take no record
    // and cannot change it.
    if (detect([](DetectionRecord& r) { return DriverVGA::Detect(r); })) {
      add(DRIVER_VGA);
      found = true;
    } else if (StrongARM::Detect()) {
      add(DRIVER_STRONGARM);
      found = true;
    } else if (XScale::Detect()) {
      add(DRIVER_XSCALE);
      found = true;
    }
    if (!found && Imageon100::Detect()) {
      add(DRIVER_IMAGEON);
      found = true;
    }
    if (!found && MediaQ::Detect(record_)) add(DRIVER_SLOW_FRAME_BUFFER);
  }
  // An orientation at or beyond ORIENTATION_ANY is replaced by 0 before the mode list is built
  // from the record.
  if (record_.orientation >= ORIENTATION_ANY) record_.orientation = 0;
  modes_ = mode_list(record_);
}

std::unique_ptr<VideoDriver> VideoDetect::initialize_driver(HWND window, const DisplayParameters& parameters) {
  // An orientation that the detected modes lack yields no driver at all.
  if (!modes_.supports(parameters.orientation)) return nullptr;
  return choose_driver(window, parameters, record_, std::span<const int>(drivers_, driver_count_));
}

}  // namespace display
