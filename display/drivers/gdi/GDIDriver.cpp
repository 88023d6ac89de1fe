#include "display/drivers/gdi/GDIDriver.h"

namespace display {

bool GDIDriver::Detect(DetectionRecord& record) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  record.width = GetDeviceCaps(screen, HORZRES);
  record.height = GetDeviceCaps(screen, VERTRES);
  record.bits_per_pixel = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return true;
}

GDIDriver::~GDIDriver() {
  // Released even after the window went: the DC handle is still ours to give back.
  if (window_dc_) ReleaseDC(window_, window_dc_);
}

bool GDIDriver::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  record_ = record;
  dib_ = DIBSurface::create(record.width, record.height);
  if (!dib_) return false;
  window_ = window;
  window_dc_ = GetDC(window);
  if (!window_dc_) return false;
  record_.width = dib_->width;
  record_.height = dib_->height;
  record_.pitch = dib_->pitch;
  record_.bits_per_pixel = 16;
  record_.orientation = 0;
  record_.swap_capability = SWAP_COPY;
  set_update_rect(RECT{0, 0, record_.width, record_.height});
  return true;
}

Surface* GDIDriver::begin_frame() { return dib_.get(); }

void GDIDriver::present(unsigned) {
  // A window destroyed under the display shows nothing; that is not a failure.
  if (!dib_ || !IsWindow(window_)) return;
  BitBlt(window_dc_, update_x_, update_y_, update_width_, update_height_, dib_->dc(), update_x_, update_y_, SRCCOPY);
}

void GDIDriver::set_update_rect(const RECT& rect) {
  update_x_ = rect.left;
  update_y_ = rect.top;
  update_width_ = rect.right - rect.left;
  update_height_ = rect.bottom - rect.top;
}

}  // namespace display
