#include "clock_ui/ScreenMetrics.h"

#include "base/Log.h"
#include "win32/gdi.h"

namespace skinner {

ScreenMetrics get_screen_metrics(const display::DisplayParameters& parameters) {
  ScreenMetrics result;
  HDC screen = GetDC(nullptr);
  result.dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  result.width = parameters.width;
  result.height = parameters.height;
  const os::LogStream log = os::Log::get();
  log << "LOGPIXELSY=" << result.dpi << "\n";
  log << "result.size=" << result.width << " " << result.height << "\n";
  return result;
}

}  // namespace skinner
