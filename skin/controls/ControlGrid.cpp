/*
 * Implements a scrolled grid of cells together with the selection models that decide which cell is
 * current and highlighted. The grid owns a private Painter control that covers the content area,
 * draws the header and the visible rows, and turns pen presses, drags, releases and context
 * gestures into model calls and cell events. layout_columns computes column_positions_ and the
 * scroll bar ranges, and every geometry query first calls ensure_layout so it sees current
 * positions. After the column count changes, the grid must lay out again, through update or
 * set_rect, before it paints. Keys go to the model's on_key, while the action and apps keys raise
 * context events for the cursor cell.
 */
#include "skin/controls/ControlGrid.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/Log.h"
#include "skin/Container.h"
#include "skin/menu/MenuEntries.h"
#include "win32/window.h"

namespace skinner {
namespace {

// How long the action key must stay down before the hold timer raises a context event for the
// cursor cell; releasing it sooner cancels the timer in on_key_up.
constexpr double kHoldSeconds = 0.5;

// Where a pen point lies inside a grid.
enum Zone : int { OUTSIDE = 0, HEADER = 1, ROWS = 2 };

// Saturates a 64-bit sum into int range, so a total of 3,000,000,000 pixels becomes INT_MAX
// instead of wrapping to a negative width.
int clamp_to_int(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reads picture, font and colour under the same skin key, each falling back to the matching part
// of `fallback`.
StateLook read_look(const Control& control, std::u16string_view key, const StateLook& fallback) {
  return {control.get_picture_property(key, fallback.picture), control.get_font_property(key, fallback.font),
          control.get_color_property(key, fallback.colour)};
}

// Passes the event's address as the notification value, so a receiver can only read it while the
// notify call runs, because the event lives in the caller's frame.
std::intptr_t event_value(const CellEvent& event) { return reinterpret_cast<std::intptr_t>(&event); }

}  // namespace

// ---- SelectionModel: the cell model ----

bool SelectionModel::is_selected(int column, int row) { return column == position_.x && row == position_.y; }

// A plain cell model highlights exactly the cell it has selected.
bool SelectionModel::is_highlighted(int column, int row) { return is_selected(column, row); }

// Presses and drags outside the grid's cells are ignored by set_position_inside, so the position
// stays where it was.
void SelectionModel::on_press(int column, int row) { set_position_inside(column, row); }
void SelectionModel::on_drag(int column, int row) { set_position_inside(column, row); }
void SelectionModel::on_release(int, int) {}
void SelectionModel::on_context_press(int, int) {}
void SelectionModel::on_context_release(int, int) {}
void SelectionModel::on_rows_inserted(int, int) {}
void SelectionModel::on_rows_removed(int, int) {}

// Listeners hear only real changes; setting the same cell twice raises on_highlight_changed once.
void SelectionModel::set_highlight(int column, int row) {
  if (column == highlight_column_ && row == highlight_row_) return;
  highlight_column_ = column;
  highlight_row_ = row;
  on_highlight_changed();
}

liba::Point SelectionModel::get_cursor_cell() { return position_; }

// Works from position_, which is -1 on an axis before any cell is chosen: from row -1, UP and DOWN
// both land on row 0, and DOWN also goes to row 0 while no column is chosen. Moves clamp at the
// edges and then scroll the new cell into view.
bool SelectionModel::on_key(int key) {
  const int rows = row_count();
  const int columns = column_count();
  if (rows <= 0 || columns <= 0) return false;
  int column = position_.x;
  int row = position_.y;
  switch (key) {
    case key::UP:
      row = row < 0 ? 0 : std::max(row - 1, 0);
      break;
    case key::DOWN:
      if (column < 0)
        row = 0;
      else
        row = row < 0 ? 0 : std::min(row + 1, rows - 1);
      break;
    case key::LEFT:
      column = column < 0 ? 0 : std::max(column - 1, 0);
      break;
    case key::RIGHT:
      column = column < 0 ? 0 : std::min(column + 1, columns - 1);
      break;
    case key::HOME:
      column = 0;
      break;
    case key::END:
      column = columns - 1;
      break;
    default:
      return false;
  }
  set_position(column, row);
  set_highlight(column, row);
  show_column(column);
  show_row(row);
  return true;
}

void SelectionModel::set_position(int column, int row) {
  if (column == position_.x && row == position_.y) return;
  position_ = {column, row};
  on_selection_changed();
}

bool SelectionModel::set_position_inside(int column, int row) {
  if (column < 0 || column >= column_count() || row < 0 || row >= row_count()) return false;
  set_position(column, row);
  return true;
}

// ---- ListSelectionModel ----

bool ListSelectionModel::is_selected(int, int row) { return current_ >= 0 && row == current_; }

bool ListSelectionModel::is_highlighted(int, int row) { return row >= 0 && row == highlight_row(); }

liba::Point ListSelectionModel::get_cursor_cell() { return {-1, current_}; }

// UP/PAGE_UP at row 0 and DOWN/PAGE_DOWN at the last row return false so the key passes on;
// otherwise each moves one row, and from no current row (-1) lands on row 0.
bool ListSelectionModel::on_key(int key) {
  const int rows = row_count();
  if (rows <= 0) return false;
  int row = current_;
  switch (key) {
    case key::UP:
    case key::PAGE_UP:
      // At the first row the key is the form's: the focus moves back.
      if (row == 0) return false;
      // With row between 1 and rows - 1 this is row - 1; the min only matters if current_ is past
      // the end after rows were removed.
      row = row < 0 ? 0 : std::min(row - 1, rows - 1);
      break;
    case key::DOWN:
    case key::PAGE_DOWN:
      if (row >= rows - 1) return false;
      row = row < 0 ? 0 : row + 1;
      break;
    case key::HOME:
      row = 0;
      break;
    case key::END:
      row = rows - 1;
      break;
    default:
      return false;
  }
  set_current(row);
  // A key move leaves no row under the pen's highlight.
  set_highlight(-1, -1);
  show_row(row);
  return true;
}

// Press, drag and context press all select the row under the pen only when it is a real row;
// row_at returns row_count() below the last row, which is refused here.
void ListSelectionModel::on_press(int, int row) {
  if (row >= 0 && row < row_count()) set_current(row);
}

void ListSelectionModel::on_drag(int, int row) {
  if (row >= 0 && row < row_count()) set_current(row);
}

void ListSelectionModel::on_context_press(int, int row) {
  if (row >= 0 && row < row_count()) set_current(row);
}

// Shifts the current row down by `count` when rows are inserted before it, so the same item stays
// current.
void ListSelectionModel::on_rows_inserted(int at, int count) {
  if (current_ > at) current_ += count;
}

void ListSelectionModel::on_rows_removed(int at, int count) {
  if (current_ > at + count)
    current_ -= count;
  else if (current_ > at)
    current_ = -1;
}

// Setting -1 clears the current row; only a row inside the list is scrolled into view.
void ListSelectionModel::set_current(int row) {
  if (row == current_) return;
  current_ = row;
  on_selection_changed();
  if (row >= 0 && row < row_count()) show_row(row);
}

// ---- ColumnSelectionModel ----

bool ColumnSelectionModel::is_selected(int column, int) { return current_column_ >= 0 && column == current_column_; }

bool ColumnSelectionModel::is_highlighted(int column, int) { return column >= 0 && column == highlight_column(); }

liba::Point ColumnSelectionModel::get_cursor_cell() { return {current_column_, -1}; }

// Only LEFT, RIGHT, HOME and END move the current column; with no current column, LEFT and RIGHT
// both start at column 0. The key is ignored while the grid has no rows.
bool ColumnSelectionModel::on_key(int key) {
  const int columns = column_count();
  if (row_count() <= 0 || columns <= 0) return false;
  int column = current_column_;
  switch (key) {
    case key::LEFT:
      column = column < 0 ? 0 : std::max(column - 1, 0);
      break;
    case key::RIGHT:
      column = column < 0 ? 0 : std::min(column + 1, columns - 1);
      break;
    case key::HOME:
      column = 0;
      break;
    case key::END:
      column = columns - 1;
      break;
    default:
      return false;
  }
  set_current_column(column);
  set_highlight(-1, -1);
  show_column(column);
  return true;
}

void ColumnSelectionModel::on_press(int column, int) {
  if (column >= 0 && column < column_count()) set_current_column(column);
}

void ColumnSelectionModel::on_drag(int column, int) {
  if (column >= 0 && column < column_count()) set_current_column(column);
}

// Mirrors ListSelectionModel::set_current for columns: notify on change, then scroll an existing
// column into view.
void ColumnSelectionModel::set_current_column(int column) {
  if (column == current_column_) return;
  current_column_ = column;
  on_selection_changed();
  if (column >= 0 && column < column_count()) show_column(column);
}

// ---- The painter ----

// Covers the content rectangle: paints the visible rows and turns the pen into model moves
// and cell events. Its points are form coordinates.
class ControlGrid::Painter final : public Control {
 public:
  // Made in code mode inside the grid's inner container, so it reads no skin properties; the grid
  // holds it through a raw pointer and deletes it.
  explicit Painter(ControlGrid& grid) : Control(grid.inner(), u"", Mode::code), grid_(grid) {
    // Tap-and-hold must reach the grid as context events.
    set_gestures(true);
    set_want_focus(false);
  }

