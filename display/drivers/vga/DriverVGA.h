// Draws straight into the raw frame buffer the display's escape reports, laid out by its two
// pixel steps.
#pragma once

#include "display/VideoDriver.h"

namespace display {

class DriverVGA final : public VideoDriver {
 public:
  // The frame's layout and first byte from the escape; false unless it is a 5-6-5 frame of the
  // whole screen. The record is changed only on success.
  static bool Detect(DetectionRecord& record);

  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override { return &screen_; }
  void present(unsigned flags) override;
  void set_update_rect(const RECT&) override {}
  void wait_for_refresh() override {}
};

}  // namespace display
