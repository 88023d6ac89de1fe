// What the menu bar and the title bar draw with: the profile's scale, colour ramps, shapes
// made of rectangles, and text in the shell's font, all through the GDI calls.
#pragma once

#include <string_view>

#include "win32/gdi.h"
#include "win32/window.h"

namespace platform::shell::drawing {

bool smartphone();
// The profile's dpi as a multiple of the 96 dpi designs: 1, or 2 at 192 dpi.
int scale();

void fill(HDC dc, const RECT& rect, COLORREF colour);
// From `top` on the first row to `bottom` on the last.
void gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);
// A rectangle whose corners are rounded off by `radius` pixels.
void rounded(HDC dc, const RECT& rect, int radius, COLORREF colour);
// A triangle `width` pixels wide (made odd) whose point, `width / 2 + 1` rows away from its
// base, faces down (or up), centred on `centre`.
void triangle(HDC dc, POINT centre, int width, bool down, COLORREF colour);

// The shell's typeface at `pixels` em height, selected into a DC for the object's life.
class Font final {
 public:
  Font(HDC dc, int pixels, bool bold);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

// The width of a single line in the DC's font.
int text_width(HDC dc, std::u16string_view text);
// One line, transparent, clipped to `rect`, ended with an ellipsis when it does not fit.
void text(HDC dc, std::u16string_view text, const RECT& rect, UINT alignment, COLORREF colour);

}  // namespace platform::shell::drawing
