/*
 * Implements the month page. update(true) moves month_ to day 1 of the shown date's month.
 * MonthCalendar::update then derives the grid's shape from month_, counts each day's alarms and
 * quietly selects the shown date's cell. Cells the user chooses flow back through choose_cell into
 * the form's shown date. The arrows at the month's ends and the previous and next buttons move
 * month_ through step_month. MonthCalendar reads the page's private month_ and owner_ directly.
 */
#include "settings_app/schedule/PanelScheduleMonth.h"

#include <algorithm>
#include <string>

#include "base/Log.h"
#include "model/AppModel.h"
#include "settings_app/schedule/FormSchedule.h"
#include "skin/controls/TextDrawing.h"

namespace {

using skinner::Mode;

// The number's decimal digits as UTF-16, so -3 gives "-3".
std::u16string number_text(int value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

}  // namespace

PanelScheduleMonth::MonthCalendar::MonthCalendar(PanelScheduleMonth& page, std::u16string_view name)
    : ControlGrid(page.inner(), name, Mode::named), page_(page) {
  load_looks();
}

void PanelScheduleMonth::MonthCalendar::load() {
  ControlGrid::load();
  load_looks();
}

void PanelScheduleMonth::MonthCalendar::load_looks() {
  // The marked looks fall back: the colour to the normal item colour, and the selected picture to
  // the marked one.
  marked_ = get_picture_property(u"ItemNormalEx", skinner::Picture());
  marked_colour_ = get_color_property(u"ItemNormalEx", get_item_look(false, false).colour);
  marked_selected_ = get_picture_property(u"ItemSelectedEx", marked_);
  today_ = get_picture_property(u"today", skinner::Picture());
  disabled_colour_ = get_color_property(u"ColorDisabled", get_item_look(false, false).colour);
  const skinner::Font& font = get_item_look(false, false).font;
  int widest = 0;
  // Column 0 is 10 wider than the widest short day name.
  for (int day = 0; day < 7; ++day)
    widest = std::max(widest, skinner::measure_text(font, os::DateTime::day_name(day, false)).x);
  name_width_ = widest + 10;
}

void PanelScheduleMonth::MonthCalendar::update() {
  os::Log::get() << "PanelScheduleMonth::MonthCalendar::update()\n";
  const os::DateTime& month = page_.month_;
  // month_ is day 1, so its weekday is the row of day 1 in the first column.
  first_weekday_ = month.day_of_week();
  days_ = os::DateTime::days_in_month(month.year(), month.month());
  // Columns needed, rounded up: a 31-day month starting on weekday 5 needs (31 + 5 + 6) / 7 = 6.
  weeks_ = (days_ + first_weekday_ + 6) / 7;
  // One counter per day, rebuilt on every update.
  counts_.assign(static_cast<std::size_t>(days_), 0);
  if (const AppModel* model = AppModel::get_instance())
    for (int day = 1; day <= days_; ++day)
      counts_[day - 1] = static_cast<int>(
          std::count_if(model->get_alarms().begin(), model->get_alarms().end(),
                        [&](const Alarm& alarm) { return alarm.occurs_on(month.year(), month.month(), day); }));
  ControlGrid::update();
  const os::DateTime& shown = page_.owner_.get_date();
  if (shown.year() == month.year() && shown.month() == month.month()) {
    // The shown day's cell counted from column 1, row 0. With first weekday 5, day 10 is cell 14,
    // which is column 3, row 0, and day_of_cell maps that back to 10.
    const int cell = first_weekday_ + shown.day() - 1;
    select_quietly(cell / 7 + 1, cell % 7);
  } else {
    // When the shown date lies in another month, nothing is selected and the arrow keys start from
    // cell (1, 0).
    select_quietly(-1, -1);
  }
  repaint();
}

void PanelScheduleMonth::MonthCalendar::select_quietly(int column, int row) {
  // quiet_ stops on_selection_changed from writing this cell back as the shown date while the
  // selection is set.
  quiet_ = true;
  set_position(column, row);
  quiet_ = false;
}

int PanelScheduleMonth::MonthCalendar::column_width(int column) { return column == 0 ? name_width_ : -1; }

int PanelScheduleMonth::MonthCalendar::row_height() {
  const int height = size().y - view_border_min().y - view_border_max().y;
  // At least 1, so a grid that is not yet sized still has a positive row height.
  return std::max(height / 7, 1);
}

void PanelScheduleMonth::MonthCalendar::draw_item(int column, int row, skinner::Canvas& canvas,
                                                  const liba::Point& position, const liba::Point& size, bool selected,
                                                  bool highlighted) {
  const skinner::StateLook& look = get_item_look(selected, highlighted);
  // The row is the weekday index here.
  if (column == 0) {
    skinner::draw_text(canvas, look.font, os::DateTime::day_name(row, false), position, size, look.colour,
                       skinner::horizontal::LEFT, skinner::vertical::CENTER);
    return;
  }
  const int day = day_of_cell(column, row);
  const os::DateTime& month = page_.month_;
  if (day < 1 || day > days_) {
    look.picture.draw(canvas, position, size);
    // Days after the month count on from 1, so day 33 of a 31-day month shows 2. Days before it
    // count back from the previous month's length, so day -2 after a 30-day month shows 28.
    int shown = day - days_;
    if (day < 1) {
      os::DateTime previous = month;
      previous.add_months(-1);
      shown = os::DateTime::days_in_month(previous.year(), previous.month()) + day;
    }
    skinner::draw_text(canvas, look.font, number_text(shown), position, size, disabled_colour_,
                       skinner::horizontal::CENTER, skinner::vertical::CENTER);
    return;
  }
  skinner::Color colour = look.colour;
  // Days with at least one alarm take the marked colour and the marked picture, or the selected
  // marked picture when selected.
  if (counts_[day - 1] > 0) {
    (selected ? marked_selected_ : marked_).draw(canvas, position, size);
    colour = marked_colour_;
  } else {
    look.picture.draw(canvas, position, size);
  }
  skinner::draw_text(canvas, look.font, number_text(day), position, size, colour, skinner::horizontal::CENTER,
                     skinner::vertical::CENTER);
  const os::DateTime today = os::DateTime::now();
  // Today's picture goes over the number, so it is drawn last.
  if (today.year() == month.year() && today.month() == month.month() && today.day() == day)
    today_.draw(canvas, position, size);
}

void PanelScheduleMonth::MonthCalendar::on_selection_changed() {
  const liba::Point cell = get_position();
  // Only a valid cell chosen while the page is visible, and outside select_quietly, changes the
  // shown date.
  if (!quiet_ && is_valid_cell(cell.x, cell.y) && page_.own_visible()) page_.choose_cell(cell.x, cell.y);
  ControlGrid::on_selection_changed();
}

void PanelScheduleMonth::MonthCalendar::on_press(int column, int row) {
  // Presses and drags in column 0 never reach the grid, so the day names cannot be selected.
  if (column >= 1) ControlGrid::on_press(column, row);
}

void PanelScheduleMonth::MonthCalendar::on_drag(int column, int row) {
  if (column >= 1) ControlGrid::on_drag(column, row);
}

void PanelScheduleMonth::MonthCalendar::on_item_clicked(const skinner::CellEvent& event) {
  if (is_valid_cell(event.column, event.row)) page_.owner_.show_page(u"day");
  ControlGrid::on_item_clicked(event);
}

bool PanelScheduleMonth::MonthCalendar::on_key_down(int key) {
  const liba::Point cell = get_position();
  if (key == skinner::key::ACTION) {
    // With no cell selected, the action key goes to the grid.
    if (!is_valid_cell(cell.x, cell.y)) return ControlGrid::on_key_down(key);
    page_.owner_.show_page(u"day");
    return true;
  }
  const int x = cell.x;
  const int y = cell.y;
  // Columns are weeks and rows are weekdays, so Down and Up move one day while Right and Left move
  // one week.
  const int last = weeks_;
  // Without a selection (the shown date lies in another month) the grid starts it.
  if (!is_valid_cell(x, y)) {
    if (key == skinner::key::LEFT || key == skinner::key::RIGHT || key == skinner::key::UP ||
        key == skinner::key::DOWN) {
      set_position(1, 0);
      return true;
    }
    return ControlGrid::on_key_down(key);
  }
  // Moves within the month and, at its ends, into the neighbouring month's first or last
  // cell.
  const auto move_to = [this](int column, int row) {
    set_position(column, row);
    show_column(column);
    return true;
  };
  const auto step_month_to = [this](int months, bool first_cell) {
    page_.step_month(months);
    // weeks_ is read after step_month has updated the grid, so stepping back lands in the new
    // month's last column, row 6. This set_position is not quiet, so the cell becomes the shown
    // date.
    set_position(first_cell ? 1 : weeks_, first_cell ? 0 : 6);
    return true;
  };
  switch (key) {
    case skinner::key::RIGHT:
      // Right in the last week goes to the next weekday in the first week. From the last row it
      // opens the next month.
      if (x == last) return y < 6 ? move_to(1, y + 1) : step_month_to(1, true);
      return move_to(x + 1, y);
    case skinner::key::LEFT:
      if (x == 1) return y > 0 ? move_to(last, y - 1) : step_month_to(-1, false);
      return move_to(x - 1, y);
    case skinner::key::DOWN:
      if (y == 6) return x < last ? move_to(x + 1, 0) : step_month_to(1, true);
      return move_to(x, y + 1);
    case skinner::key::UP:
      if (y == 0) return x > 1 ? move_to(x - 1, 6) : step_month_to(-1, false);
      return move_to(x, y - 1);
    default:
      return ControlGrid::on_key_down(key);
  }
}

PanelScheduleMonth::PanelScheduleMonth(FormSchedule& owner)
    : ControlTabPage(owner.tab(), u"tabMonth", Mode::named),
      owner_(owner),
      calendar_(*this, u"listAlarms"),
      caption_(inner(), u"frmCaption", Mode::named),
      previous_(inner(), u"btnPrev", Mode::named),
      next_(inner(), u"btnNext", Mode::named) {
  previous_.set_want_focus(false);
  next_.set_want_focus(false);
}

PanelScheduleMonth::~PanelScheduleMonth() = default;

void PanelScheduleMonth::update(bool reread) {
  if (reread) {
    month_ = owner_.get_date();
    // month_ always stays on day 1. With reread false it keeps the month set by step_month.
    month_.set_date(month_.year(), month_.month(), 1);
  }
  caption_.set_text(month_.calendar_caption(2));
  calendar_.update();
}

void PanelScheduleMonth::step_month(int months) {
  month_.add_months(months);
  update(false);
}

void PanelScheduleMonth::choose_cell(int column, int row) {
  os::DateTime date = month_;
  // Day 1 plus the cell's offset. With first weekday 2, cell (1, 0) is two days before day 1, in
  // the previous month.
  date.add_days((column - 1) * 7 - calendar_.first_weekday() + row);
  owner_.set_date(date);
}

void PanelScheduleMonth::set_active(bool active) {
  ControlTabPage::set_active(active);
  if (active) update(true);
}

bool PanelScheduleMonth::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  if (sender != &previous_ && sender != &next_) return ControlTabPage::on_click_broadcast(sender, point);
  // btnNext steps one month forward and btnPrev one month back, without changing the shown date.
  step_month(sender == &next_ ? 1 : -1);
  return true;
}