  bool paint(Canvas& canvas, const liba::Point&, const liba::Point&) override {
    ControlGrid& grid = grid_;
    // Layout comes first so column_positions_ and the scroll positions used below are current.
    grid.ensure_layout();
    const liba::Point origin = grid.content_position();
    const liba::Point extent = grid.content_size();
    canvas.push_clip(origin, extent);
    const int columns = std::max(grid.column_count(), 0);
    const std::vector<int>& positions = grid.column_positions_;
    // column_positions_ holds one more entry than there are columns, the last being the right
    // edge; a count that no longer matches means columns changed without a new layout, which stops
    // the program here.
    if (positions.size() != static_cast<std::size_t>(columns) + 1) {
      std::u16string message = u"Number of items in grid ";
      message.append(grid.id()).append(u" had changed, but no refresh was called");
      os::fatal_error(u"ControlGrid::Painter::paint", message);
    }
    // Column x positions are shifted left by the horizontal scroll position, and rows start at the
    // first visible row just below the header.
    const int offset = grid.horizontal_offset();
    const int header = grid.header_height();
    if (header > 0)
      for (int column = 0; column < columns; ++column)
        grid.draw_header(column, canvas, {origin.x + positions[column] - offset, origin.y},
                         {positions[column + 1] - positions[column], header});
    const int row_height = grid.row_height();
    const int rows = grid.row_count();
    const int bottom = origin.y + extent.y;
    if (row_height > 0) {
      int y = origin.y + header;
      // Stops at the last row or at the content's bottom edge, whichever comes first, so only
      // visible rows are drawn.
      for (int row = grid.first_visible_row(); row < rows && y < bottom; ++row, y += row_height)
        for (int column = 0; column < columns; ++column)
          grid.draw_item(column, row, canvas, {origin.x + positions[column] - offset, y},
                         {positions[column + 1] - positions[column], row_height}, grid.is_selected(column, row),
                         grid.is_highlighted(column, row));
    }
    canvas.pop_clip();
    return true;
  }

