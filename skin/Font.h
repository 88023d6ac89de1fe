// Skin font handles: small values that share one GDI font (FontRep) through a process-wide
// cache with use counts. The cache lives while any font handle does. The GDI font is made
// when first asked for: a control's default font replaced by its skin's costs none.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "base/Point.h"
#include "skin/Canvas.h"
#include "skin/FontRep.h"

namespace skinner {

struct FontEntry {
  std::unique_ptr<FontRep> rep;  // none until the GDI font is first asked for
  int uses = 0;
};
using FontCache = std::map<FontDescription, FontEntry>;

// Text alignment within the text rectangle, as skins and controls number it.
namespace horizontal {
enum : int { LEFT = 0, CENTER = 1, RIGHT = 2 };
}
namespace vertical {
enum : int { TOP = 0, CENTER = 1, BOTTOM = 2 };
}

class Font final {
 public:
  // The default description: 12 points, not bold, italic or underlined, "Tahoma", scale 1.
  Font();
  explicit Font(const FontDescription& description);
  Font(const Font& other);
  Font& operator=(const Font& other);
  ~Font();
  void release();

  bool empty() const;
  int use_count() const;
  // None for an empty handle or a font that could not be created.
  HFONT gdi_font() const;

  // One line of text in the colour, aligned within (position, position + size); the
  // canvas's colour, font and background mode are restored afterwards.
  void draw_text(const Canvas& canvas, const Color& colour, std::u16string_view text, const liba::Point& position,
                 const liba::Point& size, int horizontal, int vertical, UINT extra_flags = 0) const;

 private:
  void acquire(const FontDescription& description);

  FontCache::iterator position_;
};

}  // namespace skinner
