/*
 * Describes the screen for the skin store: its size comes from the display parameters and its dpi
 * from the screen device context. Smartphone detection prefers the live game's answer and asks the
 * system only when no game exists.
 */
#include "clock_ui/ScreenMetrics.h"

#include <string>

#include "base/Log.h"
#include "clock_ui/GameBase.h"
#include "win32/gdi.h"
#include "win32/window.h"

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

bool query_is_smartphone() {
  WCHAR buffer[128] = {};
  // If the query fails, the buffer is emptied, so the comparison below fails and the answer is
  // false.
  if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(buffer), buffer, 0)) buffer[0] = 0;
  std::u16string type(buffer);
  os::Log::get() << "static_capability_is_smartphone=" << type << "\n";
  // Only ASCII capitals are folded.
  for (char16_t& c : type)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return type == u"smartphone";
}

bool is_smartphone() {
  if (GameBase* game = GameBase::get_instance()) return game->is_smartphone();
  return query_is_smartphone();
}

}  // namespace skinner
