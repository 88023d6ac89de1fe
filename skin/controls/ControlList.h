// The grid the forms and the drop-down use for lists of items drawn by their owner: one row
// current at a time, the rows, columns and drawing coming from an item source.
#pragma once
#include <string_view>
#include "skin/controls/ControlGrid.h"

namespace skinner {

// The owner of a list's items.
class ListItemSource {
 public:
  virtual ~ListItemSource() = default;
  virtual void draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                         bool selected, bool highlighted) = 0;
  virtual int row_count() = 0;
  virtual int column_count() = 0;
  // The list's current row changed (by pen, key or program), before the list raises
  // on_item_activated.
  virtual void on_current_changed(int row) = 0;
  virtual int column_width(int column) = 0;
};

class ControlList : public ControlGrid, public ListSelectionModel {
 public:
  // The source is not owned; it may be null until set_item_source.
  ControlList(Container& container, std::u16string_view name, Mode mode, ListItemSource* source);
  ~ControlList() override;

  // The grid's load and "Indent".
  void load() override;

  int row_count() override;
  int column_count() override;
  int column_width(int column) override;
  void draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                 bool selected, bool highlighted) override;
  // The source's on_current_changed first, then the grid's notification.
  void on_selection_changed() override;

  ListItemSource* item_source() const { return source_; }
  void set_item_source(ListItemSource* source) { source_ = source; }
  // Extra left inset of item text ("Indent", scaled).
  int indent() const { return indent_; }

 private:
  void load_list();

  ListItemSource* source_;
  int indent_ = 0;
};

}  // namespace skinner
