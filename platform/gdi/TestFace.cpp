// The test face: for a height of h pixels, ascent h - h/4, descent h/4, and every
// character an advance of h/2 (at least 1) holding a solid box of advance - 1 columns over
// the whole ascent. Blanks and control characters show nothing; zero-width characters take
// no room. The same at every size and on every host, so layouts can be checked exactly.
#include <algorithm>
#include <unordered_map>

#include "platform/gdi/FontFace.h"

namespace platform::gdi {
namespace {

class TestFace final : public FontFace {
 public:
  explicit TestFace(const LOGFONTW& font) {
    int height = std::max(1, requested_height(font));
    ascent_ = height - height / 4;
    descent_ = height / 4;
    advance_ = std::max(1, height / 2);
    underline_offset_ = 1;
    underline_thickness_ = 1;
    family_ = "test";
  }

  const Glyph& glyph(char32_t code) override {
    auto found = glyphs_.find(code);
    if (found != glyphs_.end()) return found->second;
    Glyph made;
    if (!zero_width(code)) made.advance = advance_;
    if (code > 0x20 && !zero_width(code) && advance_ > 1) {
      made.width = advance_ - 1;
      made.rows = ascent_;
      made.top = ascent_;
      made.coverage.assign(static_cast<std::size_t>(made.width * made.rows), 255);
    }
    return glyphs_.emplace(code, std::move(made)).first->second;
  }

 private:
  int advance_ = 1;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace

std::shared_ptr<FontFace> make_test_face(const LOGFONTW& font) { return std::make_shared<TestFace>(font); }

}  // namespace platform::gdi
