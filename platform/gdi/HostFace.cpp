// Host fonts: fontconfig finds the file for the face name, weight and slant; FreeType
// renders anti-aliased glyphs. "Tahoma" (the device's system face) and faces the host
// does not have become DejaVu Sans. A bold or italic request that finds no such face of
// the family is synthesised (emboldened or slanted outlines).
//
// Loading fontconfig's configuration costs a program more than the rest of its start, so its
// answers are kept: for the process, and in the device's state/font-matches for the programs
// that follow. That file starts with a stamp of every place fontconfig reads (its configuration,
// the font folders and the caches, the user's own among them, with their times) and of the
// variables that point it elsewhere: when fonts are installed or the configuration changes, the
// answers kept are dropped and fontconfig asked again; so is an answer whose file opens as no
// font. The file is read only as a bounded regular file: it may have been damaged.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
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
#include "platform/kernel/Decimal.h"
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

// The variables that choose what fontconfig reads.
constexpr const char* stamp_variables[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                           "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The places fontconfig reads whatever its configuration says (the configuration itself, the
// user's own configuration and font folders, the caches), also those that do not exist yet:
// one made later changes what fontconfig finds.
std::vector<std::string> fixed_places() {
  std::vector<std::string> places = {"/etc/fonts", "/etc/fonts/fonts.conf", "/etc/fonts/conf.d",
                                     "/var/cache/fontconfig"};
  const std::string home = variable("HOME");
  auto beneath = [](const std::string& base, const char* fallback_base, const std::string& home_folder,
                    const char* rest) -> std::string {
    if (!base.empty()) return base + rest;
    if (!home_folder.empty()) return home_folder + fallback_base + rest;
    return {};
  };
  for (const std::string& place :
       {beneath(variable("XDG_CACHE_HOME"), "/.cache", home, "/fontconfig"),
        beneath(variable("XDG_CONFIG_HOME"), "/.config", home, "/fontconfig"),
        beneath(variable("XDG_CONFIG_HOME"), "/.config", home, "/fontconfig/fonts.conf"),
        beneath(variable("XDG_CONFIG_HOME"), "/.config", home, "/fontconfig/conf.d"),
        beneath(variable("XDG_DATA_HOME"), "/.local/share", home, "/fonts"),
        home.empty() ? std::string() : home + "/.fonts", home.empty() ? std::string() : home + "/.fonts.conf",
        home.empty() ? std::string() : home + "/.fonts.conf.d"})
    if (!place.empty()) places.push_back(place);
  std::string path = variable("FONTCONFIG_PATH");
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) places.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (const std::string file = variable("FONTCONFIG_FILE"); !file.empty()) places.push_back(file);
  return places;
}

// The files and folders fontconfig has read: its configuration files and folders, its font
// folders (with the folders below them) and its caches.
std::vector<std::string> places_read(FcConfig* config) {
  std::vector<std::string> places;
  for (FcStrList* list : {FcConfigGetConfigFiles(config), FcConfigGetConfigDirs(config), FcConfigGetFontDirs(config),
                          FcConfigGetCacheDirs(config)}) {
    if (!list) continue;
    while (FcChar8* place = FcStrListNext(list)) places.push_back(reinterpret_cast<const char*>(place));
    FcStrListDone(list);
  }
  return places;
}

// The stamp of the host's fonts as fontconfig sees them: the variables above, then each place
// with its modification time ("-" while it does not exist). When fonts are installed or the
// configuration changes, one of them changes. Empty when a place cannot be written on one line.
std::string font_stamp(const std::vector<std::string>& places) {
  std::string stamp = "stamp 2";
  for (const char* name : stamp_variables) stamp += std::string("\t") + name + "=" + variable(name);
  for (const std::string& place : places) {
    struct stat status {};
    if (::stat(place.c_str(), &status) == 0)
      stamp += "\t" + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
    else
      stamp += "\t-";
    stamp += " " + place;
  }
  return stamp.find('\n') == std::string::npos ? stamp : std::string();
}

// The places a stamp names, in its order: the fields that begin with a time or "-" (the
// variables' begin with their names).
std::vector<std::string> places_of(std::string_view stamp) {
  std::vector<std::string> places;
  for (std::size_t start = stamp.find('\t'); start != std::string_view::npos;) {
    const std::size_t end = stamp.find('\t', start + 1);
    const std::string_view field = stamp.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    const std::size_t blank = field.find(' ');
    if (!field.empty() && (field[0] == '-' || (field[0] >= '0' && field[0] <= '9')) && blank != std::string_view::npos)
      places.emplace_back(field.substr(blank + 1));
    start = end;
  }
  return places;
}

