/*
 * Turns a skin font's text into a FontDescription, and a FontDescription into the platform
 * LOGFONTW. The parsed size, scale, flags and face become the logical font's height, weight, style
 * and face name.
 */
#include "skin/core/FontDescription.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/Text.h"

namespace skinner {

bool parse_font_description(std::u16string_view text, FontDescription& description) {
  int numbers[4] = {};
  std::size_t position = 0;
  for (int& number : numbers) {
    const std::optional<std::size_t> used = liba::parse_int(text.substr(position), number);
    if (!used) return false;
    position += *used;
    // A number must be followed by a separator: "0Tahoma" is no flag and a face.
    const std::size_t blanks = liba::skip_spaces(text.substr(position));
    if (blanks == 0) return false;
    position += blanks;
  }
  // The fourth number needs blanks after it too, so "12 1 0 0 " fails here for lack of a face.
  // Nothing is written before this point, which leaves the description untouched on any failure.
  if (position >= text.size()) return false;
  description.size = numbers[0];
  description.bold = numbers[1] != 0;
  description.italic = numbers[2] != 0;
  description.underline = numbers[3] != 0;
  description.face = std::u16string(text.substr(position));
  return true;
}

LOGFONTW logical_font(const FontDescription& description) {
  LOGFONTW font{};
  // Example: size 12 at scale 2 gives 12*2*96/72 = 32, so lfHeight is -32, the negative form
  // asking for that character height. The clamp keeps huge products within LONG.
  const std::int64_t height = std::int64_t{description.size} * description.scale * 96 / 72;
  font.lfHeight = static_cast<LONG>(
      -std::clamp<std::int64_t>(height, -std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max()));
  font.lfWeight = description.bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = description.italic ? 1 : 0;
  font.lfUnderline = description.underline ? 1 : 0;
  const std::size_t length = std::min<std::size_t>(description.face.size(), LF_FACESIZE - 1);
  std::copy_n(description.face.begin(), length, font.lfFaceName);
  return font;
}

}  // namespace skinner
