/*
 * Drawing helpers for the shell's bars: the platform and scale come from the device profile,
 * shapes are built from one-pixel rows filled with a solid brush that each call creates and
 * deletes, and text uses a scoped Tahoma font and single-line DrawTextW.
 */
#include "platform/shell/MenuBarDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/device/Device.h"

namespace platform::shell::drawing {
namespace {

// Linear step from `from` to `to`; a one-row ramp passes steps 0, which max turns into 1. Example:
// 0 to 200 at step 1 of 4 gives 50.
BYTE mix(BYTE from, BYTE to, int step, int steps) {
  return static_cast<BYTE>(from + (static_cast<int>(to) - from) * step / std::max(steps, 1));
}

}  // namespace

bool smartphone() { return device::profile().platform_type == "SmartPhone"; }

// Rounds to the nearest multiple of 96: 144 dpi gives (144+48)/96 = 2, and 120 dpi gives 1.
int scale() { return std::max(1, (device::profile().screen_dpi + 48) / 96); }

void fill(HDC dc, const RECT& rect, COLORREF colour) {
  // An empty or inverted rectangle draws nothing and makes no brush.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  int rows = rect.bottom - rect.top;
  for (int row = 0; row < rows; ++row) {
    COLORREF colour = RGB(mix(GetRValue(top), GetRValue(bottom), row, rows - 1),
                          mix(GetGValue(top), GetGValue(bottom), row, rows - 1),
                          mix(GetBValue(top), GetBValue(bottom), row, rows - 1));
    fill(dc, {rect.left, rect.top + row, rect.right, rect.top + row + 1}, colour);
  }
}

void rounded(HDC dc, const RECT& rect, int radius, COLORREF colour) {
  int height = rect.bottom - rect.top;
  // At most half the smaller side, so the top and bottom corner insets never cross.
  radius = std::clamp(radius, 0, std::min(rect.right - rect.left, height) / 2);
  HBRUSH brush = CreateSolidBrush(colour);
  for (int row = 0; row < height; ++row) {
    // How far a quarter circle of the radius lies inside its square on this row.
    int from_edge = std::min(row, height - 1 - row);
    int inset = 0;
    if (from_edge < radius) {
      // Measured at the row's centre. Example: radius 4, row 0 gives dy 3.5, sqrt(16 - 12.25) =
      // 1.94, inset lround(2.06) = 2.
      double dy = radius - from_edge - 0.5;
      inset = static_cast<int>(std::lround(radius - std::sqrt(std::max(0.0, double(radius) * radius - dy * dy))));
    }
    RECT line{rect.left + inset, rect.top + row, rect.right - inset, rect.top + row + 1};
    if (line.right > line.left) FillRect(dc, &line, brush);
  }
  DeleteObject(brush);
}

void triangle(HDC dc, POINT centre, int width, bool down, COLORREF colour) {
  // Odd widths centre on centre.x: width 6 becomes 7, giving 4 rows whose half-widths run 3 down
  // to 0 when pointing down.
  width |= 1;
  int rows = width / 2 + 1;
  int top = centre.y - rows / 2;
  for (int row = 0; row < rows; ++row) {
    int half = down ? width / 2 - row : row;
    fill(dc, {centre.x - half, top + row, centre.x + half + 1, top + row + 1}, colour);
  }
}

Font::Font(HDC dc, int pixels, bool bold) : dc_(dc) {
  LOGFONTW font{};
  // A negative height asks for the em height, not the cell height.
  font.lfHeight = -std::max(pixels, 1);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view face = u"Tahoma";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  font_ = CreateFontIndirectW(&font);
  previous_ = SelectObject(dc, font_);
}

Font::~Font() {
  // The old font goes back first, so the DC never holds the deleted font.
  if (previous_) SelectObject(dc_, previous_);
  DeleteObject(font_);
}

int text_width(HDC dc, std::u16string_view text) {
  if (text.empty()) return 0;
  RECT measured{0, 0, 1, 1};
  // DT_CALCRECT only measures into `measured`; nothing is drawn.
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return measured.right - measured.left;
}

void text(HDC dc, std::u16string_view text, const RECT& rect, UINT alignment, COLORREF colour) {
  if (text.empty() || rect.right <= rect.left) return;
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  RECT area = rect;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &area,
            alignment | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace platform::shell::drawing
