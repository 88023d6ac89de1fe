// The frame that an XScale processor's LCD controller reads.
#pragma once

#include "display/drivers/lcd/LcdDriver.h"

namespace display {

class XScale final : public LcdDriver {
 public:
  // On an XScale processor whose LCD controller runs a usable panel. The record is left
  // alone: the frame's layout comes from the detectors before.
  static bool Detect();

  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
};

}  // namespace display
