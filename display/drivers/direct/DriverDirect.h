// Draws straight into the frame the display's game information escape reports. With the DMA
// companion library the frame lies in ordinary memory and presenting has the DMA engine copy
// the update rectangle into the panel's memory.
#pragma once

#include "display/VideoDriver.h"

namespace display {

class DriverDirect final : public VideoDriver {
 public:
  // Whether to use DMA is settled here, once.
  DriverDirect();

  // The frame's address, size, stride and turn from the escape; false when the screen does
  // not serve it. The record is changed only on success.
  static bool Detect(DetectionRecord& record);

  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  // With DMA, waits until the engine has finished the last copy out of the frame.
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  // With DMA, kept widened to whole groups of four pixels, as the engine copies them.
  void set_update_rect(const RECT& rect) override;
  void wait_for_refresh() override {}

  bool uses_dma() const { return dma_; }

 private:
  bool dma_ = false;
  DWORD update_x_ = 0;
  DWORD update_y_ = 0;
  DWORD update_width_ = 0;
  DWORD update_height_ = 0;
};

}  // namespace display
