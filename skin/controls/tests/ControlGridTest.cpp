// The grid engine with the cell and column models: columns of fixed widths and shares fill the
// content, the pen's zones decide between presses, clicks and header events, keys move the
// models, the cursor's context event lands on its cell, rows are scrolled into view, and only
// the visible rows are painted, clipped to the content.
#include <gtest/gtest.h>

#include "skin/controls/ControlGrid.h"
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

// The grid's own shape comes from the test; it draws through the grid's looks and remembers
// the cells it drew.
class ShapedGrid : public skinner::ControlGrid {
 public:
  // Each grid is made under the name grdCells in named mode; the geometry the tests rely on,
  // (10,10), 100 x 80 with rows 20 high, is the one the note above the first test gives for
  // grdCells.
  explicit ShapedGrid(skinner::Container& container) : ControlGrid(container, u"grdCells", Mode::named) {}

  // The shape the grid reports. Tests set these through make(), which calls update() after
  // changing them.
  int rows = 3;
  // A negative width is a share of the spare content width and a positive one is a fixed width.
  // For example, {-1, -2} in 100 gives columns 0..33 and 33..100.
  std::vector<int> widths{-1, -1};
  // Height of the band above the rows; 0 means no header.
  int header = 0;
  // Each (column, row) that draw_item was asked for, in paint order.
  std::vector<std::pair<int, int>> drawn;

  int row_count() override { return rows; }
  int column_count() override { return static_cast<int>(widths.size()); }
  int column_width(int column) override { return widths[static_cast<std::size_t>(column)]; }
  int header_height() override { return header; }
  void draw_item(int column, int row, skinner::Canvas& canvas, const Point& position, const Point& size, bool selected,
                 bool highlighted) override {
    // Recorded before the grid's own drawing, so the list shows exactly which cells a paint
    // visited.
    drawn.emplace_back(column, row);
    ControlGrid::draw_item(column, row, canvas, position, size, selected, highlighted);
  }
};

// The cell model is the grid's own.
class CellGrid final : public ShapedGrid {
 public:
  using ShapedGrid::ShapedGrid;
};

// Adds the column model. Its cursor is a current column with no row, so the cursor cell starts at
// (-1, -1) and keys move along the columns only.
class ColumnGrid final : public ShapedGrid, public skinner::ColumnSelectionModel {
 public:
  using ShapedGrid::ShapedGrid;
};

class GridTest : public ::testing::Test {
 protected:
  // The form is shown before any grid is made, so each grid joins a form that is already on
  // screen.
  void SetUp() override { show(form_); }

  template <typename Grid>
  std::unique_ptr<Grid> make(int rows, std::vector<int> widths, int header = 0) {
    auto grid = std::make_unique<Grid>(form_);
    grid->rows = rows;
    grid->widths = std::move(widths);
    grid->header = header;
    grid->update();
    // Drops whatever construction and update reported, so each test's event checks start from an
    // empty journal.
    form_.journal.clear();
    return grid;
  }
  // What reached the form, without the highlight and scrolling notices.
  Events events() const {
    Events found;
    for (const std::string& entry : form_.journal)
      if (!entry.starts_with("highlight") && !entry.starts_with("scrolled")) found.push_back(entry);
    return found;
  }

  // Declared before form_, which takes fixture_.holder() in its initialiser. Members are built in
  // declaration order, so swapping the two would hand the form a fixture that isn't built yet.
  GridFixture fixture_;
  JournalForm form_{fixture_.holder(), u"FormCells"};
};

