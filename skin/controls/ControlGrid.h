// Rows of cells inside a scroll view: the column layout, the painting of the visible rows
// through a code-made painter child, scrolling, and the turning of pen and key input into
// moves of a selection model and events for the form.
//
// The selection lives in a model that every concrete grid carries as a virtual base, so one
// grid engine serves three shapes: the current cell (SelectionModel itself), the current row
// (ListSelectionModel: lists) and the current column (ColumnSelectionModel: a tab header).
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>
#include "base/ActiveScheduler.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlScrollBar.h"

namespace skinner {

// What a grid's cell events carry (as a `const CellEvent*` in the Listener's value word).
struct CellEvent {
  int column = -1;
  int row = -1;
  liba::Point offset;  // the pen inside the cell
  liba::Point point;   // the pen in form coordinates
  int flags = 0;       // the pen flag word
};

// The cell model. Counts, notifications and scrolling come from the grid that carries it.
// Rows and columns are "none" at -1; a row equal to row_count() is a tap below the last row.
class SelectionModel {
 public:
  SelectionModel() = default;
  virtual ~SelectionModel() = default;
  SelectionModel(const SelectionModel&) = delete;
  SelectionModel& operator=(const SelectionModel&) = delete;

  virtual int row_count() = 0;
  virtual int column_count() = 0;
  // The cell model: the cell equal to the position pair.
  virtual bool is_selected(int column, int row);
  // The cell model makes the touched cell current when it exists.
  virtual void on_press(int column, int row);
  virtual void on_drag(int column, int row);
  virtual void on_release(int column, int row);
  virtual void on_context_press(int column, int row);
  virtual void on_context_release(int column, int row);
  // Rows at+1 .. at+count were inserted / removed (`at` is the row before the block). The
  // list model moves its current row with its item, or to none when the item went, without
  // notifying: the owner that changed its rows calls the grid's update.
  virtual void on_rows_inserted(int at, int count);
  virtual void on_rows_removed(int at, int count);
  // Stores the cell under the pen; a change runs on_highlight_changed.
  virtual void set_highlight(int column, int row);
  // The cell model: the same test as is_selected (the pen's highlight marks no cell).
  virtual bool is_highlighted(int column, int row);
  virtual int highlight_column() const { return highlight_column_; }
  virtual int highlight_row() const { return highlight_row_; }
  // (column, row) of the cursor cell; x is the column, y the row.
  virtual liba::Point get_cursor_cell();
  // A key of the model's table; whether it was taken.
  virtual bool on_key(int key);
  virtual void on_selection_changed() = 0;
  virtual void on_highlight_changed() = 0;
  virtual void show_column(int column) = 0;
  virtual void show_row(int row) = 0;

  // Nothing when unchanged; otherwise stores the pair and runs on_selection_changed.
  void set_position(int column, int row);
  // As set_position, only when both lie inside the counts; whether it did.
  bool set_position_inside(int column, int row);
  // x column, y row; (0, 0) at construction.
  const liba::Point& get_position() const { return position_; }

 private:
  liba::Point position_{0, 0};
  int highlight_column_ = -1;
  int highlight_row_ = -1;
};

// The current row (-1 = none at construction).
class ListSelectionModel : public virtual SelectionModel {
 public:
  bool is_selected(int column, int row) override;
  bool is_highlighted(int column, int row) override;
  liba::Point get_cursor_cell() override;
  bool on_key(int key) override;
  void on_press(int column, int row) override;
  void on_drag(int column, int row) override;
  void on_context_press(int column, int row) override;
  void on_rows_inserted(int at, int count) override;
  void on_rows_removed(int at, int count) override;

  // Nothing when unchanged; otherwise stores it, runs on_selection_changed and shows the row
  // when it exists.
  void set_current(int row);
  int get_current() const { return current_; }

 private:
  int current_ = -1;
};

// The current column (-1 = none at construction).
class ColumnSelectionModel : public virtual SelectionModel {
 public:
  bool is_selected(int column, int row) override;
  bool is_highlighted(int column, int row) override;
  liba::Point get_cursor_cell() override;
  bool on_key(int key) override;
  void on_press(int column, int row) override;
  void on_drag(int column, int row) override;

  // Nothing when unchanged; otherwise stores it, runs on_selection_changed and shows the
  // column when it exists.
  void set_current_column(int column);
  int get_current_column() const { return current_column_; }

 private:
  int current_column_ = -1;
};

class ControlGrid : public ControlScrollView, public virtual SelectionModel, public os::TimerListener {
 public:
  class Painter;

