// What a skin font is: a size in points, the skin scale, three style flags and a face. The
// skin's name list holds each font as the text "size bold italic underline face".
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "win32/win32.h"

namespace skinner {

struct FontDescription {
  std::int32_t size = 12;
  std::int32_t scale = 1;
  std::uint8_t bold = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::u16string face = u"Tahoma";

  // Scale, then size, then bold, italic, underline, then the face: the font cache's order.
  friend auto operator<=>(const FontDescription& a, const FontDescription& b) {
    return std::tie(a.scale, a.size, a.bold, a.italic, a.underline, a.face) <=>
           std::tie(b.scale, b.size, b.bold, b.italic, b.underline, b.face);
  }
  friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// Reads four integers and the face, separated by white space, into the description: any
// non-zero flag counts as set, and the face is the rest of the text after the blanks. False,
// with the description untouched, when a part is missing; the scale is never changed.
bool parse_font_description(std::u16string_view text, FontDescription& description);

// The platform font both engines make of a description: the height by the fixed 96-dots rule
// (the screen's real density plays no part), weight, italic, underline and the face cut to fit.
LOGFONTW logical_font(const FontDescription& description);

}  // namespace skinner
