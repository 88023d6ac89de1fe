// Host fonts: fontconfig finds the file for the face name, weight and slant; FreeType
// renders anti-aliased glyphs. "Tahoma" (the device's system face) and faces the host
// does not have become DejaVu Sans. A bold or italic request that finds no such face of
// the family is synthesised (emboldened or slanted outlines).
//
// Loading fontconfig's configuration costs a program more than the rest of its start, so its
// answers are kept: for the process, and in the device's state/font-matches for the programs
// that follow. That file starts with a stamp of the host's font configuration and caches (their
// folders' times): when fonts are installed or the configuration changes, the answers kept are
// dropped and fontconfig asked again; so is an answer whose file has gone.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/device/Device.h"
#include "platform/gdi/FontFace.h"
#include "platform/kernel/StateFile.h"
#include "platform/kernel/Utf.h"

namespace platform::gdi {
namespace {

constexpr char fallback_family[] = "DejaVu Sans";

// Made once and kept for the life of the process, as the faces made from them are; fontconfig
// only when a question must go to it.
FT_Library freetype() {
  static const FT_Library made = [] {
    FT_Library library = nullptr;
    return FT_Init_FreeType(&library) == 0 ? library : nullptr;
  }();
  return made;
}

FcConfig* fontconfig() {
  static FcConfig* const made = [] {
    FcConfig* config = FcInitLoadConfigAndFonts();
    std::atexit([] { FcConfigDestroy(fontconfig()); });
    return config;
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
std::optional<Match> ask_fontconfig(const std::string& family, bool bold, bool italic) {
  FcConfig* config = fontconfig();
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

// The modification times of the host's font configuration and of fontconfig's caches, which
// fc-cache renews when fonts come or go.
std::string font_stamp() {
  std::vector<std::string> folders = {"/etc/fonts", "/etc/fonts/conf.d", "/var/cache/fontconfig"};
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
    folders.push_back(std::string(cache) + "/fontconfig");
  else if (const char* home = std::getenv("HOME"); home && *home)
    folders.push_back(std::string(home) + "/.cache/fontconfig");
  std::string stamp;
  for (const std::string& folder : folders) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0)
      stamp += std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + " ";
    else
      stamp += "- ";
  }
  return stamp;
}

// fontconfig's answers: a family (lower case), weight and slant to its file, or to none when
// fontconfig offers only another family.
class Matches final {
 public:
  static Matches& get() {
    static Matches* instance = new Matches;  // faces made from its answers live to the end
    return *instance;
  }

  std::optional<Match> match(const std::string& family, bool bold, bool italic) {
    std::lock_guard lock(mutex_);
    const Key key{lower(family), bold, italic};
    if (loaded_generation_ != device::generation()) load();
    if (auto known = known_.find(key); known != known_.end()) {
      if (!known->second || file_exists(known->second->file)) {
        std::optional<Match> answer = known->second;
        if (answer) answer->family = family;
        return answer;
      }
      known_.erase(known);
    }
    std::optional<Match> answer = ask_fontconfig(family, bold, italic);
    known_[key] = answer;
    save();
    return answer;
  }

 private:
  using Key = std::tuple<std::string, bool, bool>;

  static bool file_exists(const std::string& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0;
  }
  static std::filesystem::path path() { return device::state_dir() / "font-matches"; }

  // Lines after the stamp: family, bold, italic, then the file (empty for none), its index and
  // whether that face is bold and italic itself, separated by tabs. Each device keeps its own.
  void load() {
    loaded_generation_ = device::generation();
    known_.clear();
    stamp_ = font_stamp();
    std::string text;
    if (kernel::read_file(path(), text) != kernel::ReadResult::read) return;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "stamp " + stamp_) return;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      if (fields.size() != 7) continue;
      std::optional<Match> answer;
      if (!fields[3].empty()) {
        Match m;
        m.file = fields[3];
        m.index = std::atoi(fields[4].c_str());
        m.bold = fields[5] == "1";
        m.italic = fields[6] == "1";
        answer = m;
      }
      known_.emplace(Key{fields[0], fields[1] == "1", fields[2] == "1"}, answer);
    }
  }

  void save() const {
    std::string text = "stamp " + stamp_ + "\n";
    for (const auto& [key, answer] : known_) {
      const auto& [family, bold, italic] = key;
      if (family.find_first_of("\t\n") != std::string::npos) continue;
      if (answer && answer->file.find_first_of("\t\n") != std::string::npos) continue;
      text += family + (bold ? "\t1" : "\t0") + (italic ? "\t1\t" : "\t0\t");
      if (answer)
        text += answer->file + "\t" + std::to_string(answer->index) + (answer->bold ? "\t1" : "\t0") +
                (answer->italic ? "\t1" : "\t0");
      else
        text += "\t0\t0\t0";
      text += "\n";
    }
    // Kept only to spare the next program the question: a failure costs nothing more.
    kernel::replace_file(path(), text);
  }

  std::mutex mutex_;
  std::map<Key, std::optional<Match>> known_;
  std::optional<unsigned> loaded_generation_;
  std::string stamp_;
};

std::optional<Match> match(const std::string& family, bool bold, bool italic) {
  return Matches::get().match(family, bold, italic);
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
    // The common characters skip the hash: the map's entries never move once made.
    if (code < ascii_.size() && ascii_[code]) return *ascii_[code];
    auto found = glyphs_.find(code);
    const Glyph& made = found != glyphs_.end() ? found->second : glyphs_.emplace(code, render(code)).first->second;
    if (code < ascii_.size()) ascii_[code] = &made;
    return made;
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
  std::array<const Glyph*, 128> ascii_{};
};

}  // namespace

std::shared_ptr<FontFace> make_host_face(const LOGFONTW& font) {
  FT_Library library = freetype();
  if (!library) return nullptr;
  std::u16string name;
  for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) name.push_back(font.lfFaceName[i]);
  std::string family = utf16_to_utf8(name);
  if (family.empty() || lower(family) == "tahoma") family = fallback_family;
  bool bold = font.lfWeight >= 600, italic = font.lfItalic != 0;
  std::optional<Match> found = match(family, bold, italic);
  if (!found) found = match(fallback_family, bold, italic);
  if (!found) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, found->file.c_str(), found->index, &face) != 0) return nullptr;
  return std::make_shared<HostFace>(face, *found, font);
}

}  // namespace platform::gdi
