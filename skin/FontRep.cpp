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
  const std::int64_t height = std::int64_t{description.size} * description.scale * 96 / 72;
  log_font_.lfHeight = static_cast<LONG>(
      -std::clamp<std::int64_t>(height, -std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max()));
  log_font_.lfWeight = description.bold ? FW_BOLD : FW_NORMAL;
  log_font_.lfItalic = description.italic ? 1 : 0;
  log_font_.lfUnderline = description.underline ? 1 : 0;
  log_font_.lfCharSet = DEFAULT_CHARSET;
  const std::size_t length = std::min<std::size_t>(description.face.size(), LF_FACESIZE - 1);
  std::copy_n(description.face.begin(), length, log_font_.lfFaceName);

  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  os::Log::get() << "dpiy=" << dpi << " log_font.lfHeight=" << log_font_.lfHeight << "\n";
  font_ = CreateFontIndirectW(&log_font_);
  if (!font_) os::Log::get() << "ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep() {
  --live_reps;
  if (font_) DeleteObject(font_);
}

int FontRep::live_count() { return live_reps; }

}  // namespace skinner