  // Highlights the cell under the pen only inside the rows; a drag reaches the model only when the
  // press started in the rows.
  void on_pointer_move(const liba::Point& point) override {
    ControlGrid& grid = grid_;
    grid.ensure_layout();
    const liba::Point local = local_of(point);
    const int column = grid.column_at(local.x);
    const int row = grid.row_at(local.y);
    if (zone_at(local) == ROWS)
      grid.set_highlight(column, row);
    else
      grid.set_highlight(-1, -1);
    if (grid.press_zone_ == ROWS) grid.on_drag(column, row);
  }

  void on_pointer_leave(const liba::Point&) override { grid_.set_highlight(-1, -1); }

  // Remembers where the press began, so on_pointer_up and on_pointer_move can tell a row press
  // from a header press.
  void on_pointer_down(const liba::Point& point, int flag) override {
    ControlGrid& grid = grid_;
    grid.ensure_layout();
    const liba::Point local = local_of(point);
    const int zone = zone_at(local);
    grid.press_zone_ = zone;
    if (zone != ROWS) return;
    const CellEvent event = event_at(point, flag, zone);
    // Only column 0 has an indent; a press left of it (offset.x < indent) goes to
    // on_indent_pressed instead of selecting.
    const int indent = event.column == 0 ? grid.row_indent(event.row) : 0;
    if (indent > 0 && event.offset.x < indent)
      grid.on_indent_pressed(event);
    else
      grid.on_press(event.column, event.row);
  }

