// The clock program's skin and the language of its texts, as its forms read them. The
// clock's skin engine brings the holder that really loads them; this base keeps nothing,
// so the document works without one.
#pragma once

#include <string_view>

class SkinHolder {
 public:
  virtual ~SkinHolder() = default;
  // Loads the skin archive and the language file for the current screen.
  virtual void load(std::u16string_view /*skin_path*/, std::u16string_view /*language_path*/) {}
};
