// Host fonts: fontconfig finds the file for the face name, weight and slant; FreeType
// renders anti-aliased glyphs. "Tahoma" (the device's system face) and faces the host
// does not have become DejaVu Sans. A bold or italic request that finds no such face of
// the family is synthesised (emboldened or slanted outlines).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/gdi/FontFace.h"
#include "platform/kernel/Utf.h"

namespace platform::gdi {
namespace {

constexpr char fallback_family[] = "DejaVu Sans";

struct Libraries {
  FT_Library freetype = nullptr;
  FcConfig* fontconfig = nullptr;
};

// Made once and kept for the life of the process, as the faces made from them are.
const Libraries& libraries() {
  static const Libraries made = [] {
    Libraries l;
    if (FT_Init_FreeType(&l.freetype) != 0) l.freetype = nullptr;
    l.fontconfig = FcInitLoadConfigAndFonts();
    std::atexit([] { FcConfigDestroy(libraries().fontconfig); });
    return l;
  }();
  return made;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

struct Match {
  std::string file;
  int index = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
};

// The best file of `family`, or nothing when fontconfig offers only another family.
std::optional<Match> match(const std::string& family, bool bold, bool italic) {
  FcConfig* config = libraries().fontconfig;
  if (!config) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return std::nullopt;
  std::optional<Match> answer;
  FcChar8* name = nullptr;
  bool same_family = false;
  for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    same_family = same_family || lower(reinterpret_cast<const char*>(name)) == lower(family);
  FcChar8* file = nullptr;
  if (same_family && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    Match m;
    m.file = reinterpret_cast<const char*>(file);
    m.family = family;
    FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    m.bold = weight >= FC_WEIGHT_DEMIBOLD;
    m.italic = slant != FC_SLANT_ROMAN;
    answer = m;
  }
  FcPatternDestroy(found);
  return answer;
}

int scaled(long units, int pixels, int units_per_em) {
  return static_cast<int>(std::lround(static_cast<double>(units) * pixels / units_per_em));
}

class HostFace final : public FontFace {
 public:
  HostFace(FT_Face face, const Match& found, const LOGFONTW& font)
      : face_(face), embolden_(font.lfWeight >= 600 && !found.bold), slant_(font.lfItalic && !found.italic) {
    family_ = found.family;
    int units = face->units_per_EM ? face->units_per_EM : 2048;
    long above = face->ascender, below = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      above = os2->usWinAscent;
      below = os2->usWinDescent;
    }
    int requested = std::max(1, requested_height(font));
    // A negative height is the em; a positive one the whole cell, ascent and descent.
    int em = font.lfHeight > 0 ? std::max(1, scaled(requested, units, static_cast<int>(above + below))) : requested;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    ascent_ = scaled(above, em, units);
    descent_ = font.lfHeight > 0 ? requested - ascent_ : scaled(below, em, units);
    underline_thickness_ = std::max(1, scaled(face->underline_thickness, em, units));
    underline_offset_ = std::max(1, scaled(-face->underline_position, em, units) - underline_thickness_ / 2);
  }
  ~HostFace() override { FT_Done_Face(face_); }
  HostFace(const HostFace&) = delete;
  HostFace& operator=(const HostFace&) = delete;

  const Glyph& glyph(char32_t code) override {
    auto found = glyphs_.find(code);
    if (found != glyphs_.end()) return found->second;
    return glyphs_.emplace(code, render(code)).first->second;
  }

 private:
  Glyph render(char32_t code) {
    Glyph made;
    if (zero_width(code)) return made;
    FT_UInt index = FT_Get_Char_Index(face_, code);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return made;
    FT_GlyphSlot slot = face_->glyph;
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    if (slant_) FT_GlyphSlot_Oblique(slot);
    made.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return made;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return made;
    made.left = slot->bitmap_left;
    made.top = slot->bitmap_top;
    made.width = static_cast<int>(bitmap.width);
    made.rows = static_cast<int>(bitmap.rows);
    made.coverage.resize(static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.rows));
    for (int y = 0; y < made.rows; ++y) {
      const unsigned char* from =
          bitmap.pitch >= 0 ? bitmap.buffer + y * bitmap.pitch : bitmap.buffer + (made.rows - 1 - y) * -bitmap.pitch;
      std::memcpy(made.coverage.data() + static_cast<std::size_t>(y) * made.width, from,
                  static_cast<std::size_t>(made.width));
    }
    return made;
  }

  FT_Face face_;
  bool embolden_;
  bool slant_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace

std::shared_ptr<FontFace> make_host_face(const LOGFONTW& font) {
  const Libraries& libs = libraries();
  if (!libs.freetype) return nullptr;
  std::u16string name;
  for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) name.push_back(font.lfFaceName[i]);
  std::string family = utf16_to_utf8(name);
  if (family.empty() || lower(family) == "tahoma") family = fallback_family;
  bool bold = font.lfWeight >= 600, italic = font.lfItalic != 0;
  std::optional<Match> found = match(family, bold, italic);
  if (!found) found = match(fallback_family, bold, italic);
  if (!found) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(libs.freetype, found->file.c_str(), found->index, &face) != 0) return nullptr;
  return std::make_shared<HostFace>(face, *found, font);
}

}  // namespace platform::gdi