// grdCells: (10,10) 100 x 80, rows 20 high, a 10-wide vertical bar and a 10-high horizontal one.
TEST_F(GridTest, columns_of_fixed_widths_and_shares_fill_the_content_width) {
  struct Case {
    std::string name;
    std::vector<int> widths;
    int rows;
    int width;
    std::vector<int> positions;
    bool vertical, horizontal;
  };
  // Shares 1 and 2 of 100 give 100 * 1 / 3 = 33 to the first and the rest, 67, to the last. With
  // 20 fixed in 101, the spare 81 splits into 40 and the last share's 41. Fixed columns end at 70,
  // not 100. 80 fixed in 60 leaves the share 0 and calls for the horizontal bar. Ten rows of 20
  // exceed 80, so the vertical bar takes 10 and the 90 left splits into 30 and 60.
  const Case cases[] = {
      {"shares of 1 and 2", {-1, -2}, 2, 100, {0, 33, 100}, false, false},
      {"the last share takes the rest", {20, -1, -1}, 2, 101, {0, 20, 60, 101}, false, false},
      {"three equal shares", {-1, -1, -1}, 2, 100, {0, 33, 66, 100}, false, false},
      {"fixed widths leave the rest empty", {30, 40}, 2, 100, {0, 30, 70}, false, false},
      {"fixed widths wider than the content: no spare", {80, -1}, 2, 60, {0, 80, 80}, false, true},
      {"the vertical bar narrows the shares", {-1, -2}, 10, 100, {0, 30, 90}, true, false},
      {"no columns", {}, 2, 100, {0}, false, false},
  };
  // Each case builds its own grid, so no layout carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = make<CellGrid>(c.rows, c.widths);
    grid->set_rect({10, 10}, {c.width, 80});
    EXPECT_EQ(grid->column_positions(), c.positions);
    EXPECT_EQ(grid->needs_vertical_bar(), c.vertical);
    EXPECT_EQ(grid->needs_horizontal_bar(), c.horizontal);
    // The horizontal bar's range runs to the end of the last column, which is 0 when there are no
    // columns.
    EXPECT_EQ(grid->horizontal_bar().get_max(), c.positions.back());
  }
}

TEST_F(GridTest, the_cell_and_column_models_start_with_their_own_cursor_and_no_highlight) {
  auto cells = make<CellGrid>(3, {-1, -1});
  // The cell model's cursor starts on cell (0,0), and that cell counts as selected.
  EXPECT_EQ(cells->get_position(), (Point{0, 0}));
  EXPECT_EQ(cells->get_cursor_cell(), (Point{0, 0}));
  EXPECT_TRUE(cells->is_selected(0, 0));
  EXPECT_EQ((Point{cells->highlight_column(), cells->highlight_row()}), (Point{-1, -1}));
  // Destroys the cell grid first, so only one control named grdCells is on the form when the
  // second grid is made.
  cells.reset();
  auto columns = make<ColumnGrid>(1, {-1, -1});
  // The column model starts with no current column, so no cell is selected.
  EXPECT_EQ(columns->get_current_column(), -1);
  EXPECT_EQ(columns->get_cursor_cell(), (Point{-1, -1}));
  EXPECT_FALSE(columns->is_selected(0, 0));
  EXPECT_EQ((Point{columns->highlight_column(), columns->highlight_row()}), (Point{-1, -1}));
}

struct KeyCase {
  std::string name;
  Point start;  // (column, row)
  int key;
  bool handled;
  Point end;
};

