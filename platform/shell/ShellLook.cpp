/*
 * Draws the shell's look. It scales 96-dpi lengths to the profile's dpi, makes Tahoma fonts, and
 * builds every shape from solid-brush FillRect calls or one-pixel pen polylines on a single DC.
 * Each painter call creates and deletes its own GDI objects and reselects what it replaced. Only
 * the transparent background mode and the text colour stay changed on the DC. text_extent measures
 * on a memory DC with the same DrawTextW flags that text uses.
 */
#include "platform/shell/ShellLook.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/device/Device.h"

namespace platform::shell::look {

int scaled(int length) {
  // Integer arithmetic truncates: 10 at 144 dpi gives 15, and 5 at 120 dpi gives 6. A dpi of zero
  // or less counts as 1.
  int dpi = std::max(platform::device::profile().screen_dpi, 1);
  return length * dpi / 96;
}

HFONT make_font(int height, bool bold) {
  LOGFONTW font{};
  // A negative LOGFONT height asks for the character height rather than the cell height.
  font.lfHeight = -scaled(height);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  std::u16string face = u"Tahoma";
  // lfFaceName was zeroed by the initialiser, so the copied name stays terminated.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return CreateFontIndirectW(&font);
}

// With a transparent background, text drawn over a fill shows no box.
Painter::Painter(HDC dc) : dc_(dc) { SetBkMode(dc_, TRANSPARENT); }

void Painter::fill(const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc_, &rect, brush);
  DeleteObject(brush);
}

void Painter::frame(const RECT& rect, COLORREF colour, int thickness) {
  // The top and bottom span the full width and the sides fit between them, so no corner is painted
  // twice. For 0,0,10,10 with thickness 2, the sides cover rows 2 to 7.
  fill({rect.left, rect.top, rect.right, rect.top + thickness}, colour);
  fill({rect.left, rect.bottom - thickness, rect.right, rect.bottom}, colour);
  fill({rect.left, rect.top + thickness, rect.left + thickness, rect.bottom - thickness}, colour);
  fill({rect.right - thickness, rect.top + thickness, rect.right, rect.bottom - thickness}, colour);
}

void Painter::text(std::u16string_view text, RECT rect, HFONT font, COLORREF colour, UINT format) {
  // Empty text returns before touching the DC, leaving the text colour as it was.
  if (text.empty()) return;
  HGDIOBJ previous = SelectObject(dc_, font);
  SetTextColor(dc_, colour);
  // DrawTextW gets a terminated copy, since a string_view need not be terminated. DT_NOPREFIX
  // keeps '&' literal.
  std::u16string copy(text);
  DrawTextW(dc_, copy.c_str(), static_cast<int>(copy.size()), &rect, format | DT_NOPREFIX);
  SelectObject(dc_, previous);
}

void Painter::check_mark(const RECT& box, COLORREF colour) {
  // The tick fits the largest centred square. With size 30, the points are (6,15), (12,21) and
  // (24,7), and thickness is 5.
  int size = std::min(box.right - box.left, box.bottom - box.top);
  int left = box.left + (box.right - box.left - size) / 2, top = box.top + (box.bottom - box.top - size) / 2;
  int thickness = std::max(2, size / 6);
  // A short stroke down to the bottom third, then a long one up to the right.
  POINT stroke[3] = {{left + size * 2 / 10, top + size / 2},
                     {left + size * 4 / 10, top + size * 7 / 10},
                     {left + size * 8 / 10, top + size * 25 / 100}};
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ previous = SelectObject(dc_, pen);
  for (int offset = 0; offset < thickness; ++offset) {
    // Each pass draws the stroke one pixel lower; the fourth point adds a one-pixel step up and
    // right at the tip.
    POINT shifted[4] = {{stroke[0].x, stroke[0].y + offset},
                        {stroke[1].x, stroke[1].y + offset},
                        {stroke[2].x, stroke[2].y + offset},
                        {stroke[2].x + 1, stroke[2].y + offset - 1}};
    Polyline(dc_, shifted, 4);
  }
  SelectObject(dc_, previous);
  DeleteObject(pen);
}

void Painter::right_arrow(const RECT& box, COLORREF colour) {
  // For a box 10 wide and 20 tall, height is 12 and half is 6. The columns then run from 12 pixels
  // tall down to 2.
  int height = std::min(box.bottom - box.top, (box.right - box.left) * 2) * 6 / 10;
  int half = std::max(height / 2, 2);
  int left = box.left + (box.right - box.left - half) / 2, middle = box.top + (box.bottom - box.top) / 2;
  for (int column = 0; column < half; ++column) {
    int reach = half - column;
    fill({left + column, middle - reach, left + column + 1, middle + reach}, colour);
  }
}

void Painter::dot(POINT centre, int diameter, COLORREF colour) {
  double radius = diameter / 2.0;
  // Each row's half-width comes from the circle equation at the row's centre, and rows of zero
  // width are skipped. Diameter 4 gives spans of 2, 4, 4 and 2 pixels.
  for (int row = 0; row < diameter; ++row) {
    double y = row + 0.5 - radius;
    int half = static_cast<int>(std::lround(std::sqrt(std::max(0.0, radius * radius - y * y))));
    if (half == 0) continue;
    int top = centre.y - diameter / 2 + row;
    fill({centre.x - half, top, centre.x + half, top + 1}, colour);
  }
}

Extent text_extent(std::u16string_view text, HFONT font, int width) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  std::u16string copy(text);
  RECT rect{0, 0, width, 0};
  // DT_CALCRECT only grows the rectangle and draws nothing. A width of 0 measures a single line.
  UINT format = DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, copy.c_str(), static_cast<int>(copy.size()), &rect, format);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace platform::shell::look
