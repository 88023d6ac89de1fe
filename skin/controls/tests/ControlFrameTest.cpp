// Frames and the text helpers with the fixed-advance test font (the default font: 16 pixels
// high, ascent 12, every character a 7 x 12 box on an advance of 8): measuring, ellipsis,
// line breaking, the needed size, and where lines land when painted.
#include <gtest/gtest.h>

#include "skin/controls/TextDrawing.h"
#include "skin/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

// A frame made by code in a plain form, placed at a design rectangle.
class CodeFrame final : public skinner::ControlFrame {
 public:
  CodeFrame(skinner::Container& container, const Point& position, const Point& size)
      : ControlFrame(container, u"", Mode::code) {
    set_design_rect(position, size);
  }
  using ControlFrame::set_alignment;
  using ControlFrame::set_borders;
  using ControlFrame::set_flags;
};

class FrameControlTest : public ::testing::Test {
 protected:
  ControlsFixture fixture_;
  skinner::Form form_{nullptr, fixture_.holder(), u"FormPictures"};
};

// Paints the frame into a white target of the frame's size (the frame sits at (0, 0)).
std::unique_ptr<Target> painted(skinner::ControlFrame& frame) {
  auto target = std::make_unique<Target>(frame.size().x, frame.size().y, 32);
  target->fill(kWhite);
  skinner::Canvas canvas(target->dc(), {0, 0}, frame.size());
  frame.paint(canvas, frame.position(), frame.size());
  return target;
}

// The first and last rows and columns that are not white; (-1, -1, -1, -1) when none.
RECT ink(const Target& target) {
  RECT box{-1, -1, -1, -1};
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x) {
      if (target.at(x, y) == kWhite) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.top < 0) box.top = y;
      box.right = std::max<LONG>(box.right, x);
      box.bottom = y;
    }
  return box;
}

TEST_F(FrameControlTest, text_is_measured_as_lines_of_the_font) {
  const skinner::Font font;
  EXPECT_EQ(skinner::measure_text(font, u"abc"), (Point{24, 16}));
  EXPECT_EQ(skinner::measure_text(font, u""), (Point{0, 16}));
  EXPECT_EQ(skinner::measure_text(font, u"ab\ncde"), (Point{24, 32}));
  EXPECT_EQ(skinner::measure_text(font, u"&b"), (Point{16, 16}));  // no prefix characters
  EXPECT_EQ(skinner::measure_text(font, u"a\u200Bb"), (Point{16, 16}));
}

TEST_F(FrameControlTest, the_ellipsis_keeps_the_longest_prefix_that_fits_with_it) {
  const skinner::Font font;
  struct Case {
    std::u16string text;
    int width;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"abcdefgh", 40, u"abcd\u2026"},  // five characters fit
      {u"abcdefgh", 47, u"abcd\u2026"},
      {u"abcdefgh", 48, u"abcde\u2026"},
      {u"abcdefgh", 64, u"abcdefgh"},  // fits whole
      {u"abcdefgh", 7, u"\u2026"},     // not even the ellipsis fits: it alone is drawn
      {u"abcdefgh", 0, u"\u2026"},
      {u"", 0, u""},
      {u"a\U0001F600bc", 24, u"a\U0001F600\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " in " + std::to_string(c.width));
    EXPECT_EQ(skinner::fit_with_ellipsis(font, c.text, c.width), c.shown);
  }
}

// With the host's proportional faces, the cut of a line is the one measuring each candidate
// gives: the longest prefix that fits with the ellipsis, at every width around the line's own.
TEST(TextFitTest, the_ellipsis_cut_matches_measuring_each_candidate_in_proportional_faces) {
  const skin_test::Device device;
  const skinner::Font fonts[] = {skinner::Font(), skinner::Font({9, 1, 1, 0, 0, u"Tahoma"}),
                                 skinner::Font({9, 2, 0, 1, 0, u"DejaVu Serif"})};
  const std::u16string texts[] = {u"Label number 7", u"Wim iLL WWii, fjord.", u"a\u200Bb \u00E9t\u00E9 \u2026x",
                                  u"&Ok\tgo"};
  for (const skinner::Font& font : fonts) {
    ASSERT_NE(skinner::measure_text(font, u"iii").x, skinner::measure_text(font, u"WWW").x);
    for (const std::u16string& text : texts) {
      const int whole = skinner::measure_text(font, text).x;
      for (int width = -1; width <= whole + 1; ++width) {
        SCOPED_TRACE(std::string(text.begin(), text.end()) + " in " + std::to_string(width));
        std::u16string expected(text);
        if (whole > width) {
          std::size_t keep = 0;
          for (std::size_t length = 1; length <= text.size(); ++length) {
            std::u16string candidate(text.substr(0, length));
            candidate += skinner::kEllipsis;
            if (skinner::measure_text(font, candidate).x <= width) keep = length;
          }
          expected = text.substr(0, keep);
          expected += skinner::kEllipsis;
        }
        EXPECT_EQ(skinner::fit_with_ellipsis(font, text, width), expected);
      }
    }
  }
}

