// A skin font of the clock program: the GDI font of one font description and the text
// drawing of the clock's labels into RGB565 render surfaces. The height follows a fixed 96
// dots per inch, -(size x scale x 96 / 72) pixels, so that skins look the same on every
// screen of a scale. Text is drawn by GDI into one scratch DIB that all fonts share, over a
// copy of the target's pixels, and copied back marking every pixel the text changed as
// opaque, so that the blending copies later put the text in place.
#pragma once

#include <string_view>

#include "clock_ui/RenderSurface.h"
#include "skin/core/FontDescription.h"
#include "skin/core/SkinFormat.h"
#include "win32/gdi.h"

namespace skinner {

enum class HorizontalAlignment { left, centre, right };
enum class VerticalAlignment { top, centre, bottom };

// Where a text goes: the box in the target and its alignment inside it.
struct TextBox {
  POINT position{0, 0};
  SIZE size{0, 0};
  HorizontalAlignment horizontal = HorizontalAlignment::left;
  VerticalAlignment vertical = VerticalAlignment::top;
};

class FontRep {
 public:
  // The ellipsis the cutting operations put in place of the text they leave out.
  static constexpr char16_t kEllipsis = u'\u2026';

  explicit FontRep(const FontDescription& description);
  virtual ~FontRep();
  FontRep(const FontRep&) = delete;
  FontRep& operator=(const FontRep&) = delete;

  // One line in the box, anti-aliased over the target's pixels; `flags` are further
  // DrawTextW flags. Nothing for an empty text or a box outside the target's clip.
  virtual void draw(RenderSurface& target, const Color& colour, std::u16string_view text, const TextBox& box,
                    UINT flags) const;
  // Drawn whole when it fits the box's width, else the longest head that leaves room for
  // the ellipsis, then the ellipsis.
  virtual void draw_cut_at_end(RenderSurface& target, const Color& colour, std::u16string_view text,
                               const TextBox& box) const;
  // Drawn whole when narrower than the box, else the ellipsis, then the longest tail that
  // leaves room for two ellipses.
  virtual void draw_cut_at_start(RenderSurface& target, const Color& colour, std::u16string_view text,
                                 const TextBox& box) const;
  // Width and height as DrawTextW lays the text out on the screen; width 0 for no text.
  virtual SIZE measure(std::u16string_view text) const;
  virtual const FontDescription& description() const { return description_; }

  // Null when the font could not be created.
  HFONT font() const { return font_; }
  const LOGFONTW& log_font() const { return log_font_; }

  // Frees the scratch surface the fonts share; the next drawing makes it anew.
  static void release_scratch();
  // The scratch surface's size, (0, 0) when there is none.
  static SIZE scratch_size();

 private:
  LOGFONTW log_font_{};
  HFONT font_ = nullptr;
  FontDescription description_;
};

// The longest count n in [0, length] for which fits(n) holds, given that fits holds for
// every count below one that does; 0 when none does. By bisection.
template <class Fits>
std::size_t longest_fitting(std::size_t length, Fits fits) {
  std::size_t low = 0;
  std::size_t high = length + 1;
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(middle))
      low = middle;
    else
      high = middle;
  }
  return low;
}

}  // namespace skinner
