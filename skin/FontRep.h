// The GDI font of one font description. The height follows a fixed 96 dots per inch,
// -(size x scale x 96 / 72) pixels, so that skins look the same on every screen of a scale.
#pragma once

#include "skin/core/FontDescription.h"
#include "win32/gdi.h"

namespace skinner {

class FontRep final {
 public:
  explicit FontRep(const FontDescription& description);
  ~FontRep();
  FontRep(const FontRep&) = delete;
  FontRep& operator=(const FontRep&) = delete;

  // Null when the font could not be created.
  HFONT font() const { return font_; }
  const LOGFONTW& log_font() const { return log_font_; }

  static int live_count();

 private:
  LOGFONTW log_font_{};
  HFONT font_ = nullptr;
};

}  // namespace skinner
