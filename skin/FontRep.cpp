/*
 * Builds a GDI font from a description's logical font with the character set forced to
 * DEFAULT_CHARSET, logs the screen's vertical DPI next to the height, and counts live instances
 * for live_count.
 */
#include "skin/FontRep.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/Log.h"

namespace skinner {
namespace {

int live_reps = 0;

}  // namespace

FontRep::FontRep(const FontDescription& description) {
  ++live_reps;
  log_font_ = logical_font(description);
  log_font_.lfCharSet = DEFAULT_CHARSET;

  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  os::Log::get() << "dpiy=" << dpi << " log_font.lfHeight=" << log_font_.lfHeight << "\n";
  font_ = CreateFontIndirectW(&log_font_);
  if (!font_) os::Log::get() << "ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep() {
  --live_reps;
  // A failed create leaves font_ null, so there is nothing to delete.
  if (font_) DeleteObject(font_);
}

int FontRep::live_count() { return live_reps; }

}  // namespace skinner
