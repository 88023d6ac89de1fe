// Draws through the platform's GDI: the program draws into a DIB section, and presenting
// copies the update rectangle onto the window.
#pragma once

#include <memory>

#include "display/DIBSurface.h"
#include "display/VideoDriver.h"

namespace display {

class GDIDriver final : public VideoDriver {
 public:
  ~GDIDriver() override;

  // Width, height and depth of the screen into the record; false without a screen DC.
  static bool Detect(DetectionRecord& record);

  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  void set_update_rect(const RECT& rect) override;
  void wait_for_refresh() override {}

 private:
  std::unique_ptr<DIBSurface> dib_;
  HWND window_ = nullptr;
  HDC window_dc_ = nullptr;
  int update_x_ = 0;
  int update_y_ = 0;
  int update_width_ = 0;
  int update_height_ = 0;
};

}  // namespace display
