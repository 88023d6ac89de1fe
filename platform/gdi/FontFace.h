// A realised font: the face, size and style a LOGFONTW comes to, with its line metrics and
// rendered glyphs. Two members: the host's fonts through fontconfig and FreeType, and a
// built-in test face of fixed-advance boxes (profile key `font = test`) that keeps layout
// tests independent of font files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/gdi.h"

namespace platform::gdi {

struct Glyph {
  int advance = 0;
  int left = 0;  // of the coverage box, from the pen position
  int top = 0;   // of the coverage box, above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // rows x width, 0..255
};

class FontFace {
 public:
  virtual ~FontFace() = default;

  // The face for a logical font under the current device profile; the caller holds
  // gdi_mutex(). Faces are kept and shared by equal logical fonts.
  static std::shared_ptr<FontFace> realize(const LOGFONTW& font);

  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int height() const { return ascent_ + descent_; }
  // The underline's first row below the baseline, and its thickness.
  int underline_offset() const { return underline_offset_; }
  int underline_thickness() const { return underline_thickness_; }
  // The family that was found ("DejaVu Sans", "test").
  const std::string& family() const { return family_; }

  virtual const Glyph& glyph(char32_t code) = 0;

 protected:
  int ascent_ = 0;
  int descent_ = 0;
  int underline_offset_ = 1;
  int underline_thickness_ = 1;
  std::string family_;
};

// The members, each in its own file. A host face is null when no font file serves.
std::shared_ptr<FontFace> make_test_face(const LOGFONTW& font);
std::shared_ptr<FontFace> make_host_face(const LOGFONTW& font);

// The height a logical font asks for in pixels (12 points at the device's dpi for 0).
int requested_height(const LOGFONTW& font);
// Characters that take no room and show nothing (U+200B and its kin).
bool zero_width(char32_t code);

}  // namespace platform::gdi
