// What the self-drawn edit paints, read back from the form window at scale 1 (240 x 320) and
// scale 2 (480 x 640): the background picture of each state, the selection strip with the
// caret at its end, the caret alone, and the colours of selected and other characters.
#include <gtest/gtest.h>

#include "skin/controls/tests/ControlEditTestSupport.h"

namespace {

using namespace edit_test;
using skinner::ControlEdit;

class EditPaintTest : public ::testing::TestWithParam<std::string> {
 protected:
  EditPaintTest() : fixture_(GetParam()) {}
  void SetUp() override {
    ASSERT_EQ(scale(), GetParam() == "pocketpc-480x640" ? 2 : 1);
    show_and_paint(form_);
    SetForegroundWindow(form_.hwnd());
    pump();
  }

  int scale() const { return fixture_.scale(); }
  // The text rectangle's left edge and its rows: the characters' boxes fill the top three
  // quarters, the bottom row holds nothing but the strip and the caret.
  int text_left() const { return form_.name.position().x + 2 * scale(); }
  int glyph_row() const { return form_.name.position().y + 2 * scale() + 6 * scale(); }
  int bottom_row() const { return form_.name.position().y + 2 * scale() + 16 * scale() - 1; }
  // One character per pixel of a row of the text rectangle (96 pixels at scale 1).
  std::string row(const Target& target, int y) const { return rows(target, {text_left(), y}, {96 * scale(), 1})[0]; }
  // What a row should read: `fill` everywhere, `mark` over the columns [from, to).
  std::string expected(char fill, std::vector<std::tuple<int, int, char>> marks) const {
    std::string text(static_cast<std::size_t>(96 * scale()), fill);
    for (const auto& [from, to, mark] : marks)
      for (int x = from; x < to; ++x) text[static_cast<std::size_t>(x)] = mark;
    return text;
  }

  EditFixture fixture_;
  EditForm form_{fixture_.holder()};
};

TEST_P(EditPaintTest, the_background_picture_follows_focus_pointer_and_enabling) {
  ControlEdit& edit = form_.name;
  const Point at = edit.position();
  // The left border, halfway down: the picture and nothing else.
  const Point probe{at.x + scale() / 2, at.y + edit.size().y / 2};
  const Point away{form_.get_size().x - 2, form_.get_size().y - 2};
  const auto pen_at = [&](const Point& point) { SendMessageW(form_.hwnd(), WM_MOUSEMOVE, 0, point_lparam(point)); };
  struct Case {
    const char* name;
    bool focused, under_pointer, enabled;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"normal", false, false, true, kCyan},        {"focused", true, false, true, kYellow},
      {"under the pen", false, true, true, kGreen}, {"focused under the pen", true, true, true, kMagenta},
      {"disabled", false, false, false, kGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit.set_enabled(c.enabled);
    if (c.focused)
      edit.set_focus();
    else
      form_.plain.set_focus();
    pen_at(c.under_pointer ? Point{at.x + 5 * scale(), at.y + 5 * scale()} : away);
    // Nothing repaints the edit when the pen comes or goes: the next repaint shows it.
    edit.invalidate();
    const auto target = grab(form_);
    save_shot(*target, "edit-" + std::string(c.name) + "-" + std::to_string(scale()));
    EXPECT_EQ(target->at(probe.x, probe.y), c.colour);
  }
}

TEST_P(EditPaintTest, the_selection_strip_covers_the_selected_characters_and_the_caret_beside_them) {
  ControlEdit& edit = form_.name;
  const int s = scale();
  const int advance = 8 * s;
  edit.set_text(u"abc def");
  edit.set_focus();

  // Caret at the right end of "def": the strip reaches one caret width past it.
  edit.set_selection(4, 7);
  auto target = grab(form_);
  EXPECT_EQ(row(*target, bottom_row()), expected('Y', {{4 * advance, 7 * advance + 1, 'B'}}));
  // Selected characters in the focused selection colour, the others in the normal one.
  std::string glyphs = row(*target, glyph_row());
  EXPECT_EQ(glyphs.substr(0, static_cast<std::size_t>(advance)), std::string(advance - 1, 'K') + 'Y');
  EXPECT_EQ(glyphs.substr(static_cast<std::size_t>(4 * advance), static_cast<std::size_t>(advance)),
            std::string(advance - 1, 'W') + 'B');

  // Caret at the left end: the strip reaches one caret width before it.
  edit.set_selection(7, 4);
  target = grab(form_);
  EXPECT_EQ(row(*target, bottom_row()), expected('Y', {{4 * advance - 1, 7 * advance, 'B'}}));

  // Without the focus there is no caret, and the selection takes the unfocused colour.
  form_.plain.set_focus();
  target = grab(form_);
  EXPECT_EQ(row(*target, bottom_row()), expected('C', {{4 * advance, 7 * advance, 'B'}}));
  glyphs = row(*target, glyph_row());
  EXPECT_EQ(glyphs.substr(static_cast<std::size_t>(4 * advance), static_cast<std::size_t>(advance)),
            std::string(advance - 1, 'R') + 'B');
  save_shot(*target, "edit-selection-" + std::to_string(s));
}

TEST_P(EditPaintTest, an_empty_selection_shows_the_caret_alone_while_it_blinks_on) {
  ControlEdit& edit = form_.name;
  const int advance = 8 * scale();
  edit.set_text(u"abc def");
  edit.set_selection(3, 3);
  edit.set_focus();
  auto target = grab(form_);
  // The caret is one pixel wide at every scale, over the whole text rectangle.
  EXPECT_EQ(row(*target, bottom_row()), expected('Y', {{3 * advance, 3 * advance + 1, 'B'}}));
  EXPECT_EQ(target->at(text_left() + 3 * advance, form_.name.position().y + 2 * scale()), kBlue);

  for (int tick = 0; tick < 5; ++tick) {
    fixture_.clock().advance(50);
    pump();
  }
  target = grab(form_);
  EXPECT_EQ(row(*target, bottom_row()), expected('Y', {}));
}

INSTANTIATE_TEST_SUITE_P(Screens, EditPaintTest, ::testing::Values("pocketpc-240x320", "pocketpc-480x640"));

}  // namespace
