#include "skin/controls/ControlList.h"

namespace skinner {

ControlList::ControlList(Container& container, std::u16string_view name, Mode mode, ListItemSource* source)
    : ControlGrid(container, name, mode), source_(source) {
  load_list();
}

ControlList::~ControlList() = default;

void ControlList::load() {
  ControlGrid::load();
  load_list();
}

void ControlList::load_list() {
  if (mode() == Mode::code) return;
  indent_ = get_scaled_int_property(u"Indent", 0);
}

// Without a source the list is one empty column, so that a source given later with its
// single column needs no new layout to paint.
int ControlList::row_count() { return source_ ? source_->row_count() : 0; }
int ControlList::column_count() { return source_ ? source_->column_count() : 1; }
int ControlList::column_width(int column) { return source_ ? source_->column_width(column) : -1; }

void ControlList::draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                            bool selected, bool highlighted) {
  if (source_) source_->draw_item(column, row, canvas, position, size, selected, highlighted);
}

void ControlList::on_selection_changed() {
  if (source_) source_->on_current_changed(get_current());
  ControlGrid::on_selection_changed();
}

}  // namespace skinner