TEST_F(FrameControlTest, wrapping_breaks_at_blanks_markers_and_line_feeds_and_always_makes_progress) {
  struct Case {
    std::u16string text;
    bool wrap;
    int width;  // of the frame; 8 pixels a character
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"a\\nb", true, 100, {u"a", u"b"}},
      {u"a\\nb", false, 100, {u"a\\nb"}},
      {u"aa bb cc", true, 40, {u"aa bb", u"cc"}},
      {u"aa bb cc", false, 40, {u"aa bb cc"}},
      {u"aa\nbb", true, 100, {u"aa", u"bb"}},
      {u"aa\u200Bbb", true, 24, {u"aa\u200B", u"bb"}},
      {u"aaaa bb", true, 32, {u"aaaa", u"bb"}},
      {u"aa  bb", true, 24, {u"aa", u"bb"}},
      {u"aaa \nb", true, 24, {u"aaa", u"b"}},  // blanks before a break take no room
      // A word wider than the box ends its own line.
      {u"abcdefghij kl", true, 40, {u"abcdefghij", u"kl"}},
      {u"xy abcdefghij", true, 40, {u"xy", u"abcdefghij"}},
      {u"abcdefghij", true, 40, {u"abcdefghij"}},
      // A frame not laid out yet is 0 wide: every word is a line.
      {u"aa bb cc", true, 0, {u"aa", u"bb", u"cc"}},
      {u"a\\n\\nb", true, 100, {u"a", u"", u"b"}},
      {u"a\\n", true, 100, {u"a", u""}},
      {u"", true, 100, {u""}},
      {u"one two\\nthree four", true, 72, {u"one two", u"three", u"four"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " wrap " + std::to_string(c.wrap) + " width " +
                 std::to_string(c.width));
    CodeFrame frame(form_, {0, 0}, {c.width, 40});
    frame.set_flags(c.wrap, false, false);
    frame.set_text(c.text);
    EXPECT_EQ(frame.lines(), c.lines);
  }
}

TEST_F(FrameControlTest, the_lines_follow_the_width_whenever_the_frame_is_laid_out) {
  CodeFrame frame(form_, {0, 0}, {100, 40});
  frame.set_flags(true, false, false);
  frame.set_text(u"aa bb cc");
  EXPECT_EQ(frame.lines().size(), 1u);
  frame.set_rect({0, 0}, {40, 40});
  EXPECT_EQ(frame.lines(), (std::vector<std::u16string>{u"aa bb", u"cc"}));
  frame.set_borders({4, 0}, {4, 0});
  EXPECT_EQ(frame.lines(), (std::vector<std::u16string>{u"aa", u"bb", u"cc"}));
}

