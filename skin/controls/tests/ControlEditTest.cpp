// The self-drawn edit on a Pocket PC: the key table, word moves, the pen (placing, dragging,
// double-tap word selection), scrolling a long text, the caret's blink by the virtual clock,
// typing, copy, cut and paste through the device's clipboard (another program holding it
// open included), the clipboard menu, the input panel on focus, the order of its events and
// what a skin may not set.
#include <gtest/gtest.h>

#include "platform/testing/support/ChildProcess.h"
#include "platform/window/Input.h"
#include "skin/controls/tests/ControlEditTestSupport.h"

namespace {

using namespace edit_test;
using skinner::ControlEdit;
namespace key = skinner::key;
namespace input = platform::window::input;

enum class Modifiers { none, shift, control, both };

// A key injected and taken from the queue without being handled, as the form's loop takes it
// before the edit hears of it: GetKeyState follows the keys taken.
void take_key(UINT virtual_key, bool down, bool repeat = false) {
  input::key(virtual_key, down, repeat);
  MSG taken;
  while (PeekMessageW(&taken, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
}

// Holds Shift and Control as the case says for the length of the scope.
class HeldModifiers final {
 public:
  explicit HeldModifiers(Modifiers modifiers)
      : shift_(modifiers == Modifiers::shift || modifiers == Modifiers::both),
        control_(modifiers == Modifiers::control || modifiers == Modifiers::both) {
    if (shift_) take_key(VK_SHIFT, true);
    if (control_) take_key(VK_CONTROL, true);
  }
  ~HeldModifiers() {
    if (shift_) input::key(VK_SHIFT, false);
    if (control_) input::key(VK_CONTROL, false);
    pump();
  }
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;

 private:
  bool shift_;
  bool control_;
};

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    show_and_paint(form_);
    SetForegroundWindow(form_.hwnd());
    pump();
    form_.journal.clear();
  }

  // Text and selection as a case starts them, with nothing in the journal.
  void start(ControlEdit& edit, std::u16string_view text, int anchor, int caret) {
    edit.set_text(text);
    edit.set_selection(anchor, caret);
    form_.journal.clear();
  }
  POINT screen(const Point& point) const {
    POINT at{point.x, point.y};
    ClientToScreen(form_.hwnd(), &at);
    return at;
  }
  void pen(UINT message, const Point& point) { SendMessageW(form_.hwnd(), message, 0, point_lparam(point)); }
  // A point on the text's middle row at a pixel column of the text rectangle.
  Point text_point(int column) const {
    const Point at = form_.name.position();
    return {at.x + 2 + column, at.y + 10};
  }
  std::vector<std::string> changes() const {
    std::vector<std::string> found;
    for (const std::string& line : form_.journal)
      if (line.starts_with("changed")) found.push_back(line);
    return found;
  }

  EditFixture fixture_;
  EditForm form_{fixture_.holder()};
};

TEST_F(EditTest, every_key_moves_and_edits_as_its_row_of_the_table_says) {
  const std::u16string text = u"abc def";
  struct Case {
    const char* name;
    int anchor, caret;
    int key;
    Modifiers modifiers;
    bool handled;
    std::u16string text_after;
    int anchor_after, caret_after;
    std::u16string clipboard_after = u"XY";
  };
  const int c = key::LETTER_A + 2, v = key::LETTER_A + 21, x = key::LETTER_A + 23;
  using M = Modifiers;
  const Case cases[] = {
      {"Left", 3, 3, key::LEFT, M::none, true, text, 2, 2},
      {"Left at the start", 0, 0, key::LEFT, M::none, true, text, 0, 0},
      {"Left from a selection", 5, 2, key::LEFT, M::none, true, text, 1, 1},
      {"Shift+Left", 3, 3, key::LEFT, M::shift, true, text, 3, 2},
      {"Shift+Left at the start", 2, 0, key::LEFT, M::shift, true, text, 2, 0},
      {"Ctrl+Left", 7, 7, key::LEFT, M::control, true, text, 4, 4},
      {"Ctrl+Shift+Left", 7, 7, key::LEFT, M::both, true, text, 7, 4},
      {"Right", 3, 3, key::RIGHT, M::none, true, text, 4, 4},
      {"Right at the end", 7, 7, key::RIGHT, M::none, true, text, 7, 7},
      {"Shift+Right", 3, 3, key::RIGHT, M::shift, true, text, 3, 4},
      {"Ctrl+Right", 0, 0, key::RIGHT, M::control, true, text, 4, 4},
      {"Ctrl+Shift+Right", 0, 0, key::RIGHT, M::both, true, text, 0, 4},
      {"Home", 5, 5, key::HOME, M::none, true, text, 0, 0},
      {"Shift+Home", 5, 5, key::HOME, M::shift, true, text, 5, 0},
      {"Ctrl+Home", 5, 5, key::HOME, M::control, true, text, 0, 0},
      {"Ctrl+Shift+Home", 5, 5, key::HOME, M::both, true, text, 5, 0},
      {"End", 2, 2, key::END, M::none, true, text, 7, 7},
      {"Shift+End", 2, 2, key::END, M::shift, true, text, 2, 7},
      {"Ctrl+End", 2, 2, key::END, M::control, true, text, 7, 7},
      {"Ctrl+Shift+End", 2, 2, key::END, M::both, true, text, 2, 7},
      {"Backspace", 3, 3, key::BACKSPACE, M::none, true, u"ab def", 2, 2},
      {"Backspace at the start", 0, 0, key::BACKSPACE, M::none, true, text, 0, 0},
      {"Backspace over a leftward selection", 5, 2, key::BACKSPACE, M::none, true, u"abef", 2, 2},
      {"Shift+Backspace", 3, 3, key::BACKSPACE, M::shift, true, u"ab def", 2, 2},
      {"Ctrl+Backspace", 3, 3, key::BACKSPACE, M::control, true, u"ab def", 2, 2},
      {"Delete", 3, 3, key::DELETE_KEY, M::none, true, u"abcdef", 3, 3},
      {"Delete at the end", 7, 7, key::DELETE_KEY, M::none, true, text, 7, 7},
      {"Delete over a selection", 1, 4, key::DELETE_KEY, M::none, true, u"adef", 1, 1},
      {"Ctrl+Delete", 3, 3, key::DELETE_KEY, M::control, true, u"abcdef", 3, 3},
      {"Shift+Delete cuts", 0, 3, key::DELETE_KEY, M::shift, true, u" def", 0, 0, u"abc"},
      {"Ctrl+Shift+Delete cuts", 4, 7, key::DELETE_KEY, M::both, true, u"abc ", 4, 4, u"def"},
      {"Insert", 3, 3, key::INSERT, M::none, false, text, 3, 3},
      {"Shift+Insert pastes", 0, 3, key::INSERT, M::shift, true, u"XY def", 2, 2},
      {"Ctrl+Insert copies", 4, 7, key::INSERT, M::control, true, text, 4, 7, u"def"},
      {"C", 0, 3, c, M::none, false, text, 0, 3},
      {"Shift+C", 0, 3, c, M::shift, false, text, 0, 3},
      {"Ctrl+C copies", 0, 3, c, M::control, true, text, 0, 3, u"abc"},
      {"V", 7, 7, v, M::none, false, text, 7, 7},
      {"Ctrl+V pastes", 7, 7, v, M::control, true, u"abc defXY", 9, 9},
      {"X", 3, 7, x, M::none, false, text, 3, 7},
      {"Ctrl+X cuts", 3, 7, x, M::control, true, u"abc", 3, 3, u" def"},
      {"menu key (dismissed)", 3, 3, key::APPS, M::none, true, text, 3, 3},
      {"Up", 3, 3, key::UP, M::none, false, text, 3, 3},
      {"Enter", 3, 3, key::ACTION, M::none, false, text, 3, 3},
      {"Tab", 3, 3, key::TAB, M::none, false, text, 3, 3},
  };
  hooks::set_menu_chooser(hooks::dismiss_menus());
  ControlEdit& edit = form_.name;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(put_clipboard_bytes(utf16_bytes(std::u16string(u"XY") + u'\0')));
    start(edit, text, row.anchor, row.caret);
    {
      const HeldModifiers held(row.modifiers);
      EXPECT_EQ(edit.on_key_down(row.key), row.handled);
    }
    EXPECT_EQ(edit.get_text(), row.text_after);
    EXPECT_EQ(edit.anchor(), row.anchor_after);
    EXPECT_EQ(edit.caret(), row.caret_after);
    EXPECT_EQ(clipboard_text(), row.clipboard_after);
    // One change event exactly when the text changed.
    EXPECT_EQ(changes().size(), row.text_after == text ? 0u : 1u);
  }
}