// Three columns, four rows.
TEST_F(GridTest, the_cell_model_moves_within_the_grid_and_highlights_the_new_cell) {
  // Up or Down from row -1 lands on row 0, and Left or Right from column -1 lands on column 0. A
  // move that stops at an edge still counts as handled. The page keys come back unhandled.
  const KeyCase cases[] = {
      {"up", {1, 2}, UP, true, {1, 1}},
      {"up at the top stays", {1, 0}, UP, true, {1, 0}},
      {"up from no row", {1, -1}, UP, true, {1, 0}},
      {"down", {1, 2}, DOWN, true, {1, 3}},
      {"down at the bottom stays", {1, 3}, DOWN, true, {1, 3}},
      {"down from no row", {1, -1}, DOWN, true, {1, 0}},
      {"down without a column", {-1, 2}, DOWN, true, {-1, 0}},
      {"left", {2, 1}, LEFT, true, {1, 1}},
      {"left at the first column stays", {0, 1}, LEFT, true, {0, 1}},
      {"left from no column", {-1, 1}, LEFT, true, {0, 1}},
      {"right", {0, 1}, RIGHT, true, {1, 1}},
      {"right at the last column stays", {2, 1}, RIGHT, true, {2, 1}},
      {"right from no column", {-1, 1}, RIGHT, true, {0, 1}},
      {"home", {2, 3}, HOME, true, {0, 3}},
      {"end", {0, 3}, END, true, {2, 3}},
      {"page up is not the cell model's", {1, 2}, PAGE_UP, false, {1, 2}},
      {"page down is not the cell model's", {1, 2}, PAGE_DOWN, false, {1, 2}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = make<CellGrid>(4, {-1, -1, -1});
    grid->set_position(c.start.x, c.start.y);
    // (9,9) lies outside the 3 x 4 grid and serves as a marker: a handled key replaces it with the
    // new cell, and an unhandled one leaves it.
    grid->set_highlight(9, 9);
    EXPECT_EQ(grid->on_key_down(c.key), c.handled);
    EXPECT_EQ(grid->get_position(), c.end);
    const Point highlight{grid->highlight_column(), grid->highlight_row()};
    EXPECT_EQ(highlight, (c.handled ? c.end : Point{9, 9}));
  }
  // With zero rows or zero columns, no key is handled and the position stays at its starting
  // (0,0).
  for (const auto& [rows, widths] : {std::pair{0, std::vector<int>{-1}}, std::pair{3, std::vector<int>{}}}) {
    auto empty = make<CellGrid>(rows, widths);
    for (int key : {UP, DOWN, LEFT, RIGHT, HOME, END}) EXPECT_FALSE(empty->on_key_down(key)) << key;
    EXPECT_EQ(empty->get_position(), (Point{0, 0}));
  }
}

// Four columns, one row.
TEST_F(GridTest, the_column_model_moves_along_the_columns_and_clears_the_highlight) {
  // The row stays -1 in every case. Up, Down and Page Down come back unhandled for the form to
  // use.
  const KeyCase cases[] = {
      {"right from none", {-1, -1}, RIGHT, true, {0, -1}},
      {"left from none", {-1, -1}, LEFT, true, {0, -1}},
      {"left at the first column stays", {0, -1}, LEFT, true, {0, -1}},
      {"right at the last column stays", {3, -1}, RIGHT, true, {3, -1}},
      {"right", {1, -1}, RIGHT, true, {2, -1}},
      {"left", {2, -1}, LEFT, true, {1, -1}},
      {"home", {2, -1}, HOME, true, {0, -1}},
      {"end", {0, -1}, END, true, {3, -1}},
      {"up is the form's", {1, -1}, UP, false, {1, -1}},
      {"down is the form's", {1, -1}, DOWN, false, {1, -1}},
      {"page down is the form's", {1, -1}, PAGE_DOWN, false, {1, -1}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = make<ColumnGrid>(1, {-1, -1, -1, -1});
    grid->set_current_column(c.start.x);
    // (2,0) is a real cell here, so the check also shows that a handled key clears a highlight
    // that lay inside the grid.
    grid->set_highlight(2, 0);
    EXPECT_EQ(grid->on_key_down(c.key), c.handled);
    EXPECT_EQ(grid->get_cursor_cell(), c.end);
    // A key move leaves no column highlighted, not even the first.
    const Point highlight{grid->highlight_column(), grid->highlight_row()};
    EXPECT_EQ(highlight, (c.handled ? Point{-1, -1} : Point{2, 0}));
    EXPECT_FALSE(grid->is_highlighted(0, 0) && c.handled);
  }
  // With no rows, the column model handles nothing and the current column stays -1.
  auto no_rows = make<ColumnGrid>(0, {-1, -1});
  EXPECT_FALSE(no_rows->on_key_down(RIGHT));
  EXPECT_EQ(no_rows->get_current_column(), -1);
}

// grdCells with a 10-high header and two columns of 50: the header is y 10..20, row r is
// y 20 + 20r, and y 80..90 lies below the last of three rows.
TEST_F(GridTest, the_pen_presses_drags_and_clicks_cells_and_clicks_headers_by_zone) {
  struct Case {
    std::string name;
    Point down;
    std::vector<Point> moves;
    Point up;
    Events events;
    Point position;
  };
  // Columns are x 10..60 and 60..110. (75,45) is column 1 at 15 in and row 1 (y 40..60) at 5 in,
  // hence +15,5. (30,15) is in the header, so row -1, at +20,5. (30,85) falls in row 3, one past
  // the last row: it clicks without moving the cursor. Lifting in another zone drops the click,
  // and a press on the header raises nothing even when released on a cell.
  const Case cases[] = {
      {"tap on a cell", {75, 45}, {}, {75, 45}, {"activated grdCells", "click grdCells 1,1 at 75,45 +15,5"}, {1, 1}},
      {"tap on a header", {30, 15}, {}, {30, 15}, {"header-click grdCells 0,-1 at 30,15 +20,5"}, {0, 0}},
      {"dragged to another cell",
       {30, 25},
       {{50, 45}, {75, 65}},
       {75, 65},
       {"activated grdCells", "activated grdCells", "click grdCells 1,2 at 75,65 +15,5"},
       {1, 2}},
      {"tap below the last row", {30, 85}, {}, {30, 85}, {"click grdCells 0,3 at 30,85 +20,5"}, {0, 0}},
      {"pressed on a cell, lifted on the header", {75, 45}, {}, {75, 15}, {"activated grdCells"}, {1, 1}},
      {"pressed on a cell, lifted outside", {75, 45}, {}, {75, 150}, {"activated grdCells"}, {1, 1}},
      {"pressed on the header, lifted on a cell", {30, 15}, {}, {30, 45}, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = make<CellGrid>(3, {-1, -1}, 10);
    // The pen messages go to the form in form coordinates, not in the grid's own.
    pen(form_, WM_LBUTTONDOWN, c.down);
    for (const Point& move : c.moves) pen(form_, WM_MOUSEMOVE, move);
    pen(form_, WM_LBUTTONUP, c.up);
    EXPECT_EQ(events(), c.events);
    EXPECT_EQ(grid->get_position(), c.position);
  }
}

// No header here. (75,20) is column 1 at 15 in and row 0 (y 10..30) at 10 in, and the press makes
// column 1 current.
TEST_F(GridTest, a_press_makes_the_touched_column_current_in_the_column_model) {
  auto grid = make<ColumnGrid>(1, {-1, -1});
  tap(form_, {75, 20});
  EXPECT_EQ(grid->get_current_column(), 1);
  EXPECT_EQ(events(), (Events{"activated grdCells", "click grdCells 1,0 at 75,20 +15,10"}));
}

TEST_F(GridTest, the_highlight_follows_the_pen_over_the_rows_only) {
  auto grid = make<ColumnGrid>(1, {-1, -1}, 10);
  struct Step {
    Point pen;
    int column;
  };
  // With the 10-high header, y 25 is row 0 and y 15 is the header. Both the header and (150,150),
  // outside the grid, clear the highlight. Each step changes the highlighted column, and five
  // highlight notices arrive.
  const Step steps[] = {{{75, 25}, 1}, {{30, 25}, 0}, {{30, 15}, -1}, {{75, 25}, 1}, {{150, 150}, -1}};
  for (const Step& step : steps) {
    pen(form_, WM_MOUSEMOVE, step.pen);
    EXPECT_EQ(grid->highlight_column(), step.column) << step.pen.x << "," << step.pen.y;
    EXPECT_EQ(grid->is_highlighted(1, 0), step.column == 1);
  }
  EXPECT_EQ(form_.events("highlight"), Events(5, "highlight grdCells"));
}

TEST_F(GridTest, tap_and_hold_raises_the_context_event_of_the_cell_or_the_header) {
  // The shell's gesture check is set to answer tap-and-hold, so each tap below becomes a context
  // press instead of a click.
  platform::shell::testing::answer_gestures(GN_CONTEXTMENU);
  struct Case {
    Point at;
    Events events;
  };
  // Offsets are as in the pen test: the header gives row -1, and y 85 gives row 3, one past the
  // last row.
  const Case cases[] = {
      {{75, 45}, {"context grdCells 1,1 at 75,45 +15,5"}},
      {{30, 15}, {"header-context grdCells 0,-1 at 30,15 +20,5"}},
      {{30, 85}, {"context grdCells 0,3 at 30,85 +20,5"}},
  };
  for (const Case& c : cases) {
    auto grid = make<CellGrid>(3, {-1, -1}, 10);
    tap(form_, c.at);
    EXPECT_EQ(events(), c.events) << c.at.x << "," << c.at.y;
    EXPECT_EQ(grid->get_position(), (Point{0, 0})) << "the cell model selects nothing on a context press";
  }
  // The grid asked the shell for the gesture at least once.
  EXPECT_FALSE(platform::shell::testing::asked_gestures().empty());
}

TEST_F(GridTest, the_menu_key_raises_the_context_event_at_the_middle_of_the_cursor_cell) {
  auto cells = make<CellGrid>(3, {-1, -1});
  cells->set_position(1, 2);
  // set_position reported events of its own; only the key's event is checked.
  form_.journal.clear();
  EXPECT_TRUE(cells->on_key_down(skinner::key::APPS));
  // Cell (1,2) spans x 60..110 and y 50..70, so its middle is (85,60), which is 25 and 10 into the
  // cell.
  EXPECT_EQ(events(), (Events{"context grdCells 1,2 at 85,60 +25,10"}));
  cells.reset();
  // A missing row stands at a fifth of the content's height, with no height of its own.
  auto columns = make<ColumnGrid>(1, {-1, -1});
  columns->set_current_column(1);
  form_.journal.clear();
  EXPECT_TRUE(columns->on_key_down(skinner::key::APPS));
  // With no row, the point lies at y 10 + 80 / 5 = 26, and the cell's height counts as 0.
  EXPECT_EQ(events(), (Events{"context grdCells 1,-1 at 85,26 +25,0"}));
}

TEST_F(GridTest, showing_a_row_scrolls_it_just_into_view) {
  struct Case {
    int height;  // of the grid; 80 shows 4 rows, 15 not even one
    int first;
    int row;
    int new_first;
  };
  // At 80 high, rows first..first+3 are visible. Row 4 from first row 0 becomes the last visible,
  // so first becomes 1; row 19 gives 16. Row 5, above first row 10, becomes the first. Row 13 is
  // already the last visible and nothing moves; row 14 moves one. At 15 high no row fits whole, so
  // the shown row simply becomes the first.
  const Case cases[] = {
      {80, 0, 2, 0},    {80, 0, 4, 1},  {80, 0, 19, 16}, {80, 10, 5, 5}, {80, 10, 13, 10},
      {80, 10, 14, 11}, {80, 16, 0, 0}, {15, 0, 5, 5},   {15, 5, 3, 3},  {15, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " from " + std::to_string(c.first) + " to " + std::to_string(c.row));
    auto grid = make<CellGrid>(20, {-1});
    grid->set_rect({10, 10}, {100, c.height});
    grid->vertical_bar().set_position(c.first, false);
    // Stops the case if the bar did not take the starting row, since every expectation below is
    // relative to it.
    ASSERT_EQ(grid->first_visible_row(), c.first);
    grid->show_row(c.row);
    EXPECT_EQ(grid->first_visible_row(), c.new_first);
  }
}

TEST_F(GridTest, showing_a_column_scrolls_its_right_and_then_its_left_edge_into_view) {
  struct Case {
    int offset;
    int column;
    int new_offset;
  };
  // Three columns of 60 in 100: 180 wide, at most 80 scrolled.
  const Case cases[] = {{0, 2, 80}, {80, 0, 0}, {0, 1, 20}, {30, 1, 30}, {70, 1, 60}, {40, 5, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " to column " + std::to_string(c.column));
    auto grid = make<CellGrid>(2, {60, 60, 60});
    grid->horizontal_bar().set_position(c.offset, false);
    grid->show_column(c.column);
    EXPECT_EQ(grid->horizontal_offset(), c.new_offset);
  }
}

TEST_F(GridTest, hit_tests_follow_the_scrolled_columns_and_rows) {
  auto grid = make<CellGrid>(20, {60, 60, 60}, 10);
  // The view is scrolled 50 pixels right and down to first row 4, under a 10-high header.
  grid->horizontal_bar().set_position(50, false);
  grid->vertical_bar().set_position(4, false);
  struct Case {
    int x, column;
  };
  // x counts from the grid's left edge plus the 50 scrolled. x 9 is 59, still column 0; x 10 is
  // 60, column 1. x 130 is 180, past the last column, so -1, as is x -1.
  for (const Case& c :
       {Case{-1, -1}, Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{69, 1}, Case{70, 2}, Case{129, 2}, Case{130, -1}}) {
    EXPECT_EQ(grid->column_at(c.x), c.column) << c.x;
  }
  struct RowCase {
    int y, row;
  };
  // y counts from the grid's top. 10..29 is row 4 and 30..49 is row 5. A y above the rows also
  // gives the first visible row, and y 400, far below the last row, gives the row count 20.
  for (const RowCase& c : {RowCase{-5, 4}, RowCase{5, 4}, RowCase{10, 4}, RowCase{29, 4}, RowCase{30, 5},
                           RowCase{69, 6}, RowCase{400, 20}}) {
    EXPECT_EQ(grid->row_at(c.y), c.row) << c.y;
  }
  // The pen's cell event is relative to the scrolled cell.
  tap(form_, {25, 45});
  // (25,45) is x 15 and y 35 inside the grid. Scrolled, x 65 is 5 into column 1, and y 35 is 5
  // into row 5.
  EXPECT_EQ(events(), (Events{"activated grdCells", "click grdCells 1,5 at 25,45 +5,5"}));
}

TEST_F(GridTest, only_the_visible_rows_are_painted_and_the_last_is_cut_at_the_content_edge) {
  auto grid = make<CellGrid>(20, {-1});
  grid->set_rect({10, 10}, {100, 90});  // 4.5 rows
  grid->vertical_bar().set_position(3, false);
  // Row 7 becomes the cursor, painted yellow.
  grid->set_position(0, 7);
  // A first full paint, so that after drawn is cleared only the repaint below is recorded.
  controls_test::grab(form_);
  grid->drawn.clear();
  grid->repaint();
  const auto target = controls_test::grab(form_);
  // From first row 3, the 90 pixels hold rows 3..6 whole and the top half of row 7.
  const std::vector<std::pair<int, int>> expected{{0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}};
  EXPECT_EQ(grid->drawn, expected);
  // Row 7, the cursor (yellow), starts at 90 and is cut at 100, where the form's white begins.
  EXPECT_EQ(target->at(40, 99), controls_test::kYellow);
  EXPECT_EQ(target->at(40, 100), controls_test::kWhite);
  EXPECT_EQ(target->at(40, 89), controls_test::kWhite);
}

TEST_F(GridTest, a_header_is_drawn_above_the_rows_in_the_header_look) {
  auto grid = make<CellGrid>(2, {-1, -1}, 10);
  const auto target = controls_test::grab(form_);
  // The header band is y 10..20 across the whole width: (15,12) and (105,19) both land in it.
  EXPECT_EQ(target->at(15, 12), controls_test::kRed);
  EXPECT_EQ(target->at(105, 19), controls_test::kRed);
  // Cell (0, 0) is the cursor, which the cell model counts as highlighted too.
  EXPECT_EQ(target->at(15, 20), controls_test::kYellow);
  // Cell (1,0) is neither the cursor nor highlighted, so it keeps the plain look.
  EXPECT_EQ(target->at(65, 20), controls_test::kWhite);
}

TEST_F(GridTest, a_grid_whose_column_count_changed_without_update_stops_at_the_next_paint) {
  skin_test::FastDeathTests fast;
  auto grid = make<CellGrid>(3, {-1, -1});
  // Paints once with two columns, the count the grid last took in through update().
  controls_test::grab(form_);
  // The statement runs in the death test's child process, so neither the added column nor the
  // fatal paint reaches this grid; widths still holds two entries afterwards.
  EXPECT_DEATH(
      {
        grid->widths.push_back(-1);
        grid->repaint();
        controls_test::grab(form_);
      },
      skin_test::literally(skin_test::fatal_line(
          "ControlGrid::Painter::paint", "Number of items in grid grdCells had changed, but no refresh was called")));
  // With update the new column is laid out and painted.
  grid->widths.push_back(-1);
  grid->update();
  grid->drawn.clear();
  controls_test::grab(form_);
  EXPECT_EQ(grid->column_positions().size(), 4u);
  // Three columns of three rows each give 9 cells, and 3 columns give 4 positions.
  EXPECT_EQ(grid->drawn.size(), 9u);
}

}  // namespace