TEST_F(FrameControlTest, auto_size_asks_for_the_widest_line_and_every_line_height) {
  struct Case {
    std::u16string text;
    bool wrap;
    bool auto_size;
    Point needed;
  };
  const Point border_min{2, 3}, border_max{4, 5};
  const Case cases[] = {
      {u"abc", false, true, {24 + 6, 16 + 8}},
      {u"abc", false, false, {6, 8}},
      {u"", false, true, {6, 16 + 8}},
      // Blank lines take the font's line height.
      {u"a\\n\\nbbb", true, true, {24 + 6, 48 + 8}},
      // Unwrapped, a line feed is drawn on the one line but measured as a break.
      {u"a\nbb", false, true, {16 + 6, 32 + 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CodeFrame frame(form_, {0, 0}, {100, 10});
    frame.set_borders(border_min, border_max);
    frame.set_flags(c.wrap, c.auto_size, false);
    frame.set_text(c.text);
    EXPECT_EQ(frame.needed_size(), c.needed);
    EXPECT_EQ(frame.get_design_size(), os::point_max(c.needed, {100, 10}));
  }
}

TEST_F(FrameControlTest, a_new_text_changes_the_needed_size_but_lays_nothing_out) {
  CodeFrame frame(form_, {0, 0}, {10, 10});
  frame.set_flags(false, true, false);
  frame.set_text(u"abcd");
  EXPECT_EQ(frame.get_design_size(), (Point{32, 16}));
  EXPECT_EQ(frame.size(), (Point{10, 10}));
}

TEST_F(FrameControlTest, several_lines_are_placed_by_the_vertical_alignment) {
  // Two lines (a block of 32) in a frame 60 high with borders 4 above and 8 below.
  struct Case {
    int vertical;
    int top;
  };
  const Case cases[] = {{skinner::vertical::TOP, 4},
                        {skinner::vertical::CENTER, 4 + (60 - 12 - 32) / 2},
                        {skinner::vertical::BOTTOM, 60 - 8 - 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertical);
    CodeFrame frame(form_, {0, 0}, {40, 60});
    frame.set_borders({0, 4}, {0, 8});
    frame.set_alignment(skinner::horizontal::LEFT, c.vertical);
    frame.set_flags(true, false, false);
    frame.set_text(u"ab\\ncd");
    const RECT box = ink(*painted(frame));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, c.top);
    EXPECT_EQ(box.bottom, c.top + 16 + 11);  // the second line's last inked row
    EXPECT_EQ(box.right, 14);
  }
}

TEST_F(FrameControlTest, one_centred_line_uses_the_whole_height_so_tight_borders_do_not_clip_it) {
  // The box between the borders is 12 high, less than the line: centred on the whole frame
  // the text starts at row 2 and shows all 12 inked rows.
  CodeFrame frame(form_, {0, 0}, {40, 20});
  frame.set_borders({0, 4}, {0, 4});
  frame.set_alignment(skinner::horizontal::LEFT, skinner::vertical::CENTER);
  frame.set_text(u"ab");
  const RECT box = ink(*painted(frame));
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.bottom, 13);
}

TEST_F(FrameControlTest, one_line_with_ellipsis_shows_the_cut_text_within_the_box) {
  for (bool ellipsis : {false, true}) {
    SCOPED_TRACE(ellipsis);
    CodeFrame frame(form_, {0, 0}, {44, 16});
    frame.set_alignment(skinner::horizontal::LEFT, skinner::vertical::TOP);
    frame.set_flags(false, false, ellipsis);
    frame.set_text(u"abcdefgh");
    // Cut, "abcd" and the ellipsis end at column 38; uncut, the sixth letter shows in part.
    EXPECT_EQ(ink(*painted(frame)).right, ellipsis ? 38 : 43);
  }
  CodeFrame right(form_, {0, 0}, {44, 16});
  right.set_alignment(skinner::horizontal::RIGHT, skinner::vertical::TOP);
  right.set_flags(false, false, true);
  right.set_text(u"abcdefgh");
  const RECT box = ink(*painted(right));
  EXPECT_EQ(box.left, 4);
  EXPECT_EQ(box.right, 42);
}

TEST_F(FrameControlTest, lines_that_do_not_fit_end_the_drawing_and_the_ellipsis_takes_the_last_visible_tail) {
  // Three lines of 16 in a frame 40 high: two fit. With Ellipsis the second one, "bbb",
  // shows as "bbb..." (four boxes); without, as it is (three).
  for (bool ellipsis : {false, true}) {
    SCOPED_TRACE(ellipsis);
    CodeFrame frame(form_, {0, 0}, {64, 40});
    frame.set_alignment(skinner::horizontal::LEFT, skinner::vertical::TOP);
    frame.set_flags(true, false, ellipsis);
    frame.set_text(u"aa\\nbbb\\ncccc");
    const auto target = painted(frame);
    const RECT box = ink(*target);
    EXPECT_EQ(box.bottom, 16 + 11);  // nothing of the third line
    int boxes = 0;
    for (int x = 0; x < 64; x += 8) boxes += target->at(x, 20) != kWhite;
    EXPECT_EQ(boxes, ellipsis ? 4 : 3);
  }
  // A last visible line too long for the ellipsis loses its tail to it.
  CodeFrame full(form_, {0, 0}, {40, 20});
  full.set_alignment(skinner::horizontal::LEFT, skinner::vertical::TOP);
  full.set_flags(true, false, true);
  full.set_text(u"abcde\\nfg");
  EXPECT_EQ(ink(*painted(full)).right, 38);
  // A frame lower than one line still shows the first line, clipped.
  CodeFrame low(form_, {0, 0}, {40, 8});
  low.set_alignment(skinner::horizontal::LEFT, skinner::vertical::TOP);
  low.set_flags(true, false, false);
  low.set_text(u"ab\\ncd");
  EXPECT_EQ(ink(*painted(low)).bottom, 7);
}

}  // namespace
