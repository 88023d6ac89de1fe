/*
 * Exercises DrawTextW and the text extent calls in two setups. Devices made with "font = test" use
 * a face whose fixed metrics make placements checkable pixel by pixel. Default devices resolve
 * faces through fontconfig. Canvas paints a 32-bit DIB, selects a font, and draws red in
 * transparent mode, so extent(red) finds the ink. Several tests write the device's kept file of
 * fontconfig answers directly. They then detect whether a later realization used it by comparing
 * the glyph coverage of "DejaVu Sans" with that of "DejaVu Serif". Tests that call FontFace
 * directly hold gdi_mutex.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/testing/support/ScopedVariable.h"

namespace {

using namespace gdi_test;

// A negative height asks for the em size and a positive one for the cell height, as the bold test
// below checks. The face is copied together with its terminating null.
LOGFONTW logfont(LONG height, const char16_t* face = u"Tahoma", LONG weight = FW_NORMAL, BYTE underline = 0) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfUnderline = underline;
  font.lfCharSet = DEFAULT_CHARSET;
  std::char_traits<char16_t>::copy(font.lfFaceName, face, std::char_traits<char16_t>::length(face) + 1);
  return font;
}

// A 32-bit canvas in `background` with a font selected, red text and transparent mode.
class Canvas final {
 public:
  // dc_ is built from dib_.bitmap(), so dib_ must stay declared before dc_.
  Canvas(int width, int height, const LOGFONTW& font, std::uint32_t background = white)
      : width_(width), height_(height), dib_(width, height, Format::Rgb32), dc_(dib_.bitmap()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) dib_.set(x, y, background);
    font_ = CreateFontIndirectW(&font);
    // The previous object is kept so the destructor can reselect it, which means the font is no
    // longer selected when it is deleted.
    old_font_ = SelectObject(dc_, font_);
    SetTextColor(dc_, RGB(255, 0, 0));
    // Transparent mode leaves pixels between strokes untouched, so only ink turns red.
    SetBkMode(dc_, TRANSPARENT);
  }
  ~Canvas() {
    SelectObject(dc_, old_font_);
    DeleteObject(font_);
  }

  HDC dc() const { return dc_; }
  const Dib& dib() const { return dib_; }

  int draw(const std::u16string& text, RECT rect, UINT format) {
    // rect is taken by value, so DT_CALCRECT changes are discarded. The return value is the height
    // of the drawn text.
    return DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rect, format);
  }

  // The smallest rectangle holding every pixel of `colour`; empty when there is none.
  RECT extent(std::uint32_t colour) const {
    // Starts inverted, so the first match sets all four sides. If nothing matches, left stays at
    // width_ and right stays at 0, which gives the empty rectangle.
    RECT box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (dib_.get(x, y) == colour) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box.left < box.right ? box : RECT{0, 0, 0, 0};
  }

 private:
  int width_;
  int height_;
  Dib dib_;
  MemoryDc dc_;
  HFONT font_;
  HGDIOBJ old_font_;
};

std::string describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// With the test face at height 16 every character advances 8 pixels and inks a 7 x 12 box
// over the ascent; a line is 16 high.
TEST(TestFaceText, single_lines_are_placed_by_the_alignment_flags) {
  Device device("font = test");
  struct Case {
    UINT format;
    RECT ink;
    int answer;
  };
  const RECT box{10, 5, 110, 45};
  // "abcd" advances 32 pixels and its ink ends one pixel before the last advance. Centred in the
  // 100-wide box it starts at 10 + (100 − 32) / 2 = 44 and ends at 75. Right-aligned it starts at
  // 110 − 32 = 78. Centred vertically the line starts 12 below the box top, at 17. The answer is
  // the line's bottom measured from the box top: 12 + 16 = 28.
  const Case cases[] = {
      {DT_LEFT | DT_TOP, {10, 5, 41, 17}, 16},        {DT_CENTER | DT_TOP, {44, 5, 75, 17}, 16},
      {DT_RIGHT | DT_TOP, {78, 5, 109, 17}, 16},      {DT_LEFT | DT_VCENTER, {10, 17, 41, 29}, 28},
      {DT_CENTER | DT_VCENTER, {44, 17, 75, 29}, 28}, {DT_RIGHT | DT_BOTTOM, {78, 29, 109, 41}, 40},
      {DT_CENTER | DT_BOTTOM, {44, 29, 75, 41}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Canvas canvas(120, 50, logfont(-16));
    EXPECT_EQ(canvas.draw(u"abcd", box, c.format | DT_SINGLELINE | DT_NOPREFIX), c.answer);
    EXPECT_EQ(describe(canvas.extent(red)), describe(c.ink));
  }
}

TEST(TestFaceText, measuring_gives_the_size_of_the_laid_out_text) {
  Device device("font = test");
  struct Case {
    std::u16string text;
    UINT format;
    int width;  // of the rectangle given
    int measured_width;
    int measured_height;
  };
  // "ab\r\ncd\rx" breaks at both \r\n and a lone \r, giving 3 lines and 48 pixels of height. With
  // DT_SINGLELINE the \n in "a\nb" takes an advance like any character. "aaa bbb" is 56 wide and
  // fits in 60. A word wider than the rectangle stays whole, as in the 80-wide first line. Hidden
  // prefixes and zero-width spaces take no advance. A surrogate pair advances once.
  const Case cases[] = {
      {u"abc", DT_SINGLELINE, 100, 24, 16},
      {u"abc", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 1, 24, 16},
      {u"ab\ncd e", 0, 1, 32, 32},
      {u"ab\r\ncd\rx", 0, 1, 16, 48},
      {u"a\nb", DT_SINGLELINE, 1, 24, 16},
      {u"", 0, 1, 0, 16},
      {u"aaa bbb ccc", DT_WORDBREAK, 60, 56, 32},
      {u"aaaaaaaaaa b", DT_WORDBREAK, 40, 80, 32},
      {u"aa  bb", DT_WORDBREAK, 24, 16, 32},
      {u"one\ntwo three", DT_WORDBREAK, 48, 40, 48},
      {u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 50, 48, 16},
      {u"abc", DT_SINGLELINE | DT_END_ELLIPSIS, 50, 24, 16},
      {u"&File", DT_SINGLELINE, 100, 32, 16},
      {u"&File", DT_SINGLELINE | DT_NOPREFIX, 100, 40, 16},
      {u"a&&b&", DT_SINGLELINE, 100, 24, 16},
      {u"a\u200Bb", DT_SINGLELINE, 100, 16, 16},
      {u"\U0001F600", DT_SINGLELINE, 100, 8, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " format " + std::to_string(c.format));
    Canvas canvas(4, 4, logfont(-16));
    // Each rectangle is one pixel high with the given width. DT_WORDBREAK wraps at that width, and
    // DT_CALCRECT must keep left and top while setting right and bottom.
    RECT rect{3, 4, 3 + c.width, 5};
    EXPECT_EQ(DrawTextW(canvas.dc(), c.text.c_str(), -1, &rect, c.format | DT_CALCRECT), c.measured_height);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right - rect.left, c.measured_width);
    EXPECT_EQ(rect.bottom - rect.top, c.measured_height);
    EXPECT_EQ(describe(canvas.extent(red)), describe({0, 0, 0, 0}));  // measuring draws nothing
  }
}

TEST(TestFaceText, lines_stack_and_align_one_by_one) {
  Device device("font = test");
  Canvas canvas(100, 60, logfont(-16));
  EXPECT_EQ(canvas.draw(u"ab\nc", {0, 0, 100, 60}, DT_CENTER | DT_NOPREFIX), 32);
  // "ab" at (100 - 16) / 2 = 42, "c" at (100 - 8) / 2 = 46 one line lower.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      // 'a' inks x 42 to 48, and 'b' starts one advance later at 50.
      bool first = y < 12 && ((x >= 42 && x < 49) || (x >= 50 && x < 57));
      bool second = y >= 16 && y < 28 && x >= 46 && x < 53;
      ASSERT_EQ(canvas.dib().get(x, y), first || second ? red : white) << x << "," << y;
    }
}

TEST(TestFaceText, text_stays_inside_its_rectangle_and_the_clip) {
  Device device("font = test");
  Canvas canvas(100, 20, logfont(-16));
  // The text is wider and taller than its rectangle, so the ink fills the rectangle exactly.
  canvas.draw(u"abcdefgh", {0, 0, 20, 10}, DT_SINGLELINE);
  EXPECT_EQ(describe(canvas.extent(red)), describe({0, 0, 20, 10}));
  Canvas clipped(100, 20, logfont(-16));
  IntersectClipRect(clipped.dc(), 5, 0, 12, 20);
  clipped.draw(u"abcdefgh", {0, 0, 100, 20}, DT_SINGLELINE);
  // The clip's 5-to-12 band cuts the ink horizontally, and the 12-pixel glyph height sets the
  // bottom.
  EXPECT_EQ(describe(clipped.extent(red)), describe({5, 0, 12, 12}));
}

TEST(TestFaceText, underlines_mark_prefixed_characters_and_underlined_fonts) {
  Device device("font = test");
  Canvas prefixed(40, 20, logfont(-16));
  prefixed.draw(u"&ab", {0, 0, 40, 20}, DT_SINGLELINE);
  // Row 13 lies just below the 12-pixel ink. The prefix underlines only 'a', across its whole
  // 8-pixel advance.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(prefixed.dib().get(x, 13), x < 8 ? red : white) << x;
  Canvas underlined(40, 20, logfont(-16, u"Tahoma", FW_NORMAL, 1));
  underlined.draw(u"ab", {0, 0, 40, 20}, DT_SINGLELINE);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(underlined.dib().get(x, 13), x < 16 ? red : white) << x;
}

TEST(TestFaceText, opaque_mode_fills_the_line_box_in_the_background_colour) {
  Device device("font = test");
  Canvas canvas(40, 20, logfont(-16), blue);
  // SetBkMode returns the previous mode, which Canvas set to transparent.
  EXPECT_EQ(SetBkMode(canvas.dc(), OPAQUE), TRANSPARENT);
  canvas.draw(u"ab", {2, 1, 40, 20}, DT_SINGLELINE);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      // The line box is two advances wide and 16 high from (2, 1). It is filled in the DC's
      // background colour, which is never set here, so it is white and not the canvas's blue.
      bool box = x >= 2 && x < 18 && y >= 1 && y < 17;
      bool ink = y >= 1 && y < 13 && ((x >= 2 && x < 9) || (x >= 10 && x < 17));
      ASSERT_EQ(canvas.dib().get(x, y), ink ? red : box ? white : blue) << x << "," << y;
    }
}

TEST(TestFaceText, both_signs_of_height_give_the_same_cell_and_16_bits_take_the_colour) {
  Device device("font = test");
  Dib dib(30, 20, Format::Rgb565);
  MemoryDc dc(dib.bitmap());
  LOGFONTW font = logfont(10);
  HFONT handle = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, handle);
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT rect{0, 0, 30, 20};
  // Height 10: ascent 8, advance 5, boxes 4 wide.
  EXPECT_EQ(DrawTextW(dc, u"xy", -1, &rect, DT_SINGLELINE), 10);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(dib.get(x, 7), (x < 4 || (x >= 5 && x < 9)) ? 0xF800u : 0u) << x;
  EXPECT_EQ(dib.get(0, 8), 0u);
  SelectObject(dc, old);
  DeleteObject(handle);
}

TEST(HostFaceText, tahoma_and_unknown_faces_resolve_to_dejavu_sans) {
  Device device;
  struct Case {
    const char16_t* face;
    const char* family;
  };
  const Case cases[] = {
      {u"Tahoma", "DejaVu Sans"},
      {u"tahoma", "DejaVu Sans"},
      {u"", "DejaVu Sans"},
      {u"No Such Face Anywhere", "DejaVu Sans"},
      {u"DejaVu Serif", "DejaVu Serif"},
  };
  std::lock_guard lock(platform::gdi::gdi_mutex());
  for (const Case& c : cases) {
    // Every face name without a match, including the empty one, resolves to the same fallback
    // family.
    EXPECT_EQ(platform::gdi::FontFace::realize(logfont(-12, c.face))->family(), c.family);
  }
}

// The text of the device's kept fontconfig answers.
std::string kept_matches() {
  // A missing file leaves the stream failed, which yields an empty string.
  std::ifstream in(platform::device::state_dir() / "font-matches", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void keep_matches(const std::string& text) {
  std::ofstream(platform::device::state_dir() / "font-matches", std::ios::binary) << text;
}

// A height no face of the process has yet, so that realizing it asks for the font afresh.
LONG fresh_height() {
  // Returns −100, then −101 and so on, one less on each call, so no two calls in the process get
  // the same height.
  static LONG next = -100;
  return next--;
}

// The coverage of a few letters of the face at that height: equal for two faces of one file.
std::vector<std::uint8_t> ink(const char16_t* face, LONG height) {
  std::shared_ptr<platform::gdi::FontFace> made = platform::gdi::FontFace::realize(logfont(height, face));
  std::vector<std::uint8_t> coverage;
  for (char32_t code : {U'a', U'g', U'R'}) {
    // glyph refers into made, which stays alive until its coverage is copied.
    const platform::gdi::Glyph& glyph = made->glyph(code);
    coverage.insert(coverage.end(), glyph.coverage.begin(), glyph.coverage.end());
  }
  return coverage;
}

TEST(HostFaceText, the_answers_of_fontconfig_are_kept_for_the_devices_next_programs_while_they_hold) {
  std::lock_guard lock(platform::gdi::gdi_mutex());
  std::string stamp;
  std::string sans_file;
  {
    Device device;
    EXPECT_EQ(platform::gdi::FontFace::realize(logfont(fresh_height(), u"DejaVu Sans"))->family(), "DejaVu Sans");
    const std::string kept = kept_matches();
    ASSERT_TRUE(kept.starts_with("stamp ")) << kept;
    // The stamp keeps its trailing newline, so it can prefix entries directly. The file path runs
    // from the end of the entry's key up to the next tab.
    stamp = kept.substr(0, kept.find('\n') + 1);
    const std::size_t entry = kept.find("\ndejavu sans\t0\t0\t");
    ASSERT_NE(entry, std::string::npos) << kept;
    const std::size_t file = entry + std::string("\ndejavu sans\t0\t0\t").size();
    sans_file = kept.substr(file, kept.find('\t', file) - file);
  }
  // Takes the serif file from the same folder as the sans file; the test stops if it is not there.
  const std::string serif_file = sans_file.substr(0, sans_file.rfind('/') + 1) + "DejaVuSerif.ttf";
  ASSERT_TRUE(std::filesystem::exists(serif_file)) << serif_file;

  struct Case {
    const char* what;
    std::string kept;
    bool serif;
  };
  // Only the first case has a valid stamp, an existing file and a complete line, so only there
  // does "DejaVu Sans" draw the serif's glyphs.
  const Case cases[] = {
      {"a kept answer is taken as it stands", stamp + "dejavu sans\t0\t0\t" + serif_file + "\t0\t0\t0\n", true},
      {"answers kept under another stamp are dropped",
       "stamp 1 2 3 4 \ndejavu sans\t0\t0\t" + serif_file + "\t0\t0\t0\n", false},
      {"an answer whose file has gone is asked again", stamp + "dejavu sans\t0\t0\t/no/such/folder/face.ttf\t0\t0\t0\n",
       false},
      {"a damaged line is passed over", stamp + "dejavu sans\t0\t0\n", false},
  };
  for (const Case& c : cases) {
    Device device;
    keep_matches(c.kept);
    const LONG height = fresh_height();
    // At one fresh height the two inks are equal only when Sans was opened from the serif file.
    EXPECT_EQ(ink(u"DejaVu Sans", height) == ink(u"DejaVu Serif", height), c.serif) << c.what;
    if (!c.serif) {
      // A rejected answer is asked again, and the real sans answer is written back to the file.
      EXPECT_NE(kept_matches().find("dejavu sans\t0\t0\t" + sans_file), std::string::npos) << c.what;
    }
  }
}

// The stamp line a device keeps now, and the file fontconfig names for DejaVu Sans.
std::pair<std::string, std::string> kept_stamp_and_sans_file() {
  Device device;
  platform::gdi::FontFace::realize(logfont(fresh_height(), u"DejaVu Sans"));
  const std::string kept = kept_matches();
  const std::size_t entry = kept.find("\ndejavu sans\t0\t0\t");
  if (!kept.starts_with("stamp ") || entry == std::string::npos) return {};
  const std::size_t file = entry + std::string("\ndejavu sans\t0\t0\t").size();
  return {kept.substr(0, kept.find('\n') + 1), kept.substr(file, kept.find('\t', file) - file)};
}

// Whether the face draws the letters as DejaVu Sans does, not as boxes or nothing at all.
bool draws_dejavu_sans(LONG height) {
  std::shared_ptr<platform::gdi::FontFace> made = platform::gdi::FontFace::realize(logfont(height, u"DejaVu Sans"));
  if (made->family() != "DejaVu Sans") return false;
  const platform::gdi::Glyph& glyph = made->glyph(U'a');
  return glyph.advance > 0 && std::any_of(glyph.coverage.begin(), glyph.coverage.end(), [](auto c) { return c > 0; });
}

TEST(HostFaceText, a_kept_answer_whose_font_does_not_open_is_asked_again_and_text_still_draws) {
  std::lock_guard lock(platform::gdi::gdi_mutex());
  const auto [stamp, sans_file] = kept_stamp_and_sans_file();
  ASSERT_FALSE(stamp.empty());
  const std::filesystem::path here =
      std::filesystem::temp_directory_path() / ("font-answers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(here / "folder");
  // A FIFO with no writer on the other end.
  ASSERT_EQ(::mkfifo((here / "fifo").c_str(), 0600), 0);
  std::ofstream(here / "empty.ttf");
  // Builds one kept line for "dejavu sans" with the given file path and face index.
  auto answer = [&](const std::string& file, const std::string& index) {
    return stamp + "dejavu sans\t0\t0\t" + file + "\t" + index + "\t0\t0\n";
  };
  struct Case {
    const char* what;
    std::string kept;
  };
  const Case cases[] = {
      {"a file that is no font", answer("/etc/passwd", "0")},
      {"a folder", answer((here / "folder").string(), "0")},
      {"an empty file", answer((here / "empty.ttf").string(), "0")},
      {"a device file", answer("/dev/zero", "0")},
      {"a FIFO", answer((here / "fifo").string(), "0")},
      {"a face index beyond the file's faces", answer(sans_file, "5")},
      {"a negative face index", answer(sans_file, "-1")},
      {"a face index that is no number", answer(sans_file, "x")},
      {"a kept answer that the fallback family has no face", stamp + "dejavu sans\t0\t0\t\t0\t0\t0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device device;
    keep_matches(c.kept);
    EXPECT_TRUE(draws_dejavu_sans(fresh_height()));
    // Whatever the bad answer was, the file must end up holding the real sans file with index 0.
    EXPECT_NE(kept_matches().find("dejavu sans\t0\t0\t" + sans_file + "\t0\t"), std::string::npos) << kept_matches();
  }
  std::filesystem::remove_all(here);
}

TEST(HostFaceText, kept_answers_are_read_only_from_a_regular_file_of_bounded_size) {
  std::lock_guard lock(platform::gdi::gdi_mutex());
  const auto [stamp, sans_file] = kept_stamp_and_sans_file();
  ASSERT_FALSE(stamp.empty());
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path& file);
  };
  // The 2 MB case enlarges the file that keep_matches just wrote, so it still starts with the
  // stamp. Each other case first removes that file and puts its odd object in its place.
  const Case cases[] = {
      {"a link to a device file that never ends",
       [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); }},
      {"a FIFO no one writes", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
      {"2 MB of answers",
       [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 2 * 1024 * 1024); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device device;
    const std::filesystem::path file = platform::device::state_dir() / "font-matches";
    keep_matches(stamp);
    if (!std::string_view(c.what).starts_with("2 MB")) std::filesystem::remove(file);
    c.make(file);
    // Passes only if realizing returns a face that still draws DejaVu Sans.
    EXPECT_TRUE(draws_dejavu_sans(fresh_height()));
  }
}

// Each place fontconfig reads and each variable that points it elsewhere is part of the stamp:
// the answers kept are dropped once one of them changes.
TEST(HostFaceText, answers_are_asked_again_once_the_users_fonts_or_font_configuration_change) {
  std::lock_guard lock(platform::gdi::gdi_mutex());
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("font-home-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  // HOME points at an empty temporary folder and the XDG homes are emptied, so the user's font
  // folders and configuration all fall beneath that folder.
  const platform::testing::ScopedVariable home_variable("HOME", home.c_str());
  const platform::testing::ScopedVariable no_config_home("XDG_CONFIG_HOME", "");
  const platform::testing::ScopedVariable no_data_home("XDG_DATA_HOME", "");
  // The stamp is taken after the variables are set, so it describes the empty home.
  const auto [stamp, sans_file] = kept_stamp_and_sans_file();
  ASSERT_FALSE(stamp.empty());
  const std::string serif_file = sans_file.substr(0, sans_file.rfind('/') + 1) + "DejaVuSerif.ttf";
  struct Case {
    const char* what;
    const char* folder;    // made beneath the home folder
    const char* variable;  // set to the home folder
  };
  const Case cases[] = {
      {"nothing changed", nullptr, nullptr},
      {"a font folder of the user's made", ".local/share/fonts", nullptr},
      {"the old font folder of the user's made", ".fonts", nullptr},
      {"the user's configuration made", ".config/fontconfig/conf.d", nullptr},
      {"FONTCONFIG_FILE set", nullptr, "FONTCONFIG_FILE"},
      {"FONTCONFIG_PATH set", nullptr, "FONTCONFIG_PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device device;
    // A serif answer is kept under the current stamp; it survives only if nothing the stamp covers
    // has changed.
    keep_matches(stamp + "dejavu sans\t0\t0\t" + serif_file + "\t0\t0\t0\n");
    if (c.folder) std::filesystem::create_directories(home / c.folder);
    std::optional<platform::testing::ScopedVariable> variable;
    // Held in an optional, so the variable is restored at the end of the iteration.
    if (c.variable) variable.emplace(c.variable, home.c_str());
    const LONG height = fresh_height();
    EXPECT_EQ(ink(u"DejaVu Sans", height) == ink(u"DejaVu Serif", height), !c.folder && !c.variable);
    // Removes the first component of the folder path, ".local" for ".local/share/fonts", so the
    // next case starts from an empty home again.
    if (c.folder) std::filesystem::remove_all(home / std::filesystem::path(c.folder).begin()->string());
  }
  std::filesystem::remove_all(home);
}

TEST(HostFaceText, text_renders_anti_aliased_inside_its_rectangle) {
  Device device;
  Canvas canvas(120, 40, logfont(-16));
  canvas.draw(u"Hello, world", {10, 5, 110, 35}, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  int solid = 0, blended = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      std::uint32_t pixel = canvas.dib().get(x, y);
      if (pixel == white) continue;
      ASSERT_TRUE(x >= 10 && x < 110 && y >= 5 && y < 35) << x << "," << y;
      // Every touched pixel lies between white and red: full red, lighter green and blue.
      ASSERT_EQ((pixel >> 16) & 0xFF, 0xFFu);
      // Red over white keeps red at 255 and lowers green and blue together, so the two must be
      // equal.
      ASSERT_EQ((pixel >> 8) & 0xFF, pixel & 0xFF);
      (pixel == red ? solid : blended)++;
    }
  EXPECT_GT(solid, 20);
  EXPECT_GT(blended, 20);
}

TEST(HostFaceText, bold_is_wider_and_heights_follow_their_sign) {
  Device device;
  auto measure = [](const LOGFONTW& font) {
    Canvas canvas(4, 4, font);
    RECT rect{0, 0, 1, 1};
    DrawTextW(canvas.dc(), u"Hello world", -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    return std::make_pair(rect.right, rect.bottom);
  };
  auto regular = measure(logfont(-12));
  auto bold = measure(logfont(-12, u"Tahoma", FW_BOLD));
  EXPECT_GT(regular.first, 40);
  EXPECT_GT(bold.first, regular.first);
  // Height 16 is the cell height; −16 asks for a 16-pixel em, and the line comes out taller than
  // 16.
  EXPECT_EQ(measure(logfont(16)).second, 16);   // the cell height
  EXPECT_GT(measure(logfont(-16)).second, 16);  // the em, with room above and below it
}

// A caret's positions in one pass: each partial extent is what measuring that prefix gives.
TEST(HostFaceText, partial_extents_are_the_widths_of_every_prefix) {
  Device device;
  Canvas canvas(4, 4, logfont(-12));
  const std::u16string text = u"Wake me \U0001F514 at 7";
  // One entry per UTF-16 unit, so the emoji's surrogate pair takes two entries.
  std::vector<int> partial(text.size());
  SIZE size{};
  int fit = -1;
  ASSERT_TRUE(GetTextExtentExPointW(canvas.dc(), text.c_str(), static_cast<int>(text.size()), 40, &fit,
                                    partial.data(), &size));
  for (std::size_t count = 1; count <= text.size(); ++count) {
    SCOPED_TRACE(count);
    // A prefix that ends inside the pair is measured with the whole pair.
    std::size_t measured = count;
    // A prefix that stops after a high surrogate, D800 to DBFF, is measured one unit longer.
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) ++measured;
    RECT rect{0, 0, 1, 1};
    DrawTextW(canvas.dc(), text.c_str(), static_cast<int>(measured), &rect, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(partial[count - 1], rect.right);
  }
  EXPECT_EQ(size.cx, partial.back());
  EXPECT_GT(size.cy, 0);
  // fit counts the prefixes whose widths do not exceed the 40-pixel limit passed above.
  EXPECT_EQ(fit, static_cast<int>(std::count_if(partial.begin(), partial.end(), [](int w) { return w <= 40; })));
  EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"", 0, &size));
  EXPECT_EQ(size.cx, 0);
  // A null string with a non-zero count, or a null DC, must fail.
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), nullptr, 3, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &size));
}

}  // namespace
