/*
 * Tests the edit control as a child of the recording form that ControlFixture provides. Each test
 * makes an edit, drives it with messages or with key, character, composition or pen input, pumps
 * the queue, and then checks its text, its EM_GETSEL selection, the WM_COMMAND notifications the
 * form logged, or pixels read back from the headless screen. The geometry constants say where the
 * fixed-advance test font puts ink, the caret and the selection band, and pen positions and pixel
 * checks are computed from them. The subclassing tests swap a window procedure and put it back.
 * The last test types into a child program through remote input and reads its reports line by
 * line.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/tests/EditTestSupport.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/WindowTable.h"

namespace {

using namespace edit_test;
using platform::window::input::Pen;

// The edit lies at (10, 10) of the form, 100 x 20 with a frame: its text starts at x = 2
// (frame and margin), the line of the test font at y = 4, so character i shows ink in the
// columns 2 + 6i .. 2 + 6i + 4 and the rows 4 .. 12, and the caret before character i is the
// column 2 + 6i over the rows 4 .. 15. Row 14 shows no ink: there only the caret and the
// selection band show.
constexpr RECT edit_rect{10, 10, 110, 30};
constexpr int text_left = 2;
constexpr int line_top = 4;
constexpr int ink_row = 8;
constexpr int below_ink_row = 14;
// Last text column before the right frame and margin, so the text area spans columns 2 to 97: 96
// pixels, which hold 16 characters of 6 pixels each.
constexpr int text_right = 98;

// Client column of the caret before a boundary. For example, boundary 3 gives 2 + 6 * 3 = 20,
// which is also the first ink column of the fourth character.
int column_of(int boundary) { return text_left + advance * boundary; }

// A selection as the lower and higher offsets EM_GETSEL reports. The defaulted equality and the
// stream operator let EXPECT_EQ compare two selections and print them as [start, end).
struct Selection {
  DWORD start;
  DWORD end;
  bool operator==(const Selection&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Selection& s) {
  return out << "[" << s.start << ", " << s.end << ")";
}

Selection selection_of(HWND edit) {
  // Both offsets start at 99, which lies outside every test text, so an EM_GETSEL that writes
  // nothing shows up as [99, 99) rather than as a plausible selection.
  DWORD start = 99, end = 99;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// EM_SETSEL takes the anchor in wParam and the caret in lParam. The order matters because a later
// Shift+arrow moves the caret end and keeps the anchor.
void select(HWND edit, int anchor, int caret) {
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
}

// The EN_CHANGE record the form is expected to log: id 7 as ControlFixture::control assigns it,
// the edit as sender, and the text the form read while handling the notification.
Notification changed(HWND edit, std::u16string text) { return {EN_CHANGE, 7, edit, std::move(text)}; }

class EditTest : public ControlFixture {
 protected:
  // Clears the log after creation so that each test starts from an empty record, whatever creating
  // and showing the control sent.
  HWND edit(const char16_t* text = u"", DWORD style = WS_BORDER | ES_AUTOHSCROLL) {
    HWND made = control(u"edit", style, edit_rect, text);
    notifications().clear();
    return made;
  }
  // The edit with the focus, the notifications of that cleared.
  HWND focused_edit(const char16_t* text = u"", DWORD style = WS_BORDER | ES_AUTOHSCROLL) {
    HWND made = edit(text, style);
    SetFocus(made);
    // The pump lets the focus change deliver EN_SETFOCUS to the form, so the clear that follows
    // removes it too.
    pump();
    notifications().clear();
    return made;
  }
  // A pen event at a point of the edit's client area.
  void pen(HWND edit, Pen action, int x, int y = ink_row) {
    POINT at{x, y};
    // The pen helper takes screen coordinates, so the client point is converted first. y defaults
    // to ink_row so that taps land on the text line.
    ClientToScreen(edit, &at);
    platform::window::input::pen(action, at);
    pump();
  }
};

// All three spellings create the same class, reported as Edit with 4 characters. Unregistering
// that built-in class fails with ERROR_ACCESS_DENIED.
TEST_F(EditTest, the_class_is_there_without_registering_under_any_case_and_stays) {
  for (const char16_t* name : {u"edit", u"EDIT", u"Edit"}) {
    HWND made = control(name, 0, edit_rect);
    ASSERT_NE(made, nullptr);
    WCHAR class_name[16] = {};
    EXPECT_EQ(GetClassNameW(made, class_name, 16), 4);
    EXPECT_EQ(std::u16string(class_name), u"Edit");
    DestroyWindow(made);
  }
  // Zeroing the last error first means the value checked afterwards comes from UnregisterClassW.
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(u"edit", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(EditTest, set_text_tells_the_parent_once_it_changed_and_only_when_it_changed) {
  HWND box = edit(u"start");
  EXPECT_EQ(text_of(box), u"start");
  select(box, 1, 3);

  EXPECT_TRUE(SetWindowTextW(box, u"abc"));
  EXPECT_EQ(GetWindowTextLengthW(box), 3);
  EXPECT_EQ(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0), 3);
  // New text drops the earlier selection 1..3 and puts the caret at 0.
  EXPECT_EQ(selection_of(box), (Selection{0, 0}));
  // Only real changes are logged. Repeating abc adds nothing, empty text adds one EN_CHANGE, and a
  // null pointer after empty adds nothing, so exactly two records are expected.
  EXPECT_TRUE(SetWindowTextW(box, u"abc"));
  EXPECT_TRUE(SetWindowTextW(box, u""));
  EXPECT_TRUE(SetWindowTextW(box, nullptr));
  // The parent reads the new text while it is told.
  EXPECT_EQ(notifications(), (std::vector<Notification>{changed(box, u"abc"), changed(box, u"")}));
}

TEST_F(EditTest, em_setsel_takes_anchor_then_caret_within_the_text) {
  struct Case {
    int start, end;
    Selection selected;
    Selection after_shift_left;  // where the caret was shows once it moves
  };
  // Each starts from the anchor at 2 and the caret at 4; a start of -1 keeps the caret and drops
  // the anchor.
  const Case cases[] = {{1, 3, {1, 3}, {1, 2}},  {3, 1, {1, 3}, {0, 3}},   {0, -1, {0, 5}, {0, 4}},
                        {2, 99, {2, 5}, {2, 4}}, {99, 99, {5, 5}, {4, 5}}, {-1, 0, {4, 4}, {3, 4}},
                        {5, 0, {0, 5}, {0, 5}}};
  HWND box = focused_edit(u"hello");
  // Worked cases: {3, 1} reads [1, 3), and Shift+Left moves the caret from 1 to 0, giving [0, 3).
  // With {-1, 0} the anchor is dropped and the caret stays at 4, giving [4, 4), and then
  // Shift+Left gives [3, 4).
  for (const Case& c : cases) {
    select(box, 2, 4);
    select(box, c.start, c.end);
    EXPECT_EQ(selection_of(box), c.selected) << c.start << ", " << c.end;
    press(VK_LEFT, true);
    EXPECT_EQ(selection_of(box), c.after_shift_left) << c.start << ", " << c.end;
  }
  select(box, 1, 4);
  // With null pointers EM_GETSEL packs start into the low word and end into the high word: 1 | (4
  // << 16) = 262145.
  EXPECT_EQ(SendMessageW(box, EM_GETSEL, 0, 0), 1 | (4 << 16));
  // Selecting by message and by Shift+arrows sends no EN_CHANGE.
  EXPECT_TRUE(notifications().empty());
}

TEST_F(EditTest, keys_move_the_caret_by_characters_and_shift_extends_the_selection) {
  const std::u16string pair = u"a\U0001F600b";  // a, a surrogate pair, b
  struct Case {
    std::u16string text;
    int anchor, caret;
    UINT key;
    bool shift;
    Selection expected;
  };
  // Without Shift, Left collapses a selection to its lower end and Right to its higher end. In the
  // pair text, offsets 1 and 3 lie on either side of the two-unit character, so Right from 1 lands
  // on 3 and skips the offset between the units.
  const Case cases[] = {
      {u"abcdef", 3, 3, VK_LEFT, false, {2, 2}},  {u"abcdef", 0, 0, VK_LEFT, false, {0, 0}},
      {u"abcdef", 3, 3, VK_RIGHT, false, {4, 4}}, {u"abcdef", 6, 6, VK_RIGHT, false, {6, 6}},
      {u"abcdef", 3, 3, VK_HOME, false, {0, 0}},  {u"abcdef", 3, 3, VK_END, false, {6, 6}},
      {u"abcdef", 3, 3, VK_LEFT, true, {2, 3}},   {u"abcdef", 0, 0, VK_LEFT, true, {0, 0}},
      {u"abcdef", 3, 3, VK_HOME, true, {0, 3}},   {u"abcdef", 3, 3, VK_END, true, {3, 6}},
      {u"abcdef", 1, 4, VK_LEFT, false, {1, 1}},  {u"abcdef", 1, 4, VK_RIGHT, false, {4, 4}},
      {u"abcdef", 4, 1, VK_RIGHT, true, {2, 4}},  {u"abcdef", 4, 1, VK_HOME, true, {0, 4}},
      {pair, 1, 1, VK_RIGHT, false, {3, 3}},      {pair, 3, 3, VK_LEFT, false, {1, 1}},
      {pair, 1, 1, VK_RIGHT, true, {1, 3}},
  };
  HWND box = focused_edit();
  for (const Case& c : cases) {
    SetWindowTextW(box, c.text.c_str());
    select(box, c.anchor, c.caret);
    // Clearing here keeps the EN_CHANGE from SetWindowTextW out of the log, so only what the key
    // caused is checked, and it must be nothing.
    notifications().clear();
    press(c.key, c.shift);
    EXPECT_EQ(selection_of(box), c.expected) << platform::utf16_to_utf8(c.text) << " " << c.anchor << "-" << c.caret
                                             << " key " << c.key << (c.shift ? " with Shift" : "");
    EXPECT_EQ(text_of(box), c.text);
    EXPECT_TRUE(notifications().empty());
  }
}

TEST_F(EditTest, backspace_and_delete_take_the_selection_or_one_character_and_tell_once) {
  const std::u16string pair = u"a\U0001F600b";
  struct Case {
    std::u16string text;
    int anchor, caret;
    UINT key;
    std::u16string after;
    int caret_after;
  };
  // With {4, 1, VK_BACK} the selected bcd goes, leaving aef with the caret at 1. At either end of
  // the text the key changes nothing. In the pair cases the two units go together, leaving ab.
  const Case cases[] = {
      {u"abcdef", 3, 3, VK_BACK, u"abdef", 2},  {u"abcdef", 3, 3, VK_DELETE, u"abcef", 3},
      {u"abcdef", 4, 1, VK_BACK, u"aef", 1},    {u"abcdef", 1, 4, VK_DELETE, u"aef", 1},
      {u"abcdef", 0, 0, VK_BACK, u"abcdef", 0}, {u"abcdef", 6, 6, VK_DELETE, u"abcdef", 6},
      {pair, 3, 3, VK_BACK, u"ab", 1},          {pair, 1, 1, VK_DELETE, u"ab", 1},
  };
  HWND box = focused_edit();
  for (const Case& c : cases) {
    SetWindowTextW(box, c.text.c_str());
    select(box, c.anchor, c.caret);
    notifications().clear();
    press(c.key);
    const std::string label = platform::utf16_to_utf8(c.text) + " " + std::to_string(c.anchor) + "-" +
                              std::to_string(c.caret) + " key " + std::to_string(c.key);
    EXPECT_EQ(text_of(box), c.after) << label;
    const auto caret = static_cast<DWORD>(c.caret_after);
    EXPECT_EQ(selection_of(box), (Selection{caret, caret})) << label;
    // An EN_CHANGE is expected only when the text really changed, carrying the new text.
    const std::vector<Notification> told =
        c.after == c.text ? std::vector<Notification>{} : std::vector<Notification>{changed(box, c.after)};
    EXPECT_EQ(notifications(), told) << label;
  }
}

TEST_F(EditTest, typed_characters_replace_the_selection_one_change_each) {
  HWND box = focused_edit(u"abcdef");
  select(box, 1, 3);
  // Each unit is its own WM_CHAR. The first replaces bc with X, logged as aXdef, and the second
  // inserts after it, so the log holds two changes and the caret ends at 3.
  type(u"X\u00e9");
  EXPECT_EQ(text_of(box), u"aX\u00e9def");
  EXPECT_EQ(selection_of(box), (Selection{3, 3}));
  EXPECT_EQ(notifications(), (std::vector<Notification>{changed(box, u"aXdef"), changed(box, u"aX\u00e9def")}));

  // Control characters type nothing; a key that types goes through TranslateMessage.
  notifications().clear();
  // Tab, CR, Escape and DEL as characters insert nothing and notify nothing.
  type(u"\t\r\x1B\x7F");
  EXPECT_TRUE(notifications().empty());
  // The press helper pumps through TranslateMessage, which turns the key into WM_CHAR q, or Q with
  // Shift held. Both go in at caret 3 with one change each.
  press('Q');
  press('Q', true);
  EXPECT_EQ(text_of(box), u"aX\u00e9qQdef");
  EXPECT_EQ(codes(), (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
}

TEST_F(EditTest, a_composed_text_goes_in_whole_without_its_control_characters) {
  HWND box = focused_edit(u"<>");
  select(box, 1, 1);
  // compose returns the window that received the composition, which must be the focused edit. Tab,
  // CR and LF are dropped, and the five remaining units go in at 1 as one change, leaving the
  // caret at 6.
  ASSERT_EQ(platform::window::input::compose(u"h\u00e9\tl\r\nlo"), box);
  pump();
  EXPECT_EQ(text_of(box), u"<h\u00e9llo>");
  EXPECT_EQ(selection_of(box), (Selection{6, 6}));
  EXPECT_EQ(notifications(), std::vector<Notification>{changed(box, u"<h\u00e9llo>")});

  notifications().clear();
  // A composition of only control characters, and an empty one, change nothing and notify nothing.
  platform::window::input::compose(u"\r\n");
  pump();
  platform::window::input::compose(u"");
  pump();
  EXPECT_EQ(text_of(box), u"<h\u00e9llo>");
  EXPECT_TRUE(notifications().empty());
}

TEST_F(EditTest, a_read_only_edit_moves_its_caret_but_takes_no_edits_until_released) {
  for (bool by_message : {false, true}) {
    // The first pass makes the edit read-only with ES_READONLY at creation, the second with
    // EM_SETREADONLY afterwards.
    HWND box = by_message ? focused_edit(u"fixed") : focused_edit(u"fixed", WS_BORDER | ES_READONLY);
    if (by_message) {
      EXPECT_TRUE(SendMessageW(box, EM_SETREADONLY, TRUE, 0));
    }
    select(box, 2, 2);
    type(u"x");
    press(VK_BACK);
    press(VK_DELETE);
    platform::window::input::compose(u"y");
    pump();
    EXPECT_EQ(text_of(box), u"fixed");
    EXPECT_TRUE(notifications().empty());
    // Navigation still works: Shift+End from 2 selects [2, 5).
    press(VK_END, true);
    EXPECT_EQ(selection_of(box), (Selection{2, 5}));

    EXPECT_TRUE(SetWindowTextW(box, u"set"));  // code may still change it
    EXPECT_EQ(codes(), std::vector<WORD>{EN_CHANGE});
    EXPECT_TRUE(SendMessageW(box, EM_SETREADONLY, FALSE, 0));
    // SetWindowTextW put the caret at 0, so once the edit is writable again the typed ! goes in
    // first.
    type(u"!");
    EXPECT_EQ(text_of(box), u"!set");
    DestroyWindow(box);
  }
}

TEST_F(EditTest, the_input_mode_is_kept_for_the_keypad) {
  HWND box = edit();
  EXPECT_EQ(SendMessageW(box, EM_GETINPUTMODE, 0, 0), EIM_TEXT);
  EXPECT_TRUE(SendMessageW(box, EM_SETINPUTMODE, 0, EIM_NUMBERS));
  EXPECT_EQ(SendMessageW(box, EM_GETINPUTMODE, 0, 0), EIM_NUMBERS);
  // 7 is neither mode, so it is refused and EIM_NUMBERS stays set.
  EXPECT_FALSE(SendMessageW(box, EM_SETINPUTMODE, 0, 7));
  EXPECT_EQ(SendMessageW(box, EM_GETINPUTMODE, 0, 0), EIM_NUMBERS);
}

TEST_F(EditTest, focus_comes_and_goes_with_a_notice_to_the_parent_and_the_caret) {
  HWND box = edit(u"ab");
  select(box, 1, 1);
  SetFocus(box);
  pump();
  EXPECT_EQ(notifications(), (std::vector<Notification>{{EN_SETFOCUS, 7, box, u"ab"}}));
  // Row 14 carries no ink, so black at column 8 can only be the caret at boundary 1. After focus
  // leaves, the same pixel is white again.
  EXPECT_EQ(pixel(box, column_of(1), below_ink_row), on_screen(RGB(0, 0, 0)));
  SetFocus(form_);
  pump();
  EXPECT_EQ(codes(), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
  EXPECT_EQ(pixel(box, column_of(1), below_ink_row), on_screen(RGB(255, 255, 255)));
}

TEST_F(EditTest, the_pen_puts_the_caret_at_the_nearest_boundary_and_a_drag_selects) {
  HWND box = edit(u"abcdef");
  struct Case {
    int x;
    DWORD boundary;
  };
  // A tap picks the nearer boundary. c spans columns 14 to 18: 16 lies in its left half and gives
  // 2, 17 in its right half and gives 3. x 0 over the frame gives 0, and anything past the text
  // gives 6.
  const Case cases[] = {{0, 0},
                        {column_of(2) + 2, 2},  // the left half of c
                        {column_of(2) + 3, 3},  // its right half
                        {column_of(6) - 1, 6},
                        {text_right - 1, 6}};
  for (const Case& c : cases) {
    pen(box, Pen::down, c.x);
    pen(box, Pen::up, c.x);
    EXPECT_EQ(selection_of(box), (Selection{c.boundary, c.boundary})) << "x " << c.x;
  }
  EXPECT_EQ(GetFocus(), box);  // the pen gave it the focus

  // Pen down sets the anchor at 1 and captures the pen. Moves carry the caret, so at x -30, left
  // of the edit, the caret goes to 0 and the selection reads [0, 1).
  pen(box, Pen::down, column_of(1));
  EXPECT_EQ(GetCapture(), box);
  pen(box, Pen::move, column_of(5));
  EXPECT_EQ(selection_of(box), (Selection{1, 5}));
  pen(box, Pen::move, -30);  // beyond the edit: it still holds the pen
  EXPECT_EQ(selection_of(box), (Selection{0, 1}));
  // Lifting the pen at boundary 4 leaves [1, 4) and releases capture.
  pen(box, Pen::up, column_of(4));
  EXPECT_EQ(selection_of(box), (Selection{1, 4}));
  EXPECT_EQ(GetCapture(), nullptr);
  press(VK_LEFT, true);
  EXPECT_EQ(selection_of(box), (Selection{1, 3}));  // the anchor stayed where the pen went down
}

TEST_F(EditTest, it_paints_its_text_frame_caret_and_selection) {
  HWND box = focused_edit(u"abcd");
  select(box, 4, 4);
  pump();
  const std::uint32_t black = on_screen(RGB(0, 0, 0)), white = on_screen(RGB(255, 255, 255)),
                      navy = on_screen(RGB(0, 0, 128)), frame = on_screen(RGB(0x9A, 0xA3, 0xAF));
  // Along row 8 the four character boxes at columns 2 to 24 and the caret at column 26 are
  // separated by gaps, so they form five black runs.
  EXPECT_EQ(runs(box, ink_row, 0, 100, RGB(0, 0, 0)), 4 + 1);  // four characters and the caret
  EXPECT_EQ(pixel(box, 0, ink_row), frame);
  EXPECT_EQ(pixel(box, 99, ink_row), frame);
  EXPECT_EQ(pixel(box, 50, 0), frame);
  EXPECT_EQ(pixel(box, 1, 1), white);
  EXPECT_EQ(pixel(box, column_of(4), below_ink_row), black);  // the caret
  // Row 14 from 1 to 98 crosses no ink, so its single black run is the caret.
  EXPECT_EQ(runs(box, below_ink_row, 1, 99, RGB(0, 0, 0)), 1);

  select(box, 1, 3);
  pump();
  // The band covers columns 8 to 19, the two character cells of b and c.
  for (int x = column_of(1); x < column_of(3); ++x) EXPECT_EQ(pixel(box, x, below_ink_row), navy) << "x " << x;
  EXPECT_EQ(pixel(box, column_of(1) + 1, ink_row), white);  // b in white on the band
  // Column 13 is the gap after b's ink, so it shows the band colour.
  EXPECT_EQ(pixel(box, column_of(1) + glyph_width, ink_row), navy);
  EXPECT_EQ(pixel(box, column_of(1) - 1, below_ink_row), white);
  EXPECT_EQ(pixel(box, column_of(3) + 1, below_ink_row), white);
  // After select(box, 1, 3) the caret is at 3, column 20.
  EXPECT_EQ(pixel(box, column_of(3), below_ink_row), black);  // the caret at the end it moved to

  SetFocus(form_);
  pump();
  // Without the focus there is no band and no caret, so only the four character runs remain.
  EXPECT_EQ(runs(box, below_ink_row, 1, 99, RGB(0, 0, 128)), 0);  // no band without the focus
  EXPECT_EQ(runs(box, ink_row, 1, 99, RGB(0, 0, 0)), 4);
}

TEST_F(EditTest, read_only_and_disabled_edits_are_grey_and_a_frame_needs_ws_border) {
  const std::uint32_t grey = on_screen(RGB(192, 192, 192)), white = on_screen(RGB(255, 255, 255));
  // Without WS_BORDER, column 0 shows the white background where a frame would be.
  HWND plain = control(u"edit", 0, edit_rect, u"a");
  EXPECT_EQ(pixel(plain, 0, ink_row), white);
  DestroyWindow(plain);
  HWND read_only = control(u"edit", ES_READONLY, edit_rect, u"a");
  EXPECT_EQ(pixel(read_only, 50, ink_row), grey);
  DestroyWindow(read_only);
  HWND disabled = control(u"edit", WS_BORDER, edit_rect, u"a");
  EnableWindow(disabled, FALSE);
  InvalidateRect(disabled, nullptr, FALSE);
  pump();
  EXPECT_EQ(pixel(disabled, 50, ink_row), grey);
  // Column 3 is inside the a, drawn in grey 128 when the edit is disabled.
  EXPECT_EQ(pixel(disabled, column_of(0) + 1, ink_row), on_screen(RGB(128, 128, 128)));
}

// 30 characters of 6 pixels make 180, against 96 available, so the view must scroll.
TEST_F(EditTest, a_text_wider_than_the_edit_scrolls_to_keep_the_caret_in_view) {
  // 30 characters, 180 pixels, in 96.
  HWND box = focused_edit(u"abcdefghijklmnopqrstuvwxyz0123");
  press(VK_END);
  // The tail shows, its last character ending just before the caret at the right edge.
  const int caret = text_right - 1;
  EXPECT_EQ(pixel(box, caret, below_ink_row), on_screen(RGB(0, 0, 0)));
  EXPECT_EQ(pixel(box, caret - 1, ink_row), on_screen(RGB(255, 255, 255)));
  EXPECT_EQ(pixel(box, caret - 2, ink_row), on_screen(RGB(0, 0, 0)));
  // A tap lands on what shows: the boundary before the last character.
  pen(box, Pen::down, caret - advance);
  pen(box, Pen::up, caret - advance);
  EXPECT_EQ(selection_of(box), (Selection{29, 29}));

  press(VK_HOME);
  EXPECT_EQ(pixel(box, column_of(0), below_ink_row), on_screen(RGB(0, 0, 0)));
  EXPECT_EQ(pixel(box, column_of(0), ink_row), on_screen(RGB(0, 0, 0)));  // a, from the left edge
  // From Home the view starts at the first character again, and 96 pixels show 16 whole
  // characters.
  EXPECT_EQ(runs(box, ink_row, text_left, text_right, RGB(0, 0, 0)), 16);
}

// Records every message and keeps back the character 'x'.
struct Subclass {
  static inline WNDPROC original = nullptr;
  static inline std::vector<UINT> seen;
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back(message);
    if (message == WM_CHAR && wParam == u'x') return 0;
    return CallWindowProcW(original, window, message, wParam, lParam);
  }
};

TEST_F(EditTest, a_subclass_sees_every_message_first_and_passes_on_what_it_will) {
  HWND box = focused_edit();
  Subclass::seen.clear();
  // SetWindowLongW returns the previous procedure, which is stored before any message arrives so
  // that procedure can forward to it.
  Subclass::original =
      reinterpret_cast<WNDPROC>(SetWindowLongW(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass::procedure)));
  ASSERT_NE(Subclass::original, nullptr);
  EXPECT_EQ(GetWindowLongW(box, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&Subclass::procedure));
  type(u"axb");
  SetWindowTextW(box, u"set");
  // All three WM_CHARs were seen, but 'x' never reached the edit, so only a and ab were logged
  // before set.
  EXPECT_EQ(std::count(Subclass::seen.begin(), Subclass::seen.end(), WM_CHAR), 3);
  EXPECT_EQ(std::count(Subclass::seen.begin(), Subclass::seen.end(), WM_SETTEXT), 1);
  EXPECT_EQ(notifications(),
            (std::vector<Notification>{changed(box, u"a"), changed(box, u"ab"), changed(box, u"set")}));
  // Restores the edit's own procedure so the static hook does not stay on the window.
  SetWindowLongW(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass::original));
}

// Destroys the edit it is told of a change by, before the form hears of it.
struct Destroyer {
  static inline WNDPROC original = nullptr;
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The high word of wParam holds the notification code, and lParam holds the sending control.
    if (message == WM_COMMAND && (wParam >> 16) == EN_CHANGE) DestroyWindow(reinterpret_cast<HWND>(lParam));
    return CallWindowProcW(original, window, message, wParam, lParam);
  }
};

TEST_F(EditTest, a_parent_that_destroys_the_edit_when_told_of_a_change_ends_it_cleanly) {
  HWND box = focused_edit();
  Destroyer::original =
      reinterpret_cast<WNDPROC>(SetWindowLongW(form_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Destroyer::procedure)));
  // The edit inserts a and sends EN_CHANGE, and the form's hook destroys the edit while it is
  // still handling the character. The test then checks that the window is gone.
  SendMessageW(box, WM_CHAR, u'a', 1);
  EXPECT_FALSE(IsWindow(box));
  // Puts the form's procedure back so TearDown destroys the form through the recording procedure.
  SetWindowLongW(form_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Destroyer::original));
}

class EditProcessTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
};

TEST_F(EditProcessTest, text_typed_into_another_program_reaches_its_focused_edit) {
  // The child program gets its window title as an argument and prints ready once its window
  // exists, so the table lookup below finds the window by that title.
  platform::testing::ChildProcess typist({platform::testing::test_program("edit_typist"), "EditProcessTest"});
  ASSERT_EQ(typist.read_line(), "ready");
  std::optional<platform::window::WindowRecord> program;
  for (const platform::window::WindowRecord& window : platform::window::table::list())
    if (window.title == u"EditProcessTest") program = window;
  ASSERT_TRUE(program);

  // As bellwick-device type and key deliver them: one character a UTF-16 unit, then Backspace.
  using platform::window::remote::InputEvent;
  std::vector<InputEvent> events;
  // Each UTF-16 unit goes as a separate character event, so the astral character arrives as two
  // events. The child prints one line per change of its text.
  for (char16_t unit : std::u16string(u"h\u00e9\U0001F600"))
    events.push_back(InputEvent{.kind = InputEvent::Kind::character, .character = unit});
  events.push_back(InputEvent{.kind = InputEvent::Kind::key, .virtual_key = VK_BACK, .down = true});
  events.push_back(InputEvent{.kind = InputEvent::Kind::key, .virtual_key = VK_BACK, .down = false});
  ASSERT_TRUE(platform::window::remote::send_input(*program, events));

  EXPECT_EQ(typist.read_line(), "text h");
  EXPECT_EQ(typist.read_line(), "text h\xC3\xA9");
  EXPECT_EQ(typist.read_line(), "text h\xC3\xA9\xEF\xBF\xBD");  // the high half alone
  EXPECT_EQ(typist.read_line(), "text h\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(typist.read_line(), "text h\xC3\xA9");  // Backspace takes the pair whole

  // Shift and its letter arrive together, the release long before the program handles the
  // letter: the letter still comes with Shift down.
  events.clear();
  // All four key events go in one send, so the release of Shift is queued before the child handles
  // the A.
  for (auto [key, down] : {std::pair{UINT{VK_SHIFT}, true}, {UINT{'A'}, true}, {UINT{'A'}, false}, {UINT{VK_SHIFT}, false}})
    events.push_back(InputEvent{.kind = InputEvent::Kind::key, .virtual_key = key, .down = down});
  ASSERT_TRUE(platform::window::remote::send_input(*program, events));
  EXPECT_EQ(typist.read_line(), "text h\xC3\xA9" "A");
}

}  // namespace