TEST_F(EditTest, keys_and_characters_from_the_device_reach_the_edit_through_the_forms_loop) {
  ControlEdit& edit = form_.name;
  start(edit, u"hello", 0, 5);
  // Held while the loop runs: Shift is read as each key is handled.
  input::key(VK_SHIFT, true);
  for (UINT pressed : {UINT{'O'}, UINT{'K'}, UINT{VK_HOME}, UINT{VK_DELETE}, UINT{VK_INSERT}, UINT{VK_INSERT}}) {
    input::key(pressed, true);
    input::key(pressed, false);
  }
  input::key(VK_F4, true);
  input::key(VK_F4, false);
  form_.window().run_message_loop();
  input::key(VK_SHIFT, false);
  pump();
  // Typed over the selection, selected back to the start, cut, and pasted twice.
  EXPECT_EQ(clipboard_text(), u"OK");
  EXPECT_EQ(edit.get_text(), u"OKOK");
}

TEST_F(EditTest, ctrl_and_a_letter_from_the_device_cut_and_paste_instead_of_typing) {
  ControlEdit& edit = form_.name;
  start(edit, u"hello", 0, 5);
  input::key(VK_CONTROL, true);
  for (UINT pressed : {UINT{'X'}, UINT{'V'}, UINT{'V'}}) {
    input::key(pressed, true);
    input::key(pressed, false);
  }
  input::key(VK_F4, true);
  input::key(VK_F4, false);
  form_.window().run_message_loop();
  input::key(VK_CONTROL, false);
  pump();
  EXPECT_EQ(clipboard_text(), u"hello");
  EXPECT_EQ(edit.get_text(), u"hellohello");
}

