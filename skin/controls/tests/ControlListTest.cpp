// The list in a real form: its key table hands Up at the first row and Down at the last to
// the form's focus navigation, a held action key raises one context event per press, the pen
// and tap-and-hold choose rows, the vertical bar follows the rows, scrolling repaints only the
// visible rows, and the item looks show on both Pocket PC screens.
#include <gtest/gtest.h>

#include <numeric>

#include "skin/controls/ControlList.h"
#include "skin/controls/tests/GridTestSupport.h"
#include "skin/tests/FormTestSupport.h"
#include "win32/aygshell.h"

namespace {

using namespace grid_test;
using skinner::key::DOWN;
using skinner::key::END;
using skinner::key::HOME;
using skinner::key::LEFT;
using skinner::key::PAGE_DOWN;
using skinner::key::PAGE_UP;
using skinner::key::RIGHT;
using skinner::key::UP;
using Events = std::vector<std::string>;
using Role = skinner::ControlScrollButton::Role;

// Rows first, first + 1 and so on, count of them, for comparing with drawn_rows.
std::vector<int> row_range(int first, int count) {
  std::vector<int> rows(static_cast<std::size_t>(count));
  std::iota(rows.begin(), rows.end(), first);
  return rows;
}

// Middle of a control's rectangle, in the same coordinates as its position. Used to tap scroll-bar
// parts.
Point centre_of(const skinner::Control& control) {
  return {control.position().x + control.size().x / 2, control.position().y + control.size().y / 2};
}

// A fixture form on a device of the preset, shown, with `rows` rows in its list, the list
// focused and the journal empty.
class Screen {
 public:
  // The row count is set and update() called before the form is shown, so the first layout already
  // knows it. The journal is cleared last, after showing and focusing have reported.
  explicit Screen(const std::string& preset, int rows = 5) : fixture(preset) {
    form.source.rows = rows;
    form.list.update();
    show(form);
    form.list.set_focus();
    form.journal.clear();
  }
  // The tests multiply every layout number by this, so one set of expectations holds on both
  // Pocket PC screens.
  int scale() const { return fixture.scale(); }
  skinner::ControlList& list() { return form.list; }

