// Text helpers of the controls: measuring on the screen device, one aligned line, and one
// line cut to its box with a trailing ellipsis.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Point.h"
#include "skin/Canvas.h"
#include "skin/Font.h"

namespace skinner {

inline constexpr char16_t kEllipsis = u'\u2026';

// The size the text takes in the font, measured as lines (a line feed starts a new line, no
// word wrapping). An empty text is 0 wide and one line high; without a font, (0, 0).
liba::Point measure_text(const Font& font, std::u16string_view text);

// The width of the first 1, 2, ... n UTF-16 units of one line of text, measured in one pass
// (a caret's positions); empty without a font.
std::vector<int> prefix_widths(const Font& font, std::u16string_view text);

// One line, aligned in (position, position + size) by the alignment indexes of Font.
void draw_text(const Canvas& canvas, const Font& font, std::u16string_view text, const liba::Point& position,
               const liba::Point& size, const Color& colour, int horizontal, int vertical);

// As draw_text; a text wider than the box becomes its longest prefix that fits together
// with the ellipsis, and the ellipsis (only the ellipsis when nothing else fits).
void draw_text_ellipsis(const Canvas& canvas, const Font& font, std::u16string_view text, const liba::Point& position,
                        const liba::Point& size, const Color& colour, int horizontal, int vertical);

// The text as draw_text_ellipsis shows it in a box `width` wide.
std::u16string fit_with_ellipsis(const Font& font, std::u16string_view text, int width);
// The longest prefix of the text that fits in `width` together with the ellipsis, followed
// by the ellipsis, whether or not the whole text would fit.
std::u16string cut_with_ellipsis(const Font& font, std::u16string_view text, int width);

}  // namespace skinner