TEST_F(EditTest, word_moves_stop_at_the_start_of_words_and_never_leave_the_text) {
  struct Case {
    std::u16string text;
    int caret;
    int key;
    int caret_after;
  };
  const Case cases[] = {
      {u"abc def", 7, key::LEFT, 4},  {u"abc def", 4, key::LEFT, 0},   {u"abc def", 5, key::LEFT, 4},
      {u"abc def", 0, key::LEFT, 0},  {u"abc def", 0, key::RIGHT, 4},  {u"abc def", 2, key::RIGHT, 4},
      {u"abc def", 4, key::RIGHT, 7}, {u"abc def", 7, key::RIGHT, 7},  {u"  ab", 2, key::LEFT, 0},
      {u"  ab", 4, key::LEFT, 2},     {u"  ab", 0, key::RIGHT, 2},     {u"ab  ", 4, key::LEFT, 0},
      {u"ab  ", 0, key::RIGHT, 4},    {u"ab  ", 4, key::RIGHT, 4},     {u"   ", 3, key::LEFT, 0},
      {u"   ", 0, key::RIGHT, 3},     {u"", 0, key::LEFT, 0},          {u"", 0, key::RIGHT, 0},
      {u"a b", 3, key::LEFT, 2},      {u"a\u3000b", 0, key::RIGHT, 2},
  };
  ControlEdit& edit = form_.name;
  const HeldModifiers control(Modifiers::control);
  for (const Case& row : cases) {
    SCOPED_TRACE(EditForm::form_test_narrow(row.text) + " from " + std::to_string(row.caret) +
                 (row.key == key::LEFT ? " left" : " right"));
    start(edit, row.text, row.caret, row.caret);
    EXPECT_TRUE(edit.on_key_down(row.key));
    EXPECT_EQ(edit.caret(), row.caret_after);
    EXPECT_EQ(edit.anchor(), row.caret_after);
  }
}

