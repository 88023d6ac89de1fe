#include "skin/core/FontDescription.h"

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
  if (position >= text.size()) return false;
  description.size = numbers[0];
  description.bold = numbers[1] != 0;
  description.italic = numbers[2] != 0;
  description.underline = numbers[3] != 0;
  description.face = std::u16string(text.substr(position));
  return true;
}

}  // namespace skinner
