// The clock's skin fonts on the device's fixed-advance test face (a height of 16 pixels
// gives every character, the ellipsis too, an advance of 8 and a solid box 7 wide and 12
// high): the logical font, measuring, cutting with an ellipsis, and drawing over a copy of
// the target that marks exactly the pixels the text changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clock_ui/FontRep.h"
#include "clock_ui/RenderSurface.h"
#include "clock_ui/tests/ClockSkinSupport.h"

namespace {

using skinner::FontDescription;
using skinner::FontRep;
using skinner::HorizontalAlignment;
using skinner::RenderSurface;
using skinner::TextBox;
using skinner::VerticalAlignment;

constexpr skinner::Color kRed{255, 0, 0, 255};
// A full red of 255 maps to 0xF800 in 5-6-5. Drawn text also sets the opaque bit, so ink differs
// from every background value.
constexpr std::uint16_t kInk = 0xF800 | skinner::kOpaqueBit;

// Other description fields keep their defaults: not bold, not italic, no face.
FontDescription description(int size, int scale) {
  FontDescription result;
  result.size = size;
  result.scale = scale;
  return result;
}

// Background values that the text must leave alone where it does not ink: the colour key,
// a pixel without the opaque bit, white and another opaque colour.
std::uint16_t background(int x, int y) {
  constexpr std::uint16_t values[] = {skinner::kColourKey, 0x0001, 0xFFFF, 0x1234};
  // Neighbouring pixels cycle through the four values, so a write anywhere is seen. (0, 0) holds
  // the key, (1, 0) holds 0x0001 and (0, 1) holds 0xFFFF.
  return values[(x + 3 * y) % 4];
}

void fill_background(RenderSurface& surface) {
  const display::Surface& pixels = *surface.buffer();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) pixels.row(y)[x] = background(x, y);
}