  // A header click needs both press and release on the header; a row press always gets on_release,
  // but on_item_clicked only if the pen is lifted inside the rows.
  void on_pointer_up(const liba::Point& point, int flag) override {
    ControlGrid& grid = grid_;
    grid.ensure_layout();
    const int started = grid.press_zone_;
    grid.press_zone_ = OUTSIDE;
    const int zone = zone_at(local_of(point));
    const CellEvent event = event_at(point, flag, zone);
    if (started == HEADER && zone == HEADER) {
      grid.on_header_clicked(event);
    } else if (started == ROWS) {
      grid.on_release(event.column, event.row);
      // Lifting the pen outside the rows cancels the click.
      if (zone == ROWS) grid.on_item_clicked(event);
    }
  }

  // A context press outside the content is ignored and leaves context_press_ unset, so its release
  // is ignored too.
  void on_context_down(const liba::Point& point, int flag) override {
    ControlGrid& grid = grid_;
    grid.ensure_layout();
    const int zone = zone_at(local_of(point));
    if (zone == OUTSIDE) return;
    grid.context_press_ = true;
    grid.context_zone_ = zone;
    if (zone != ROWS) return;
    const CellEvent event = event_at(point, flag, zone);
    grid.on_context_press(event.column, event.row);
  }

  // A header context event fires wherever the gesture started; an item context event needs both
  // its start and end in the rows.
  void on_context_up(const liba::Point& point, int flag) override {
    ControlGrid& grid = grid_;
    if (!grid.context_press_) return;
    grid.ensure_layout();
    grid.context_press_ = false;
    const int started = grid.context_zone_;
    const int zone = zone_at(local_of(point));
    const CellEvent event = event_at(point, flag, zone);
    if (started == ROWS) grid.on_context_release(event.column, event.row);
    if (zone == HEADER)
      grid.on_header_context(event);
    else if (zone == ROWS && started == ROWS)
      grid.on_item_context(event);
  }

 private:
  // Converts form coordinates to content coordinates, which are not yet shifted by the scroll
  // positions.
  liba::Point local_of(const liba::Point& point) const {
    const liba::Point& origin = grid_.content_position();
    return {point.x - origin.x, point.y - origin.y};
  }

  // Header and rows lie inside the content; a pen beside the rows is outside them.
  int zone_at(const liba::Point& local) const {
    const liba::Point& extent = grid_.content_size();
    if (local.x < 0 || local.x >= extent.x || local.y < 0 || local.y >= extent.y) return OUTSIDE;
    return local.y < grid_.header_height() ? HEADER : ROWS;
  }

  // Builds the event with the cell's column and row and the pen's offset from that cell's top-left
  // corner. A header event keeps CellEvent's default row and measures from the content's top edge,
  // and a point beside all columns measures x from the content's left edge.
  CellEvent event_at(const liba::Point& point, int flag, int zone) const {
    ControlGrid& grid = grid_;
    const liba::Point local = local_of(point);
    const liba::Point& origin = grid.content_position();
    CellEvent event;
    event.column = grid.column_at(local.x);
    const int header = grid.header_height();
    liba::Point cell{origin.x, origin.y};
    if (event.column >= 0)
      cell.x = origin.x + grid.column_positions_[static_cast<std::size_t>(event.column)] - grid.horizontal_offset();
    if (zone != HEADER) {
      event.row = grid.row_at(local.y);
      cell.y = origin.y + header + (event.row - grid.first_visible_row()) * grid.row_height();
    }
    event.offset = {point.x - cell.x, point.y - cell.y};
    event.point = point;
    event.flags = flag;
    return event;
  }

