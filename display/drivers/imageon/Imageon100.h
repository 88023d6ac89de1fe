// Draws through the graphics chip of two device models: a surface in the chip's memory
// shown as a full-screen overlay. The program's frame is that surface, reachable only while a
// memory transfer is open, so each frame opens one and presenting closes it.
#pragma once

#include <cstdint>

#include "display/VideoDriver.h"

namespace display {

class Imageon100 final : public VideoDriver {
 public:
  ~Imageon100() override;

  // Only on the two models that carry the chip: its library must offer the overlay and
  // surface calls and let the process attach and detach once. A processor fault raised by
  // the library means there is no usable chip.
  static bool Detect();

  void resume() override;
  void suspend() override;
  // A processor fault raised by the chip library passes to the caller (driver choice counts
  // it as a failure); whatever was set up by then is given back when the driver is destroyed.
  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  void set_update_rect(const RECT&) override {}
  void wait_for_refresh() override {}

 private:
  void close_transfer();
  void set_overlay(bool on);

  bool ready_ = false;
  bool attached_ = false;
  bool has_surface_ = false;
  bool has_overlay_ = false;
  bool transfer_open_ = false;
  DWORD surface_ = 0;
  DWORD surface_offset_ = 0;
  DWORD overlay_ = 0;
};

}  // namespace display