TEST_F(EditTest, positions_and_selections_are_clamped_to_the_text) {
  ControlEdit& edit = form_.name;
  edit.set_selection(-3, 99);
  EXPECT_EQ(edit.anchor(), 0);
  EXPECT_EQ(edit.caret(), 7);
  // The caret at the old end follows the text; the anchor stays where it can.
  edit.set_selection(2, 7);
  edit.set_text(u"abc defgh");
  EXPECT_EQ(edit.anchor(), 2);
  EXPECT_EQ(edit.caret(), 9);
  edit.set_selection(8, 5);
  edit.set_text(u"ab");
  EXPECT_EQ(edit.anchor(), 2);
  EXPECT_EQ(edit.caret(), 2);
  EXPECT_EQ(changes(), (std::vector<std::string>{"changed edtName abc defgh", "changed edtName ab"}));
  form_.journal.clear();
  edit.set_text(u"ab");
  EXPECT_TRUE(form_.journal.empty());
}

TEST_F(EditTest, typing_replaces_the_selection_and_the_form_hears_of_it_before_the_repaint) {
  ControlEdit& edit = form_.name;
  start(edit, u"abc def", 0, 3);
  grab(form_);  // nothing dirty any more
  form_.dirty_when_changed.clear();
  EXPECT_TRUE(form_.on_char(u"xy"));
  EXPECT_EQ(edit.get_text(), u"xy def");
  EXPECT_EQ(edit.caret(), 2);
  EXPECT_EQ(form_.journal, (std::vector<std::string>{"changed edtName xy def"}));
  // Heard while nothing was dirty yet; the repaint followed.
  EXPECT_EQ(form_.dirty_when_changed, (std::vector<bool>{false}));
  EXPECT_EQ(form_.window().dirty_size(), form_.name.size());

  // A cancelled composition comes as an empty text: the field is kept.
  EXPECT_TRUE(edit.on_char(u""));
  EXPECT_EQ(edit.get_text(), u"xy def");
}

TEST_F(EditTest, typed_text_is_written_to_the_log) {
  fixture_.device().set_log(true);
  form_.name.on_char(u"q");
  EXPECT_NE(fixture_.device().log_text().find("on_textq"), std::string::npos) << fixture_.device().log_text();
}

TEST_F(EditTest, the_pen_puts_the_caret_at_the_nearest_boundary_and_clicks_on_release) {
  // Characters are 8 pixels apart: boundary i lies at column 8 i; the middle between two
  // boundaries belongs to the right one.
  struct Case {
    int column;
    int boundary;
  };
  const Case cases[] = {{-1, 0}, {0, 0}, {3, 0}, {4, 1}, {11, 1}, {12, 2}, {51, 6}, {52, 7}, {90, 7}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.column);
    start(form_.name, u"abc def", 2, 5);
    const Point point = text_point(row.column);
    pen(WM_LBUTTONDOWN, point);
    EXPECT_TRUE(form_.journal.empty());  // the click comes with the release
    pen(WM_LBUTTONUP, point);
    EXPECT_EQ(form_.name.anchor(), row.boundary);
    EXPECT_EQ(form_.name.caret(), row.boundary);
    EXPECT_EQ(form_.journal,
              (std::vector<std::string>{"click edtName " + std::to_string(point.x) + "," + std::to_string(point.y)}));
  }
}

TEST_F(EditTest, dragging_selects_and_while_the_pen_is_down_typing_and_keys_are_ignored) {
  ControlEdit& edit = form_.name;
  start(edit, u"abc def", 0, 0);
  pen(WM_LBUTTONDOWN, text_point(9));  // boundary 1
  pen(WM_MOUSEMOVE, text_point(30));   // boundary 4
  EXPECT_EQ(edit.anchor(), 1);
  EXPECT_EQ(edit.caret(), 4);
  EXPECT_TRUE(edit.on_char(u"z"));  // swallowed
  EXPECT_FALSE(edit.on_key_down(key::BACKSPACE));
  EXPECT_EQ(edit.get_text(), u"abc def");
  EXPECT_FALSE(edit.caret_shown());
  pen(WM_LBUTTONUP, text_point(45));  // boundary 6
  EXPECT_EQ(edit.anchor(), 1);
  EXPECT_EQ(edit.caret(), 6);
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(form_.journal.size(), 1u);
}

