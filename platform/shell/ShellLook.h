// How the shell's own windows look (popup menus, message boxes, the input panel, the
// tap-and-hold ring): one palette, sizes scaled by the profile's dpi, and a small painter
// over a DC for the shapes they are drawn from.
#pragma once

#include <string_view>

#include "win32/gdi.h"
#include "win32/window.h"

namespace platform::shell::look {

constexpr COLORREF window_colour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF text_colour = RGB(0x1A, 0x1A, 0x1A);
constexpr COLORREF quiet_text_colour = RGB(0x6B, 0x6B, 0x6B);  // shortcut texts
constexpr COLORREF disabled_text_colour = RGB(0xA6, 0xA6, 0xA6);
constexpr COLORREF accent_colour = RGB(0x1F, 0x6F, 0xD0);
constexpr COLORREF accent_text_colour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF border_colour = RGB(0x7A, 0x7A, 0x7A);
constexpr COLORREF separator_colour = RGB(0xD4, 0xD4, 0xD4);
constexpr COLORREF face_colour = RGB(0xEC, 0xEC, 0xEC);  // buttons and keys of a darker kind
constexpr COLORREF panel_colour = RGB(0xC9, 0xCE, 0xD6);

// A length given at 96 dpi, at the device's dpi (192 dpi doubles it).
int scaled(int length);

// A font of the given pixel height (96 dpi, scaled here); the caller deletes it.
HFONT make_font(int height, bool bold = false);

// Draws onto a DC; remembers nothing between calls but the DC.
class Painter final {
 public:
  explicit Painter(HDC dc);
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void fill(const RECT& rect, COLORREF colour);
  // A frame `thickness` pixels wide just inside the rectangle.
  void frame(const RECT& rect, COLORREF colour, int thickness = 1);
  // Single-line or word-wrapped text (DT_ flags), transparent, in the font given.
  void text(std::u16string_view text, RECT rect, HFONT font, COLORREF colour, UINT format);
  // A tick filling most of the box.
  void check_mark(const RECT& box, COLORREF colour);
  // A solid triangle pointing right, centred in the box.
  void right_arrow(const RECT& box, COLORREF colour);
  // A round dot of the given diameter centred on the point.
  void dot(POINT centre, int diameter, COLORREF colour);

 private:
  HDC dc_;
};

struct Extent {
  int width = 0;
  int height = 0;
};
// The size text takes in a font: a single line, or wrapped to `width` when it is given.
Extent text_extent(std::u16string_view text, HFONT font, int width = 0);

}  // namespace platform::shell::look