  ControlGrid& grid_;
};

// ---- ControlGrid ----

ControlGrid::ControlGrid(Container& container, std::u16string_view name, Mode mode, bool)
    : ControlScrollView(container, name, mode), hold_timer_(std::make_unique<os::Timer>(*this)) {
  // The painter is created before load_grid, so the grid's skin looks exist only after it.
  painter_ = new Painter(*this);
  load_grid();
}

// Releases the timer made on this grid first, then the painter the grid owns.
ControlGrid::~ControlGrid() {
  hold_timer_.reset();
  delete painter_;
  painter_ = nullptr;
}

void ControlGrid::load() {
  ControlScrollView::load();
  load_grid();
  // Skin values such as ItemHeight change the layout, so the rectangle is applied again after a
  // reload.
  apply_rect();
}

// Looks fall back in a chain: selection-highlight uses selection, which uses normal, and highlight
// and header use normal too.
void ControlGrid::load_grid() {
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  item_height_ = get_scaled_int_property(u"ItemHeight", 40);
  item_border_min_ = get_point_property(u"BorderMin", {0, 0});
  item_border_max_ = get_point_property(u"BorderMax", {0, 0});
  item_normal_ = read_look(*this, u"ItemNormal", StateLook{});
  item_selection_ = read_look(*this, u"ItemSelection", item_normal_);
  item_highlight_ = read_look(*this, u"ItemHighlight", item_normal_);
  item_selection_highlight_ = read_look(*this, u"ItemSelectionHighlight", item_selection_);
  header_normal_ = read_look(*this, u"HeaderNormal", item_normal_);
  normal_ = get_picture_property(u"Normal", Picture());
  highlighted_ = get_picture_property(u"Highlighted", normal_);
  disabled_ = get_picture_property(u"Disabled", normal_);
}

// ---- Layout ----

void ControlGrid::set_rect(const liba::Point& position, const liba::Point& size) {
  // The painter and the bars are placed by the layout, not by their anchors.
  set_rect_without_layout(position, size);
  layout_columns();
}

// Call after the rows or columns change, so the layout and column positions catch up before the
// next paint.
void ControlGrid::update() {
  apply_rect();
  repaint();
}

// laid_out_ is set at the start of layout_columns; later calls skip layout until something lays
// out again.
void ControlGrid::ensure_layout() {
  if (!laid_out_) layout_columns();
}

// A column width of zero or more is fixed pixels; a negative width is a share of the room the
// fixed columns leave. For content 300 wide with widths 100, -1 and -2, spare is 200 and shares is
// -3: the first share gets -1 * 200 / -3 = 66 and the last gets 200 - 66 = 134, giving positions
// 0, 100, 166, 300.
void ControlGrid::layout_columns() {
  laid_out_ = true;
  const int rows = std::max(row_count(), 0);
  const int columns = std::max(column_count(), 0);
  const int height = row_height();
  const int header = header_height();

  std::vector<int> widths(static_cast<std::size_t>(columns));
  std::int64_t fixed = 0;
  std::int64_t shares = 0;
  int last_share = -1;
  for (int column = 0; column < columns; ++column) {
    const int width = column_width(column);
    widths[static_cast<std::size_t>(column)] = width;
    if (width >= 0) {
      fixed += width;
    } else {
      shares += width;
      last_share = column;
    }
  }

  // The painter's content is as wide as the fixed columns and as tall as the header plus every
  // row; the width the view then gives is what the shares divide.
  layout_content(painter_, {clamp_to_int(fixed), clamp_to_int(std::int64_t{header} + std::int64_t{rows} * height)});
  const int content_width = content_size().x;
  std::int64_t spare = content_width - fixed;
  // When fixed columns fill or overflow the width, every share column is 0 wide.
  if (spare < 1) spare = 0;

  column_positions_.assign(static_cast<std::size_t>(columns) + 1, 0);
  std::int64_t x = 0;
  std::int64_t shared = 0;
  for (int column = 0; column < columns; ++column) {
    const int width = widths[static_cast<std::size_t>(column)];
    if (width >= 0) {
      x += width;
    } else if (column == last_share) {
      // The last share takes what the others left, so the shares fill the width exactly.
      x += spare - shared;
    } else {
      const std::int64_t part = std::int64_t{width} * spare / shares;
      shared += part;
      x += part;
    }
    column_positions_[static_cast<std::size_t>(column) + 1] = clamp_to_int(x);
  }

  // The vertical bar scrolls in rows, with a page of whole rows below the header; the horizontal
  // bar scrolls in pixels over the total column width. With no row height the bars keep their old
  // ranges.
  if (height > 0) {
    vertical_bar().set_range(0, rows);
    vertical_bar().set_page((content_size().y - header) / height);
    horizontal_bar().set_range(0, column_positions_.back());
    horizontal_bar().set_page(content_width);
  }
  place_bars();
}

int ControlGrid::first_visible_row() const { return vertical_bar().get_position(); }

int ControlGrid::horizontal_offset() const { return horizontal_bar().get_position(); }

// Never returns less than 1, so show_row always has a page to keep a row in.
int ControlGrid::visible_rows() {
  ensure_layout();
  const int height = row_height();
  if (height <= 0) return 1;
  return std::max((content_size().y - header_height()) / height, 1);
}

// Adds the scroll offset, then upper_bound finds the first edge past the point: with positions 0,
// 100, 166, 300 and at = 120 it points at 166, index 2, so column 1. Equal edges of a 0-wide
// column are passed over, and points before the first or at the last edge give -1.
int ControlGrid::column_at(int x) {
  ensure_layout();
  if (x < 0 || column_positions_.size() < 2) return -1;
  const std::int64_t at = std::int64_t{x} + horizontal_offset();
  if (at < column_positions_.front() || at >= column_positions_.back()) return -1;
  const auto next = std::upper_bound(column_positions_.begin(), column_positions_.end(), at);
  return static_cast<int>(next - column_positions_.begin()) - 1;
}

// A point in the header gives the first visible row, and one below the last row, or with no row
// height, gives row_count(), which callers treat as no row.
int ControlGrid::row_at(int y) {
  ensure_layout();
  const int rows = row_count();
  const int header = header_height();
  const int height = row_height();
  const int first = first_visible_row();
  if (y < header) return first;
  if (height <= 0) return rows;
  const std::int64_t row = std::int64_t{first} + (y - header) / height;
  return row >= rows ? rows : static_cast<int>(row);
}

// A column or row outside the grid places that coordinate one fifth into the content, which gives
// the list model's cursor column -1 a point to report.
liba::Point ControlGrid::cell_position(int column, int row) {
  ensure_layout();
  const liba::Point& origin = content_position();
  const liba::Point& extent = content_size();
  liba::Point position{origin.x + extent.x / 5, origin.y + extent.y / 5};
  if (column >= 0 && static_cast<std::size_t>(column) + 1 < column_positions_.size())
    position.x = origin.x + column_positions_[static_cast<std::size_t>(column)] - horizontal_offset();
  if (row >= 0 && row < row_count())
    position.y = origin.y + header_height() + (row - first_visible_row()) * row_height();
  return position;
}

// Out-of-range columns or rows measure 0 on that axis.
liba::Point ControlGrid::cell_size(int column, int row) {
  ensure_layout();
  liba::Point size{0, 0};
  if (column >= 0 && static_cast<std::size_t>(column) + 1 < column_positions_.size())
    size.x =
        column_positions_[static_cast<std::size_t>(column) + 1] - column_positions_[static_cast<std::size_t>(column)];
  if (row >= 0 && row < row_count()) size.y = row_height();
  return size;
}

// ---- Painting ----

bool ControlGrid::paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  ensure_layout();
  // Disabled takes precedence over under-pointer; both pictures default to Normal in load_grid.
  const Picture& background = !is_enabled() ? disabled_ : is_under_pointer() ? highlighted_ : normal_;
  background.draw(canvas, this->position(), this->size());
  ControlScrollView::paint(canvas, position, size);
  return true;
}

void ControlGrid::draw_item(int, int, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                            bool selected, bool highlighted) {
  get_item_look(selected, highlighted).picture.draw(canvas, position, size);
}

void ControlGrid::draw_header(int, Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  get_header_look().picture.draw(canvas, position, size);
}

// Selection combined with highlight has its own look; otherwise selection beats highlight.
const StateLook& ControlGrid::get_item_look(bool selected, bool highlighted) const {
  if (selected && highlighted) return item_selection_highlight_;
  if (selected) return item_selection_;
  if (highlighted) return item_highlight_;
  return item_normal_;
}

const StateLook& ControlGrid::get_header_look() const { return header_normal_; }

// ---- Events ----

void ControlGrid::on_item_clicked(const CellEvent& event) { on_notify_2(this, event_value(event)); }
void ControlGrid::on_item_context(const CellEvent& event) { on_notify_4(this, event_value(event)); }
void ControlGrid::on_header_clicked(const CellEvent& event) { on_notify_17(this, event_value(event)); }
void ControlGrid::on_header_context(const CellEvent& event) { on_notify_18(this, event_value(event)); }
void ControlGrid::on_cell_edited(const CellEvent& event) { on_notify_9(this, event_value(event)); }
void ControlGrid::on_indent_pressed(const CellEvent&) {}
int ControlGrid::row_indent(int) { return 0; }
// These defaults give no indent, no header and one equal share per column (-1), with rows
// ItemHeight tall.
int ControlGrid::row_height() { return item_height_; }
int ControlGrid::header_height() { return 0; }
int ControlGrid::column_width(int) { return -1; }

// When a scroll bar is the sender the grid repaints, since first_visible_row and horizontal_offset
// read the bars' positions.
bool ControlGrid::on_notify_12(Control* sender) {
  if (sender == &vertical_bar() || sender == &horizontal_bar()) repaint();
  return ControlScrollView::on_notify_12(sender);
}

void ControlGrid::on_selection_changed() {
  on_item_activated(this);
  repaint();
}

void ControlGrid::on_highlight_changed() {
  on_notify_20(this, 0);
  repaint();
}

// Scrolls as little as needed: with a page of 5 and row 10 first, row 17 makes row 13 first, so 17
// is the last row shown.
void ControlGrid::show_row(int row) {
  const int page = visible_rows();
  const int first = first_visible_row();
  if (row < first)
    vertical_bar().set_position(row, false);
  else if (row >= first + page)
    vertical_bar().set_position(row - page + 1, false);
}

// The right edge is fitted first and the left edge after it, so a column wider than the view shows
// its left side.
void ControlGrid::show_column(int column) {
  ensure_layout();
  if (column < 0 || static_cast<std::size_t>(column) + 1 >= column_positions_.size()) return;
  const int width = content_size().x;
  int offset = horizontal_offset();
  const int right = column_positions_[static_cast<std::size_t>(column) + 1];
  const int left = column_positions_[static_cast<std::size_t>(column)];
  if (right > offset + width) offset = right - width;
  if (left < offset) offset = left;
  horizontal_bar().set_position(offset, false);
}

// ---- Keys and the hold timer ----

bool ControlGrid::on_key_down(int key) {
  ensure_layout();
  // Only the first press arms the timer; if it fires before release, on_event raises a context
  // event for the cursor cell.
  if (key == key::ACTION) {
    // Auto-repeated presses of a held key do not start it again: one event per press.
    if (!hold_armed_) {
      hold_armed_ = true;
      hold_timer_->start(kHoldSeconds);
    }
    return false;
  }
  if (key == key::APPS) {
    // A held key repeats: one context event per press.
    if (apps_held_) return true;
    apps_held_ = true;
    const Listener* self = this;
    // A message loop may run inside this call; `self` is copied first so the grid can be checked
    // afterwards without touching its members.
    raise_cursor_context();
    // The form may have opened a menu, which ran a message loop: the grid may be gone, and
    // the menu may have taken the key's release.
    if (is_live_listener(self) && GetKeyState(VK_APPS) >= 0) apps_held_ = false;
    return true;
  }
  // The model has moved the cursor; applying the rectangle lays the grid out again before it
  // repaints.
  if (!on_key(key)) return false;
  apply_rect();
  repaint();
  return true;
}

bool ControlGrid::on_key_up(int key) {
  if (key == key::APPS) apps_held_ = false;
  if (key == key::ACTION) {
    hold_timer_->cancel();
    hold_armed_ = false;
  }
  return false;
}

// A release sent after the focus has left would not arrive, so losing the focus cancels the hold
// and clears both key flags.
void ControlGrid::on_focus_lost() {
  hold_timer_->cancel();
  hold_armed_ = false;
  apps_held_ = false;
  ControlScrollView::on_focus_lost();
}

void ControlGrid::on_event(os::Timer&, int) { raise_cursor_context(); }

// Builds a context event at the cursor cell's centre, from cell_position and cell_size, so the key
// path reports a point as a pen would.
void ControlGrid::raise_cursor_context() {
  const liba::Point cursor = get_cursor_cell();
  const liba::Point position = cell_position(cursor.x, cursor.y);
  const liba::Point size = cell_size(cursor.x, cursor.y);
  CellEvent event;
  event.column = cursor.x;
  event.row = cursor.y;
  event.offset = {size.x / 2, size.y / 2};
  event.point = {position.x + event.offset.x, position.y + event.offset.y};
  on_item_context(event);
}

}  // namespace skinner