  // The flag is kept for callers and not used.
  ControlGrid(Container& container, std::u16string_view name, Mode mode, bool flag = false);
  ~ControlGrid() override;

  // ---- Control operations the grid refines ----
  // Background picture, then the children (painter, bars).
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  // The action key is never handled, so that a form's Enter button still acts on it; held
  // for 0.5 s it raises one on_item_context per press for the cursor cell. The menu key raises
  // it at once. Other keys go to the model; one it does not take is left to the container,
  // where Up and Down move the focus.
  bool on_key_down(int key) override;
  bool on_key_up(int key) override;
  // Lays the columns and the bars out, even when the rectangle is unchanged. Until the first
  // set_rect or update after construction, the first paint, pen or key event, hit test or
  // scrolling call lays the grid out.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  // A held action key no longer reaches the grid: its hold timer stops.
  void on_focus_lost() override;
  void load() override;
  // A position change of one of the grid's own bars repaints the grid, then passes on.
  bool on_notify_12(Control* sender) override;

  // ---- The grid family's operations ----
  // By default the picture of the item look, or of the header look, over the cell.
  virtual void draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                         bool selected, bool highlighted);
  virtual void draw_header(int column, Canvas& canvas, const liba::Point& position, const liba::Point& size);
  virtual void on_item_clicked(const CellEvent& event);    // on_notify_2
  virtual void on_item_context(const CellEvent& event);    // on_notify_4
  virtual void on_header_clicked(const CellEvent& event);  // on_notify_17
  virtual void on_header_context(const CellEvent& event);  // on_notify_18
  virtual void on_cell_edited(const CellEvent& event);     // on_notify_9
  virtual void on_indent_pressed(const CellEvent& event);  // nothing
  virtual int row_indent(int row);                         // 0
  virtual int row_height();                                // ItemHeight
  virtual int header_height();                             // 0
  // A width of 0 or more is fixed pixels; a negative one is a share of the spare width.
  virtual int column_width(int column);  // -1
  virtual const StateLook& get_item_look(bool selected, bool highlighted) const;
  const StateLook& get_header_look() const;

  // ---- SelectionModel notifications and scrolling ----
  // Raises on_item_activated (the grid as sender) and repaints.
  void on_selection_changed() override;
  // Raises on_notify_20 and repaints.
  void on_highlight_changed() override;
  void show_column(int column) override;
  void show_row(int row) override;

  // Re-lays out (apply_rect) and repaints; the owner calls it after the number of rows or
  // columns changed.
  void update();

  // ---- Layout ----
  int item_height() const { return item_height_; }
  // The item text insets ("BorderMin", "BorderMax"), for the owners' item drawing. Skins
  // rely on these keys also setting the view's content insets (where BorderMax defaults to
  // BorderMin): one value drives both.
  const liba::Point& item_border_min() const { return item_border_min_; }
  const liba::Point& item_border_max() const { return item_border_max_; }
  // columns + 1 entries; the last is the total width.
  const std::vector<int>& column_positions() const { return column_positions_; }
  int first_visible_row() const;
  int horizontal_offset() const;
  // Whole rows that fit below the header (at least 1).
  int visible_rows();
  // In content coordinates; -1 for none (columns), row_count() for none below the rows.
  int column_at(int x);
  int row_at(int y);
  // The cell's rectangle in form coordinates.
  liba::Point cell_position(int column, int row);
  liba::Point cell_size(int column, int row);
  Painter& painter() const { return *painter_; }

  // ---- Hold timer ----
  void on_event(os::Timer& source, int data) override;

 private:
  void load_grid();
  void layout_columns();
  void ensure_layout();
  // on_item_context for the cursor cell (the menu key and the held action key).
  void raise_cursor_context();

  Picture normal_;
  Picture highlighted_;
  Picture disabled_;
  int item_height_ = 40;
  std::vector<int> column_positions_;
  std::unique_ptr<os::Timer> hold_timer_;
  StateLook item_normal_;
  StateLook item_selection_;
  StateLook item_highlight_;
  StateLook item_selection_highlight_;
  StateLook header_normal_;
  Painter* painter_ = nullptr;  // owned
  liba::Point item_border_min_;
  liba::Point item_border_max_;
  int press_zone_ = 0;
  int context_zone_ = 0;
  bool context_press_ = false;
  bool laid_out_ = false;
  bool hold_armed_ = false;  // one context event per press of the action key
  bool apps_held_ = false;   // and of the menu key
};

}  // namespace skinner