TEST_F(EditTest, a_double_tap_selects_the_word_under_the_pen_with_the_blanks_after_it) {
  struct Case {
    std::u16string text;
    int column;
    int anchor, caret;
  };
  const Case cases[] = {
      {u"abc def", 9, 0, 4},    // in "abc": the word and its blank
      {u"abc def", 36, 4, 7},   // in "def"
      {u"abc def", 90, 4, 7},   // past the end: the last word
      {u"abc  def", 28, 0, 5},  // between the blanks: back to the word before
      {u"  abc", 2, 0, 2},      // in the leading blanks
      {u"abc ", 40, 0, 4},      // past a trailing blank
      {u"", 10, 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(EditForm::form_test_narrow(row.text) + " at " + std::to_string(row.column));
    start(form_.name, row.text, 0, 0);
    const Point point = text_point(row.column);
    pen(WM_LBUTTONDOWN, point);
    pen(WM_LBUTTONUP, point);
    pen(WM_LBUTTONDBLCLK, point);
    pen(WM_LBUTTONUP, point);
    EXPECT_EQ(form_.name.anchor(), row.anchor);
    EXPECT_EQ(form_.name.caret(), row.caret);
  }
}

TEST_F(EditTest, a_long_text_scrolls_so_that_end_shows_its_tail_and_home_its_head) {
  ControlEdit& edit = form_.name;
  edit.set_focus();
  // 20 characters, 160 pixels, in a text rectangle 96 wide: the caret needs 1 of them.
  start(edit, u"abcdefghijklmnopqrst", 0, 0);
  const Point at{form_.name.position().x + 2, form_.name.position().y + 2};
  const int middle = at.y + 6;  // a row of the characters' boxes
  auto target = grab(form_);
  EXPECT_EQ(edit.scroll_offset(), 0);
  EXPECT_EQ(target->at(at.x, middle), kBlack);  // 'a' starts at the left edge

  edit.on_key_down(key::END);
  target = grab(form_);
  EXPECT_EQ(edit.scroll_offset(), 95 - 160);
  // The caret stands in the rectangle's last column, right after the last character's box.
  EXPECT_EQ(target->at(at.x + 95, at.y + 15), kBlue);
  EXPECT_EQ(target->at(at.x + 94, middle), kYellow);  // the advance's empty column
  EXPECT_EQ(target->at(at.x + 93, middle), kBlack);   // 't'

  edit.on_key_down(key::HOME);
  target = grab(form_);
  EXPECT_EQ(edit.scroll_offset(), 0);
  EXPECT_EQ(target->at(at.x, at.y + 15), kBlue);  // the caret before 'a'
  EXPECT_EQ(target->at(at.x + 1, middle), kBlack);

  // A text that fits starts at the left edge again, wherever it was scrolled.
  edit.on_key_down(key::END);
  grab(form_);
  edit.set_text(u"ab");
  grab(form_);
  EXPECT_EQ(edit.scroll_offset(), 0);
}

TEST_F(EditTest, the_caret_blinks_a_quarter_second_on_and_off_and_repaints_only_on_the_turn) {
  ControlEdit& edit = form_.name;
  start(edit, u"abc", 3, 3);
  edit.set_focus();
  const Point caret{form_.name.position().x + 2 + 24, form_.name.position().y + 2 + 15};
  grab(form_);
  std::string shown;
  std::string repainted;
  for (int tick = 1; tick <= 12; ++tick) {
    fixture_.clock().advance(50);
    MSG message;
    while (PeekMessageW(&message, form_.hwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&message);
    repainted += form_.window().dirty_size().x > 0 ? 'r' : '.';
    shown += grab(form_)->at(caret.x, caret.y) == kBlue ? '|' : ' ';
  }
  // Ticks 1-4 still show it (counter 1-4), 5-9 hide it, 10 shows it again.
  EXPECT_EQ(shown, "||||     |||");
  EXPECT_EQ(repainted, "....r....r..");

  // A caret key shows it at once.
  for (int tick = 0; tick < 3; ++tick) {
    fixture_.clock().advance(50);
    pump();
  }
  EXPECT_FALSE(edit.caret_shown());
  edit.on_key_down(key::LEFT);
  EXPECT_TRUE(edit.caret_shown());
  EXPECT_EQ(edit.blink_counter(), 0);

  // Without the focus the counter rests at 0.
  form_.plain.set_focus();
  fixture_.clock().advance(200);
  pump();
  EXPECT_EQ(edit.blink_counter(), 0);
  EXPECT_FALSE(edit.caret_shown());
}

TEST_F(EditTest, paste_takes_one_line_of_text_up_to_the_terminator) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no Unicode text on the clipboard
    std::u16string text_after;
  };
  const Case cases[] = {
      {"a tab and a line break are dropped", utf16_bytes(std::u16string(u"a\tb\r\nc") + u'\0'), u"abc def"},
      {"other control characters are dropped", utf16_bytes(std::u16string(u"\u0001x\u001F") + u'\0'), u"x def"},
      {"the terminator ends the text", utf16_bytes(std::u16string(u"ab\0cd\0", 6)), u"ab def"},
      {"no terminator at all", utf16_bytes(u"xyz"), u"xyz def"},
      {"letters of any script", utf16_bytes(std::u16string(u"\u00e9\u4e2d") + u'\0'), u"\u00e9\u4e2d def"},
      {"an odd size", std::string("a\0b", 3), u"abc def"},
      {"one byte", std::string("a", 1), u"abc def"},
      {"no bytes", std::string(), u"abc def"},
      {"no text at all", std::nullopt, u"abc def"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    if (row.bytes) {
      ASSERT_TRUE(put_clipboard_bytes(*row.bytes));
    } else {
      ASSERT_TRUE(OpenClipboard(nullptr));
      EmptyClipboard();
      CloseClipboard();
    }
    start(form_.name, u"abc def", 0, 3);
    form_.name.paste();
    // The selection ("abc") is replaced; the clipboard keeps what it had.
    EXPECT_EQ(form_.name.get_text(), row.text_after);
    EXPECT_EQ(changes().size(), row.text_after == u"abc def" ? 0u : 1u);
    EXPECT_EQ(clipboard_bytes(), row.bytes);
  }
}

TEST_F(EditTest, copy_and_cut_put_terminated_unicode_text_on_the_clipboard) {
  ControlEdit& edit = form_.name;
  start(edit, u"abc def", 7, 4);
  EXPECT_TRUE(edit.copy());
  EXPECT_EQ(clipboard_bytes(), utf16_bytes(std::u16string(u"def") + u'\0'));
  start(edit, u"abc def", 2, 2);
  EXPECT_TRUE(edit.copy());  // nothing selected: an empty text
  EXPECT_EQ(clipboard_bytes(), std::string(2, '\0'));
  start(edit, u"abc def", 0, 4);
  edit.cut();
  EXPECT_EQ(clipboard_text(), u"abc ");
  EXPECT_EQ(edit.get_text(), u"def");
  // What was cut comes back.
  edit.set_selection(3, 3);
  edit.paste();
  EXPECT_EQ(edit.get_text(), u"defabc ");
}

TEST_F(EditTest, a_clipboard_held_open_by_another_program_is_left_alone) {
  ASSERT_TRUE(put_clipboard_bytes(utf16_bytes(std::u16string(u"old") + u'\0')));
  platform::testing::ChildProcess holder({std::string(BELLWICK_TEST_PROGRAMS) + "/clipboard_holder"});
  ASSERT_EQ(holder.read_line(), "open");
  ControlEdit& edit = form_.name;
  start(edit, u"abc def", 0, 3);
  edit.paste();
  EXPECT_EQ(edit.get_text(), u"abc def");
  EXPECT_FALSE(edit.copy());
  // Cutting what cannot be copied would lose it: the text stays.
  edit.cut();
  EXPECT_EQ(edit.get_text(), u"abc def");
  EXPECT_TRUE(changes().empty());

  holder.close_input();
  EXPECT_EQ(holder.exit_code(), 0);
  EXPECT_EQ(clipboard_text(), u"old");
  edit.paste();
  EXPECT_EQ(edit.get_text(), u"old def");
}

TEST_F(EditTest, the_clipboard_menu_offers_what_the_selection_allows) {
  struct Case {
    std::u16string text;
    int anchor, caret;
    std::string menu;
  };
  const Case cases[] = {
      {u"", 0, 0, "Cut out~ Copy~ Paste Delete~ - Everything~"},
      {u"abc def", 2, 2, "Cut out~ Copy~ Paste Delete~ - Everything"},
      {u"abc def", 1, 4, "Cut out Copy Paste Delete - Everything"},
      {u"abc def", 7, 0, "Cut out Copy Paste Delete - Everything~"},
  };
  hooks::set_menu_chooser(hooks::dismiss_menus());
  for (const Case& row : cases) {
    SCOPED_TRACE(row.menu);
    start(form_.name, row.text, row.anchor, row.caret);
    EXPECT_TRUE(form_.name.on_key_down(key::APPS));
    form_.name.on_key_up(key::APPS);
    ASSERT_FALSE(hooks::shown_menus().empty());
    EXPECT_EQ(describe(hooks::shown_menus().back().entries), row.menu);
    // Dismissing changes nothing.
    EXPECT_EQ(form_.name.get_text(), row.text);
    EXPECT_EQ(form_.name.anchor(), row.anchor);
    EXPECT_EQ(form_.name.caret(), row.caret);
  }
}

TEST_F(EditTest, each_entry_of_the_clipboard_menu_does_its_work) {
  struct Case {
    std::u16string entry;
    int anchor, caret;
    std::u16string text_after;
    int anchor_after, caret_after;
    std::u16string clipboard_after;
  };
  const Case cases[] = {
      {u"Cut out", 0, 3, u" def", 0, 0, u"abc"},      {u"Copy", 4, 7, u"abc def", 4, 7, u"def"},
      {u"Paste", 0, 3, u"XY def", 2, 2, u"XY"},       {u"Delete", 0, 4, u"def", 0, 0, u"XY"},
      {u"Everything", 2, 2, u"abc def", 0, 7, u"XY"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(EditForm::form_test_narrow(row.entry));
    ASSERT_TRUE(put_clipboard_bytes(utf16_bytes(std::u16string(u"XY") + u'\0')));
    start(form_.name, u"abc def", row.anchor, row.caret);
    hooks::set_menu_chooser(hooks::choose_by_captions({row.entry}));
    form_.name.open_clipboard_menu({20, 20});
    EXPECT_EQ(form_.name.get_text(), row.text_after);
    EXPECT_EQ(form_.name.anchor(), row.anchor_after);
    EXPECT_EQ(form_.name.caret(), row.caret_after);
    EXPECT_EQ(clipboard_text(), row.clipboard_after);
  }
}

TEST_F(EditTest, the_menu_key_opens_the_menu_at_the_caret_once_per_press) {
  hooks::set_menu_chooser(hooks::dismiss_menus());
  ControlEdit& edit = form_.name;
  start(edit, u"abc def", 3, 3);
  take_key(VK_APPS, true);
  EXPECT_TRUE(edit.on_key_down(key::APPS));
  // Characters 8 wide from x 12; halfway down the 16-pixel text rectangle at y 12.
  ASSERT_EQ(hooks::shown_menus().size(), 1u);
  const hooks::ShownMenu shown = hooks::shown_menus()[0];
  POINT expected{12 + 24, 12 + 8};
  ClientToScreen(form_.hwnd(), &expected);
  EXPECT_EQ(shown.point.x, expected.x);
  EXPECT_EQ(shown.point.y, expected.y);
  EXPECT_EQ(shown.flags, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD);
  EXPECT_EQ(shown.owner, form_.hwnd());

  // The held key repeats: no further menu until it was let go.
  take_key(VK_APPS, true, true);
  EXPECT_TRUE(edit.on_key_down(key::APPS));
  EXPECT_TRUE(edit.on_key_down(key::APPS));
  EXPECT_EQ(hooks::shown_menus().size(), 1u);
  take_key(VK_APPS, false);
  edit.on_key_up(key::APPS);
  take_key(VK_APPS, true);
  edit.on_key_down(key::APPS);
  EXPECT_EQ(hooks::shown_menus().size(), 2u);
  take_key(VK_APPS, false);
  edit.on_key_up(key::APPS);

  // Let go while the menu was open, the key's release never reaches the edit: the next
  // press opens the menu all the same.
  hooks::set_menu_chooser([](const hooks::ShownMenu&) {
    input::key(VK_APPS, false);
    MSG taken;
    while (PeekMessageW(&taken, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE)) {
    }
    return UINT{0};
  });
  input::key(VK_APPS, true);
  edit.on_key_down(key::APPS);
  input::key(VK_APPS, true);
  edit.on_key_down(key::APPS);
  EXPECT_EQ(hooks::shown_menus().size(), 4u);
  pump();
}

TEST_F(EditTest, tap_and_hold_opens_the_clipboard_menu_at_the_pen) {
  hooks::answer_gestures(GN_CONTEXTMENU);
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Everything"}));
  const Point point = text_point(20);
  input::pen(input::Pen::down, screen(point));
  input::pen(input::Pen::up, screen(point));
  pump();
  ASSERT_EQ(hooks::shown_menus().size(), 1u);
  const POINT at = screen(point);
  EXPECT_EQ(hooks::shown_menus()[0].point.x, at.x);
  EXPECT_EQ(hooks::shown_menus()[0].point.y, at.y);
  EXPECT_EQ(form_.name.anchor(), 0);
  EXPECT_EQ(form_.name.caret(), 7);
  // The hold is no press: nothing was clicked.
  EXPECT_TRUE(form_.journal.empty());
}

TEST_F(EditTest, the_focus_raises_the_input_panel_and_losing_it_lowers_the_panel) {
  form_.plain.set_focus();
  const auto before = hooks::sip_preferences().size();
  form_.name.set_focus();
  form_.plain.set_focus();
  const auto preferences = hooks::sip_preferences();
  ASSERT_EQ(preferences.size(), before + 4);
  std::vector<int> states;
  for (std::size_t i = before; i < preferences.size(); ++i) {
    EXPECT_EQ(preferences[i].window, form_.hwnd());
    states.push_back(preferences[i].state);
  }
  // plain loses, name gains; name loses, plain gains.
  EXPECT_EQ(states, (std::vector<int>{SIP_DOWN, SIP_UP, SIP_DOWN, SIP_UP}));
}

TEST_F(EditTest, only_the_opaque_part_of_the_picture_in_force_takes_the_pen) {
  const Point at = form_.name.position();
  EXPECT_TRUE(form_.name.hit_test({at.x + 5, at.y + 5}));
  EXPECT_FALSE(form_.name.hit_test(at));  // a transparent corner
  EXPECT_FALSE(form_.name.hit_test({at.x + 100, at.y + 5}));
  // Without a picture the whole rectangle takes it.
  const Point plain = form_.plain.position();
  EXPECT_TRUE(form_.plain.hit_test(plain));
  EXPECT_TRUE(form_.plain.hit_test({plain.x + 99, plain.y + 19}));
}

TEST_F(EditTest, text_and_selection_survive_a_reload_and_the_text_is_read_only_once) {
  ControlEdit& edit = form_.name;
  start(edit, u"typed", 1, 4);
  form_.load();
  EXPECT_EQ(edit.get_text(), u"typed");
  EXPECT_EQ(edit.anchor(), 1);
  EXPECT_EQ(edit.caret(), 4);
  EXPECT_TRUE(edit.self_drawn());
}

TEST(EditSkin, a_password_character_is_reported_once_per_load_of_the_edit) {
  EditFixture fixture;
  skinner::Form form(nullptr, fixture.holder(), u"FormSecret");
  ControlEdit secret(form, u"edtSecret", skinner::Mode::named);
  pump();
  std::vector<hooks::ShownMessageBox> boxes = hooks::shown_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"PasswordChar");
  EXPECT_EQ(boxes[0].text, u"Unsupported");
  EXPECT_EQ(boxes[0].owner, form.hwnd());
  secret.load();
  form.load();
  pump();
  EXPECT_EQ(hooks::shown_message_boxes().size(), 3u);

  // A skin that leaves it out reports nothing.
  EditForm plain(fixture.holder());
  pump();
  EXPECT_EQ(hooks::shown_message_boxes().size(), 3u);
}

}  // namespace