// A kept stamp still holds when it names every fixed place and nothing it names has changed.
bool stamp_holds(const std::string& stamp) {
  const std::vector<std::string> places = places_of(stamp);
  for (const std::string& place : fixed_places())
    if (std::find(places.begin(), places.end(), place) == places.end()) return false;
  return font_stamp(places) == stamp;
}

// The face of an answer, or null when its file is no font (a folder, a FIFO, a device file,
// any file FreeType cannot read as a font) or has no face at its index. The file is checked
// through the same open file that FreeType then reads, so that nothing put in its place
// meanwhile can stall the process.
FT_Face open_face(FT_Library library, const Match& found) {
  if (found.index < 0) return nullptr;
  const int file = ::open(found.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return nullptr;
  struct stat status {};
  FT_Face face = nullptr;
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const std::string opened = "/proc/self/fd/" + std::to_string(file);
    if (FT_New_Face(library, opened.c_str(), found.index, &face) != 0) face = nullptr;
  }
  ::close(file);
  return face;
}

// fontconfig's answers: a family (lower case), weight and slant to its file, or to none when
// fontconfig offers only another family.
class Matches final {
 public:
  static Matches& get() {
    static Matches* instance = new Matches;  // faces made from its answers live to the end
    return *instance;
  }

  // `fresh` asks fontconfig whatever is kept.
  std::optional<Match> match(const std::string& family, bool bold, bool italic, bool fresh) {
    std::lock_guard lock(mutex_);
    const Key key{lower(family), bold, italic};
    if (loaded_generation_ != device::generation()) load();
    if (auto known = known_.find(key); known != known_.end() && !fresh) {
      std::optional<Match> answer = known->second;
      if (answer) answer->family = family;
      return answer;
    }
    std::optional<Match> answer = ask_fontconfig(family, bold, italic);
    if (stamp_.empty()) stamp_ = current_stamp();
    known_[key] = answer;
    save();
    return answer;
  }

 private:
  using Key = std::tuple<std::string, bool, bool>;

  static std::filesystem::path path() { return device::state_dir() / "font-matches"; }
  // The kept answers are a few lines for each face a program uses.
  static constexpr off_t file_limit = 1024 * 1024;

  // Once fontconfig was loaded, the places it read as well as the fixed ones.
  static std::string current_stamp() {
    std::vector<std::string> places = fixed_places();
    if (FcConfig* config = fontconfig())
      for (std::string& place : places_read(config))
        if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(std::move(place));
    return font_stamp(places);
  }

  // Lines after the stamp: family, bold, italic, then the file (empty for none), its index and
  // whether that face is bold and italic itself, separated by tabs. Each device keeps its own.
  void load() {
    loaded_generation_ = device::generation();
    known_.clear();
    stamp_.clear();
    std::string text;
    if (kernel::read_file(path(), text, file_limit) != kernel::ReadResult::read) return;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || !stamp_holds(line)) return;
    stamp_ = line;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      if (fields.size() != 7) continue;
      std::optional<Match> answer;
      if (!fields[3].empty()) {
        Match m;
        m.file = fields[3];
        if (!kernel::parse_decimal(fields[4], m.index)) continue;
        m.bold = fields[5] == "1";
        m.italic = fields[6] == "1";
        answer = m;
      }
      known_.emplace(Key{fields[0], fields[1] == "1", fields[2] == "1"}, answer);
    }
  }

  void save() const {
    if (stamp_.empty()) return;
    std::string text = stamp_ + "\n";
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
  std::string stamp_;  // empty until known
};

// The face fontconfig names for the family: a kept answer whose font does not open is dropped
// and fontconfig asked again, and so is a kept answer that the family has no face of its own
// when it `must_exist`. Null when the family has no face of its own, or its file opens as no
// font.
FT_Face find_face(FT_Library library, const std::string& family, bool bold, bool italic, bool must_exist,
                  Match& found) {
  for (bool fresh : {false, true}) {
    std::optional<Match> answer = Matches::get().match(family, bold, italic, fresh);
    if (!answer && !must_exist) return nullptr;
    if (!answer) continue;
    if (FT_Face face = open_face(library, *answer)) {
      found = *answer;
      return face;
    }
  }
  return nullptr;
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
  Match found;
  FT_Face face = find_face(library, family, bold, italic, family == fallback_family, found);
  if (!face && family != fallback_family) face = find_face(library, fallback_family, bold, italic, true, found);
  if (!face) return nullptr;
  return std::make_shared<HostFace>(face, found, font);
}

}  // namespace platform::gdi
