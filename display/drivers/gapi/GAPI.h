// Draws through the platform's game display library ("gx.dll"): the library opens the screen
// for the window, hands out the frame's address for each frame and, when the frame lies in
// ordinary memory, shows the rows of its viewport when the frame ends.
#pragma once

#include <cstdint>

#include "display/VideoDriver.h"

namespace display {

class GAPI final : public VideoDriver {
 public:
  ~GAPI() override;

  // Opens the screen for the window, reads its layout and the address of its first byte, and
  // closes it again. Only a library whose frame is the whole screen counts. The record is
  // changed only on success.
  static bool Detect(DetectionRecord& record, HWND window);

  void resume() override;
  void suspend() override;
  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  // With a frame in ordinary memory the library's viewport becomes the rectangle's rows. The
  // library counts rows along its own y axis, so a turned layout's columns are its rows.
  void set_update_rect(const RECT& rect) override;
  void wait_for_refresh() override {}

 private:
  bool open_ = false;
  // On some devices the library's frame calls are left alone once the screen is open, and
  // the address detection found is drawn to directly.
  bool fixed_address_ = false;
  // From the library's pixel (0, 0) back to the frame's first byte.
  std::int64_t start_offset_ = 0;
};

}  // namespace display