// Rows of the surface: '#' for the ink colour, '.' for the untouched background, '?' else.
std::vector<std::string> picture(const RenderSurface& surface) {
  const display::Surface& pixels = *surface.buffer();
  std::vector<std::string> rows;
  for (int y = 0; y < pixels.height; ++y) {
    std::string row;
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint16_t value = pixels.row(y)[x];
      // Any value that is neither ink nor that pixel's own background shows as '?', so blended or
      // stray pixels cannot hide.
      row += value == kInk ? '#' : value == background(x, y) ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

class FontRepTest : public ::testing::Test {
 protected:
  // The scratch surface is shared by all fonts, so releasing it after each test keeps its size
  // from carrying over into the next test.
  ~FontRepTest() override { FontRep::release_scratch(); }

  clock_test::Device device_{"font = test"};
};

TEST_F(FontRepTest, the_logical_font_follows_96_dots_per_inch_and_the_description) {
  struct Case {
    int size;
    int scale;
    LONG height;
  };
  // The height is the negative of the size in points at 96 dots per inch, times the scale. 12
  // points is 16 pixels, doubled to 32. 10 points is 13.3, truncated to 13. Size 0 stays 0.
  for (const Case& c : std::vector<Case>{{12, 2, -32}, {12, 1, -16}, {10, 1, -13}, {9, 2, -24}, {0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.size << " at scale " << c.scale);
    EXPECT_EQ(FontRep(description(c.size, c.scale)).log_font().lfHeight, c.height);
  }

  FontDescription styled = description(12, 1);
  styled.bold = 1;
  styled.italic = 1;
  styled.underline = 1;
  styled.face = u"A face name that is longer than thirty-one characters";
  const FontRep font(styled);
  ASSERT_TRUE(font.font());
  const LOGFONTW& log_font = font.log_font();
  EXPECT_EQ(log_font.lfWeight, 700);
  EXPECT_EQ(log_font.lfItalic, 1);
  EXPECT_EQ(log_font.lfUnderline, 1);
  EXPECT_EQ(log_font.lfQuality, 5);
  EXPECT_EQ(log_font.lfCharSet, 0);
  // A face name longer than the 31 characters the LOGFONTW field can hold is cut to its first 31.
  EXPECT_EQ(std::u16string(log_font.lfFaceName), styled.face.substr(0, 31));
  EXPECT_EQ(font.description(), styled);
  EXPECT_EQ(FontRep(description(12, 1)).log_font().lfWeight, 400);
}

TEST_F(FontRepTest, measuring_gives_the_layout_width_and_line_height) {
  const FontRep font(description(12, 1));
  // Three characters at 8 each give 24. The height is the 16-pixel line, not the 12-pixel ink.
  EXPECT_EQ(font.measure(u"abc").cx, 24);
  EXPECT_EQ(font.measure(u"abc").cy, 16);
  EXPECT_EQ(font.measure(u"").cx, 0);
}

TEST_F(FontRepTest, cutting_keeps_the_longest_part_that_leaves_room_for_the_ellipsis) {
  // "abcdef" is 48 pixels wide; the ellipsis takes 8.
  enum class Cut { at_end, at_start };
  struct Case {
    Cut cut;
    LONG width;
    std::u16string drawn;
  };
  // At the end, a width of 48 fits all of "abcdef". At 47, "abcd" (32) plus the ellipsis (8) is
  // kept, since "abcde" plus the ellipsis would need 48. At 40, a part plus ellipsis of exactly 40
  // is not kept, so "abc" remains. The ellipsis alone is drawn even at width 8.
  const std::vector<Case> cases = {
      {Cut::at_end, 49, u"abcdef"},      {Cut::at_end, 48, u"abcdef"},      {Cut::at_end, 47, u"abcd\u2026"},
      {Cut::at_end, 40, u"abc\u2026"},   {Cut::at_end, 8, u"\u2026"},       {Cut::at_start, 49, u"abcdef"},
      {Cut::at_start, 48, u"\u2026def"}, {Cut::at_start, 41, u"\u2026def"}, {Cut::at_start, 40, u"\u2026de"},
      {Cut::at_start, 16, u"\u2026"},
  };
  const FontRep font(description(12, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.cut == Cut::at_end ? "at the end, " : "at the start, ") << c.width);
    const TextBox box{{0, 0}, {c.width, 16}, HorizontalAlignment::left, VerticalAlignment::top};
    RenderSurface cut;
    RenderSurface expected;
    cut.recreate(64, 16);
    expected.recreate(64, 16);
    fill_background(cut);
    fill_background(expected);
    if (c.cut == Cut::at_end)
      font.draw_cut_at_end(cut, kRed, u"abcdef", box);
    else
      font.draw_cut_at_start(cut, kRed, u"abcdef", box);
    // The expected picture is the plain drawing of the cut string. DT_NOPREFIX keeps DrawText from
    // reading characters in it as prefixes.
    font.draw(expected, kRed, c.drawn, box, DT_NOPREFIX);
    EXPECT_EQ(picture(cut), picture(expected));
  }
}

TEST_F(FontRepTest, only_inked_pixels_change_and_they_become_opaque) {
  const FontRep font(description(12, 1));
  RenderSurface surface;
  surface.recreate(24, 16);
  fill_background(surface);
  font.draw(surface, kRed, u"ab", {{2, 1}, {20, 14}, HorizontalAlignment::left, VerticalAlignment::top}, 0);
  const std::string dots(24, '.');
  // The box starts at (2, 1). 'a' inks x 2 to 8 and 'b' inks x 10 to 16, one 8-pixel advance
  // apart, on rows 1 to 12.
  const std::string ink = "..#######.#######.......";
  std::vector<std::string> expected(16, dots);
  for (int row = 1; row < 13; ++row) expected[row] = ink;
  EXPECT_EQ(picture(surface), expected);
}

TEST_F(FontRepTest, the_alignments_place_the_text_in_the_box) {
  // "ab" is 16 x 16 with ink 15 wide and 12 high; the box is 40 x 20.
  struct Case {
    HorizontalAlignment horizontal;
    VerticalAlignment vertical;
    int left;
    int top;
  };
  // "ab" is 16 wide in a box 40 wide and 20 high. Centring leaves (40 - 16) / 2 = 12 and (20 - 16)
  // / 2 = 2; right and bottom alignment leave 24 and 4.
  const std::vector<Case> cases = {
      {HorizontalAlignment::left, VerticalAlignment::top, 0, 0},
      {HorizontalAlignment::centre, VerticalAlignment::centre, 12, 2},
      {HorizontalAlignment::right, VerticalAlignment::bottom, 24, 4},
  };
  const FontRep font(description(12, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " " << c.top);
    RenderSurface surface;
    surface.recreate(40, 20);
    fill_background(surface);
    font.draw(surface, kRed, u"ab", {{0, 0}, {40, 20}, c.horizontal, c.vertical}, 0);
    const std::vector<std::string> rows = picture(surface);
    EXPECT_EQ(rows[c.top].substr(c.left, 15), "#######.#######");
    EXPECT_EQ(rows[c.top + 11].substr(c.left, 15), "#######.#######");
    const auto count = [&](char mark) {
      int total = 0;
      for (const std::string& row : rows) total += static_cast<int>(std::count(row.begin(), row.end(), mark));
      return total;
    };
    // Two characters, each 7 x 12, give 168 ink pixels. No pixel may be a blend.
    EXPECT_EQ(count('#'), 2 * 7 * 12);
    EXPECT_EQ(count('?'), 0);
  }
}

TEST_F(FontRepTest, drawing_stays_inside_the_clip_and_the_surface) {
  const FontRep font(description(12, 1));
  RenderSurface surface;
  surface.recreate(20, 10);
  fill_background(surface);
  {
    // The clip view limits drawing to columns 5 to 14 while it lives; its scope closes before the
    // check.
    const RenderSurface::ClipView view(surface, {5, 0}, {10, 10});
    font.draw(surface, kRed, u"abc", {{-4, 0}, {30, 12}, HorizontalAlignment::left, VerticalAlignment::top}, 0);
  }
  // Text starting at -4 inks 'a' at -4 to 2, 'b' at 4 to 10 and 'c' at 12 to 18. Within the clip
  // this leaves columns 5 to 10 and 12 to 14, on all 10 rows, since the surface is shorter than
  // the 12-pixel ink.
  EXPECT_EQ(picture(surface), std::vector<std::string>(10, ".....######.###....."));

  // Boxes that miss the surface, no area and no text draw nothing.
  for (const TextBox& box : {TextBox{{20, 0}, {10, 10}}, TextBox{{-30, 0}, {30, 10}}, TextBox{{0, 0}, {0, 10}},
                             TextBox{{2147483600, 0}, {100, 10}}}) {
    font.draw(surface, kRed, u"abc", box, 0);
  }
  font.draw(surface, kRed, u"", {{0, 0}, {20, 10}}, 0);
  EXPECT_EQ(picture(surface), std::vector<std::string>(10, ".....######.###....."));
}

TEST_F(FontRepTest, the_shared_scratch_surface_grows_to_the_largest_box) {
  const FontRep font(description(12, 1));
  RenderSurface surface;
  surface.recreate(40, 20);
  FontRep::release_scratch();
  struct Step {
    SIZE box;
    SIZE scratch;
  };
  // The scratch surface keeps the largest width and height seen so far, each on its own. 30 x 5
  // raises only the width, to 30 x 10, and 5 x 20 raises only the height, to 30 x 20.
  for (const Step& step : std::vector<Step>{{{10, 10}, {10, 10}}, {{30, 5}, {30, 10}}, {{5, 20}, {30, 20}}}) {
    font.draw(surface, kRed, u"a", {{0, 0}, step.box}, 0);
    EXPECT_EQ(FontRep::scratch_size().cx, step.scratch.cx);
    EXPECT_EQ(FontRep::scratch_size().cy, step.scratch.cy);
  }
}

}  // namespace

TEST(FontRepHostFaceTest, text_over_the_colour_key_has_hard_edges_without_the_keys_magenta) {
  // The host face smooths its edges; over the key they must not mix with it.
  clock_test::Device device;
  constexpr skinner::Color kSlate{0x4A, 0x55, 0x63, 255};
  const std::uint16_t ink = skinner::rgb_to_565(kSlate.red, kSlate.green, kSlate.blue) | skinner::kOpaqueBit;
  {
    const FontRep font(description(11, 1));
    RenderSurface surface;
    surface.recreate(120, 24);
    skinner::fill_rect(surface, {0, 0}, {120, 24}, 0xFF00FF);  // magenta: the key
    font.draw(surface, kSlate, u"Sunday 13 December", {{0, 0}, {120, 24}, HorizontalAlignment::left,
                                                       VerticalAlignment::top}, 0);
    int inked = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 120; ++x) {
        const std::uint16_t value = surface.buffer()->row(y)[x];
        // Every pixel must be exactly the key or exactly the ink, so no smoothed edge may mix the
        // text colour with the magenta of the key.
        ASSERT_TRUE(value == skinner::kColourKey || value == ink) << x << "," << y << ": " << value;
        inked += value == ink ? 1 : 0;
      }
    // At least 100 ink pixels show that the text was drawn at all.
    EXPECT_GT(inked, 100);
  }
  // The scratch surface is released by hand here, because this test has no fixture destructor to
  // do it.
  FontRep::release_scratch();
}