  // Built before form, which takes fixture.holder() in its initialiser.
  GridFixture fixture;
  GridForm form{fixture.holder()};
};

class ListTest : public ::testing::Test {
 protected:
  Screen screen_{"pocketpc-240x320"};
  // References into screen_, which is declared first and so is built before they bind.
  GridForm& form_ = screen_.form;
  skinner::ControlList& list_ = screen_.form.list;
};

TEST_F(ListTest, a_new_list_has_no_current_row_and_follows_the_program) {
  EXPECT_EQ(list_.get_current(), -1);
  EXPECT_EQ(list_.get_cursor_cell(), (Point{-1, -1}));
  EXPECT_FALSE(list_.is_selected(0, 0));
  // Setting the same row twice yields one change notice and one activation.
  list_.set_current(3);
  list_.set_current(3);
  EXPECT_EQ(list_.get_cursor_cell(), (Point{-1, 3}));
  EXPECT_TRUE(list_.is_selected(0, 3));
  EXPECT_EQ(form_.source.current_changes, (std::vector<int>{3}));
  EXPECT_EQ(form_.events("activated"), (Events{"activated lstItems"}));
}

TEST_F(ListTest, keys_move_the_current_row_and_leave_the_ends_to_the_form) {
  struct Case {
    std::string name;
    int start;
    int key;
    bool handled;
    int end;
  };
  // Page keys move a single row, like Up and Down. At either end, and for Left and Right, the key
  // comes back unhandled and the row stays.
  const Case cases[] = {
      {"down from none", -1, DOWN, true, 0},
      {"up from none", -1, UP, true, 0},
      {"down", 2, DOWN, true, 3},
      {"up", 2, UP, true, 1},
      {"page down moves one row", 2, PAGE_DOWN, true, 3},
      {"page up moves one row", 2, PAGE_UP, true, 1},
      {"home", 3, HOME, true, 0},
      {"end", 1, END, true, 4},
      {"up at the first row", 0, UP, false, 0},
      {"page up at the first row", 0, PAGE_UP, false, 0},
      {"down at the last row", 4, DOWN, false, 4},
      {"page down at the last row", 4, PAGE_DOWN, false, 4},
      {"left", 2, LEFT, false, 2},
      {"right", 2, RIGHT, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.set_current(c.start);
    // (0,2) marks the highlight: a handled key clears it, and an unhandled one leaves it.
    list_.set_highlight(0, 2);
    EXPECT_EQ(list_.on_key_down(c.key), c.handled);
    EXPECT_EQ(list_.get_current(), c.end);
    // A key move leaves no row highlighted.
    const Point highlight{list_.highlight_column(), list_.highlight_row()};
    EXPECT_EQ(highlight, (c.handled ? Point{-1, -1} : Point{0, 2}));
  }
  // With no rows, no key is handled and nothing becomes current.
  form_.source.rows = 0;
  list_.update();
  list_.set_current(-1);
  for (int key : {UP, DOWN, HOME, END, PAGE_UP, PAGE_DOWN}) EXPECT_FALSE(list_.on_key_down(key)) << key;
  EXPECT_EQ(list_.get_current(), -1);
}

TEST_F(ListTest, up_at_the_first_row_and_down_at_the_last_move_the_focus_on) {
  struct Case {
    std::string name;
    int start;
    UINT key;
    const skinner::Control* focused;
    int end;
  };
  // Keys go through the form. When the list returns an end key unhandled, the focus moves to the
  // control before or after the list; elsewhere the list keeps the focus and moves its row.
  const Case cases[] = {
      {"down at the last row", 4, VK_DOWN, &form_.after, 4},
      {"up at the first row", 0, VK_UP, &form_.before, 0},
      {"down in the middle", 2, VK_DOWN, &list_, 3},
      {"down from none", -1, VK_DOWN, &list_, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refocuses the list, since the case before may have moved the focus away.
    list_.set_focus();
    list_.set_current(c.start);
    press(form_, c.key);
    EXPECT_EQ(form_.focused_control(), c.focused);
    EXPECT_EQ(list_.get_current(), c.end);
  }
}

// On the smartphone preset, the same VK codes still reach the list and move its row.
TEST(ListOnSmartphone, keys_reach_the_list_as_key_presses) {
  Screen screen("smartphone-176x220");
  screen.list().set_current(2);
  press(screen.form, VK_DOWN);
  EXPECT_EQ(screen.list().get_current(), 3);
  press(screen.form, VK_UP);
  press(screen.form, VK_UP);
  EXPECT_EQ(screen.list().get_current(), 1);
}

// Five rows in 140 x 120 at (20, 30): no bar; the cursor's point is a fifth into the width.
TEST_F(ListTest, holding_the_action_key_for_half_a_second_raises_one_context_event_per_press) {
  list_.set_current(2);
  form_.journal.clear();
  // x is 20 + 140 / 5 = 48. Row 2 spans y 70..90, so its middle is 80, 10 into the row, and with
  // column -1 the x offset is 0.
  const std::string context = "context lstItems -1,2 at 48,80 +0,10";

  key(form_, VK_RETURN, true);
  screen_.fixture.advance(400);
  // Released after 400 ms, then a further second passes: no event, so the release ends the wait.
  key(form_, VK_RETURN, false);
  screen_.fixture.advance(1000);
  EXPECT_TRUE(form_.events("context").empty()) << "released after 0.4 s";

  key(form_, VK_RETURN, true);
  screen_.fixture.advance(490);
  EXPECT_TRUE(form_.events("context").empty());
  // The event arrives at exactly 500 ms held, not at 490.
  screen_.fixture.advance(10);
  EXPECT_EQ(form_.events("context"), (Events{context}));
  // The key repeats while it is held: still the one event.
  for (int i = 0; i < 6; ++i) {
    // The fourth argument marks the key as repeating; the repeats raise no second event.
    key(form_, VK_RETURN, true, true);
    screen_.fixture.advance(300);
  }
  key(form_, VK_RETURN, false);
  screen_.fixture.advance(1000);
  EXPECT_EQ(form_.events("context"), (Events{context}));

  // The next press raises its own.
  key(form_, VK_RETURN, true);
  screen_.fixture.advance(500);
  key(form_, VK_RETURN, false);
  EXPECT_EQ(form_.events("context"), (Events{context, context}));
  // The form still sees the key: the list never handles it.
  EXPECT_FALSE(list_.on_key_down(skinner::key::ACTION));
  list_.on_key_up(skinner::key::ACTION);
}

TEST_F(ListTest, a_held_action_key_raises_nothing_once_the_focus_has_left_the_list) {
  list_.set_current(1);
  key(form_, VK_RETURN, true);
  screen_.fixture.advance(100);
  // The focus moves to another control 100 ms into the hold, well before 500 ms.
  form_.after.set_focus();
  screen_.fixture.advance(1000);
  key(form_, VK_RETURN, false);
  GridFixture::pump();
  // No event, even though the key was held for 1100 ms in all.
  EXPECT_TRUE(form_.events("context").empty());
  // The next press on the list is a press of its own again.
  list_.set_focus();
  // With the focus back on the list, a fresh 500 ms hold raises exactly one event.
  key(form_, VK_RETURN, true);
  screen_.fixture.advance(500);
  key(form_, VK_RETURN, false);
  EXPECT_EQ(form_.events("context").size(), 1u);
}

TEST_F(ListTest, the_menu_key_raises_the_context_event_at_once_and_once_per_press) {
  list_.set_current(0);
  // Row 0 spans y 30..50, so its middle is 40; x is a fifth into the width, as for the action key.
  const std::string context = "context lstItems -1,0 at 48,40 +0,10";
  // A full press raises the event at once, with no time advanced, and the focus stays on the list.
  press(form_, VK_APPS);
  EXPECT_EQ(form_.events("context"), (Events{context}));
  EXPECT_EQ(form_.focused_control(), &list_);
  // Held, the key repeats: still the one event, until it is pressed again.
  key(form_, VK_APPS, true);
  for (int i = 0; i < 4; ++i) key(form_, VK_APPS, true, true);
  key(form_, VK_APPS, false);
  // The held key gave one event, on its first down; the repeats added none.
  EXPECT_EQ(form_.events("context"), (Events{context, context}));
  press(form_, VK_APPS);
  EXPECT_EQ(form_.events("context"), (Events{context, context, context}));
}

TEST_F(ListTest, the_pen_makes_the_touched_row_current_and_a_tap_below_the_rows_changes_nothing) {
  // (50,75) is row 2 (y 70..90) at 5 in, and 30 from the list's left edge at x 20.
  tap(form_, {50, 75});
  EXPECT_EQ(list_.get_current(), 2);
  EXPECT_EQ(form_.source.current_changes, (std::vector<int>{2}));
  EXPECT_EQ(form_.events("click"), (Events{"click lstItems 0,2 at 50,75 +30,5"}));
  EXPECT_EQ(form_.events("activated"), (Events{"activated lstItems"}));

  form_.journal.clear();
  // y 140 lies below the five rows, which end at 130. The click reports row 5, the row count, at
  // 10 in, and leaves the current row and activation untouched.
  tap(form_, {50, 140});
  EXPECT_EQ(list_.get_current(), 2);
  EXPECT_EQ(form_.events("click"), (Events{"click lstItems 0,5 at 50,140 +30,10"}));
  EXPECT_TRUE(form_.events("activated").empty());

  // Dragged from row 0 to row 3: each row passed becomes current; the click is where it ends.
  form_.journal.clear();
  // Down on row 0, then moves to rows 1 and 3; row 2 is never landed on and never becomes current.
  // The first 2 in the changes comes from the tap above.
  pen(form_, WM_LBUTTONDOWN, {50, 35});
  pen(form_, WM_MOUSEMOVE, {50, 55});
  pen(form_, WM_MOUSEMOVE, {50, 95});
  pen(form_, WM_LBUTTONUP, {50, 95});
  EXPECT_EQ(form_.source.current_changes, (std::vector<int>{2, 0, 1, 3}));
  EXPECT_EQ(form_.events("click"), (Events{"click lstItems 0,3 at 50,95 +30,5"}));
}

TEST_F(ListTest, tap_and_hold_makes_the_row_current_and_raises_its_context_event) {
  platform::shell::testing::answer_gestures(GN_CONTEXTMENU);
  // Unlike the grid's cell model, the list makes the held row current, and the hold raises the
  // context event in place of a click.
  tap(form_, {50, 95});
  EXPECT_EQ(list_.get_current(), 3);
  EXPECT_EQ(form_.events("context"), (Events{"context lstItems 0,3 at 50,95 +30,5"}));
  EXPECT_TRUE(form_.events("click").empty());
}

TEST_F(ListTest, inserted_and_removed_rows_keep_the_current_item) {
  struct Case {
    std::string name;
    bool insert;
    int at;  // the row before the block
    int count;
    int current;
    int expected;
  };
  // at is the row before the block, so the block starts at at + 1. Inserting 3 at 2 or at 4 puts
  // the block at or before row 5 and shifts it to 8; at 5 the block lands after it. Removing rows
  // 2..3 moves 5 to 3, and removing a block that holds row 5 clears the current row to -1.
  const Case cases[] = {
      {"inserted before", true, 2, 3, 5, 8},
      {"inserted right after the current row", true, 5, 3, 5, 5},
      {"inserted right before the current row", true, 4, 3, 5, 8},
      {"inserted after", true, 7, 3, 5, 5},
      {"removed before", false, 1, 2, 5, 3},
      {"removed with the current row", false, 3, 2, 5, -1},
      {"removed starting at the current row", false, 4, 2, 5, -1},
      {"removed after", false, 5, 2, 5, 5},
      {"nothing current", true, 0, 3, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from 20 rows and its own current row, with the journal cleared, so only the
    // insertion or removal is checked.
    form_.source.rows = 20;
    list_.update();
    list_.set_current(c.current);
    form_.journal.clear();
    if (c.insert)
      list_.on_rows_inserted(c.at, c.count);
    else
      list_.on_rows_removed(c.at, c.count);
    EXPECT_EQ(list_.get_current(), c.expected);
    // Shifting or clearing the current row this way raises no activation.
    EXPECT_TRUE(form_.events("activated").empty());
  }
}

class ListScreens : public ::testing::TestWithParam<std::string> {};

TEST_P(ListScreens, the_vertical_bar_covers_the_rows_with_a_page_of_the_visible_rows) {
  Screen screen(GetParam(), 200);
  skinner::ControlList& list = screen.list();
  const int s = screen.scale();
  EXPECT_TRUE(list.needs_vertical_bar());
  EXPECT_FALSE(list.needs_horizontal_bar());
  EXPECT_EQ(list.vertical_bar().get_min(), 0);
  EXPECT_EQ(list.vertical_bar().get_max(), 200);
  // 120 pixels of rows 20 high show 6, which the bar takes as its page; the range runs 0..200, the
  // row count.
  EXPECT_EQ(list.vertical_bar().get_page(), 6);
  EXPECT_EQ(list.visible_rows(), 6);
  // The 10-wide bar comes off the list's 140, leaving 130 for the single column, and the bar sits
  // at x 20 + 130 = 150.
  EXPECT_EQ(list.content_size(), (Point{130 * s, 120 * s}));
  EXPECT_EQ(form_test::rect_of(list.vertical_bar()), (form_test::Rect{150 * s, 30 * s, 10 * s, 120 * s}));
  EXPECT_EQ(list.column_positions(), (std::vector<int>{0, 130 * s}));
  // Fewer rows after update: no bar, and the list is back at its first row.
  list.vertical_bar().set_position(150, false);
  screen.form.source.rows = 4;
  list.update();
  EXPECT_FALSE(list.needs_vertical_bar());
  EXPECT_EQ(list.first_visible_row(), 0);
  EXPECT_EQ(list.content_size(), (Point{140 * s, 120 * s}));
}

TEST_P(ListScreens, a_reloaded_form_lays_its_list_out_again) {
  Screen screen(GetParam(), 200);
  skinner::ControlList& list = screen.list();
  const int s = screen.scale();
  list.vertical_bar().set_position(50, false);
  // load() lays the form out anew. The scroll position of 50 and the page survive, and the
  // increment button sits at the foot of the bar, y 140..150.
  screen.form.load();
  EXPECT_EQ(list.content_size(), (Point{130 * s, 120 * s}));
  EXPECT_EQ(form_test::rect_of(list.vertical_bar()), (form_test::Rect{150 * s, 30 * s, 10 * s, 120 * s}));
  EXPECT_EQ(form_test::rect_of(list.vertical_bar().button(Role::INCREMENT)),
            (form_test::Rect{150 * s, 140 * s, 10 * s, 10 * s}));
  EXPECT_EQ(list.first_visible_row(), 50);
  EXPECT_EQ(list.vertical_bar().get_page(), 6);
}

TEST_P(ListScreens, scrolling_by_the_arrows_and_the_thumb_repaints_only_the_visible_rows) {
  Screen screen(GetParam(), 200);
  skinner::ControlList& list = screen.list();
  std::vector<int>& drawn = screen.form.source.drawn_rows;
  // A full paint first, so the cleared drawn list records only the repaint.
  controls_test::grab(screen.form);
  drawn.clear();
  list.repaint();
  controls_test::grab(screen.form);
  // Six rows fit, so only rows 0..5 are drawn, not all 200.
  EXPECT_EQ(drawn, row_range(0, 6));

  drawn.clear();
  // The increment button scrolls one row.
  tap(screen.form, centre_of(list.vertical_bar().button(Role::INCREMENT)));
  controls_test::grab(screen.form);
  EXPECT_EQ(list.first_visible_row(), 1);
  EXPECT_EQ(drawn, row_range(1, 6));

  drawn.clear();
  const Point thumb = centre_of(list.vertical_bar().button(Role::THUMB));
  pen(screen.form, WM_LBUTTONDOWN, thumb);
  // Dragging the thumb far past the bar's end stops at 200 - 6 = 194, the last full page.
  pen(screen.form, WM_MOUSEMOVE, {thumb.x, thumb.y + 1000});
  pen(screen.form, WM_LBUTTONUP, {thumb.x, thumb.y + 1000});
  controls_test::grab(screen.form);
  EXPECT_EQ(list.first_visible_row(), 194);
  EXPECT_EQ(drawn, row_range(194, 6));
  // Since the screen was set up, the arrow tap and the thumb drag together gave two scroll
  // notices.
  EXPECT_EQ(screen.form.events("scrolled").size(), 2u);

  drawn.clear();
  screen.form.journal.clear();
  // The page-before area scrolls back one page of 6, from 194 to 188.
  tap(screen.form, centre_of(list.vertical_bar().button(Role::PAGE_BEFORE)));
  controls_test::grab(screen.form);
  EXPECT_EQ(list.first_visible_row(), 188);
  EXPECT_EQ(drawn, row_range(188, 6));
}

TEST_P(ListScreens, rows_show_the_look_of_their_selection_and_highlight) {
  Screen screen(GetParam(), 5);
  skinner::ControlList& list = screen.list();
  const int s = screen.scale();
  // 20 and 3, times the screen's scale.
  EXPECT_EQ(list.item_height(), 20 * s);
  EXPECT_EQ(list.indent(), 3 * s);
  // Samples the middle of a row: before scaling, row r spans y 30 + 20r to 50 + 20r, so its middle
  // is 40 + 20r.
  const auto row_colour = [&](const controls_test::Target& target, int row) {
    return target.at(90 * s, (40 + 20 * row) * s);
  };
  list.set_current(1);
  // y 85 falls in row 2, which spans 70..90.
  pen(screen.form, WM_MOUSEMOVE, {90 * s, 85 * s});  // over row 2
  auto target = controls_test::grab(screen.form);
  controls_test::save_shot(*target, "list-" + GetParam());
  EXPECT_EQ(row_colour(*target, 0), controls_test::kWhite);
  // Row 1 is current and drawn green, row 2 under the pen is blue, and the rest are plain white.
  EXPECT_EQ(row_colour(*target, 1), controls_test::kGreen);
  EXPECT_EQ(row_colour(*target, 2), controls_test::kBlue);
  EXPECT_EQ(row_colour(*target, 3), controls_test::kWhite);
  // Below the rows the list's background shows.
  EXPECT_EQ(target->at(90 * s, 140 * s), controls_test::kGrey);
  EXPECT_EQ(target->at(90 * s, 130 * s - 1), controls_test::kWhite);

  list.set_current(2);
  target = controls_test::grab(screen.form);
  EXPECT_EQ(row_colour(*target, 1), controls_test::kWhite);
  // Row 2 is now both current and under the pen, which shows yellow; row 1 is plain again.
  EXPECT_EQ(row_colour(*target, 2), controls_test::kYellow);
  // Leaving the list takes the highlight away.
  pen(screen.form, WM_MOUSEMOVE, {200 * s, 170 * s});
  target = controls_test::grab(screen.form);
  // With the pen outside the list, row 2 keeps only its current look, green.
  EXPECT_EQ(row_colour(*target, 2), controls_test::kGreen);
}

INSTANTIATE_TEST_SUITE_P(PocketPc, ListScreens, ::testing::Values("pocketpc-240x320", "pocketpc-480x640"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Short suite names for the two presets: qvga and vga.
                           return info.param == "pocketpc-240x320" ? std::string("qvga") : std::string("vga");
                         });

TEST_F(ListTest, a_list_without_a_source_is_one_empty_column_until_it_gets_one) {
  // Without an item source, the list reports no rows and one column over its whole width, and
  // handles no key.
  skinner::ControlList bare(form_, u"", Mode::code, nullptr);
  bare.set_rect({0, 0}, {50, 50});
  EXPECT_EQ(bare.row_count(), 0);
  EXPECT_EQ(bare.column_positions(), (std::vector<int>{0, 50}));
  EXPECT_FALSE(bare.on_key_down(DOWN));
  controls_test::grab(form_);
  RowSource source;
  source.rows = 3;
  // Given a source of 3 rows and an update, the list paints rows again.
  bare.set_item_source(&source);
  bare.update();
  controls_test::grab(form_);
  // Rows of the unscaled default height, 40: the second is cut at the list's edge.
  EXPECT_EQ(source.drawn_rows, row_range(0, 2));
}

}  // namespace
