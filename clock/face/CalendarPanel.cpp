/*
 * Builds a month calendar out of child buttons. calendar_rows gives the number of weeks and the
 * column of the 1st. fill throws away every cell and builds them again from year_, month_, day_
 * and the panel size. set_month and set_date refill only when the shown date changes. load, a
 * change of size and the holder's reload hook also refill. The hook captures this, so the
 * destructor removes it first.
 */
#include "clock/face/CalendarPanel.h"

#include <algorithm>
#include <string>

#include "base/Log.h"
#include "clock/ClockSkinNames.h"

namespace {

constexpr int kWeekdays = 7;
// Room beside the widest weekday name.
constexpr int kHeaderMargin = 6;

// C++ % keeps the sign of the dividend, so the divisor is added: (-3 % 7 + 7) % 7 = 4.
int positive_modulo(int value, int divisor) { return (value % divisor + divisor) % divisor; }

std::u16string decimal(int value) {
  std::u16string text;
  return liba::append_signed(text, value);
}

}  // namespace

// Ceiling division over the days plus the blank cells before the 1st. Example: 31 days, the 1st on
// Wednesday (2), week starting Monday (0): column 2, rows (31+2+6)/7 = 5. With the week starting
// Sunday (6): column 3, rows (31+3+6)/7 = 5.
CalendarRows calendar_rows(int days, int first_weekday, int week_start) {
  const int column = positive_modulo(first_weekday - week_start, kWeekdays);
  return {(days + column + kWeekdays - 1) / kWeekdays, column};
}

CalendarPanel::CalendarPanel(skinner::Container& container, std::u16string_view name, skinner::Mode kind,
                             skinner::ControlButton* background)
    : ControlPanel(container, name, kind), background_(background), holder_(&holder()) {
  read_properties();
  // After the inner container's own hook: its reload puts every cell back to the kind's
  // rectangle, so the cells are placed again once it ran.
  reload_hook_ = holder_->add_reload_hook([this] { fill(); });
}

CalendarPanel::~CalendarPanel() {
  holder_->remove_reload_hook(reload_hook_);
  cells_.clear();
}

void CalendarPanel::set_month(int year, int month) {
  if (year == year_ && month == month_) return;
  const os::DateTime now = os::DateTime::now();
  year_ = year;
  month_ = month;
  // A day_ of 0 marks no cell, because the day loop starts at 1.
  day_ = now.year() == year && now.month() == month ? now.day() : 0;
  fill();
}

void CalendarPanel::set_date(const os::DateTime& today) {
  if (today.year() == year_ && today.month() == month_ && today.day() == day_) return;
  year_ = today.year();
  month_ = today.month();
  day_ = today.day();
  fill();
}

void CalendarPanel::load() {
  ControlPanel::load();
  read_properties();
  fill();
}

void CalendarPanel::on_rect_changed() {
  ControlPanel::on_rect_changed();
  // Only a change of size refills; a rectangle change with the same size keeps the cells.
  if (size() != filled_size_) fill();
}

void CalendarPanel::read_properties() {
  pass_by_row_ = read_integer(u"pass_by_row", 1) != 0;
  font_ = read_font(u"Normal", nullptr);
}

void CalendarPanel::fill() {
  cells_.clear();
  filled_size_ = size();
  const int days = os::DateTime::days_in_month(year_, month_);
  const int width = size().x;
  const int height = size().y;
  // Here cells_ stays empty. Past this check days is positive, so layout.rows is at least 1 and
  // the divisions below are safe.
  if (days == 0 || width <= 0 || height <= 0) return;

  SYSTEMTIME first{};
  first.wYear = static_cast<WORD>(year_);
  first.wMonth = static_cast<WORD>(month_);
  first.wDay = 1;
  const int week_start = os::DateTime::first_day_of_week();
  const CalendarRows layout = calendar_rows(days, os::DateTime(first).day_of_week(), week_start);

  std::u16string names[kWeekdays];
  int header = 0;
  for (int index = 0; index < kWeekdays; ++index) {
    names[index] = os::DateTime::day_name(index, false);
    // The header is as wide as the widest weekday name in the font; without a font it is only
    // kHeaderMargin (6).
    if (font_) header = std::max<int>(header, font_->measure(names[index]).cx);
  }
  header += kHeaderMargin;

  // Header cell j and day cell (column, week) as (position, size) inside the panel.
  liba::Point header_size;
  liba::Point day_size;
  liba::Point days_origin;
  // By row, each weekday is a row and weeks run as columns to the right of the header column.
  // Example: width 240, height 210, header 40, 5 weeks: day cells are 40 wide ((240-40)/5) and 30
  // high (210/7).
  if (pass_by_row_) {
    header_size = {header, height / kWeekdays};
    day_size = {(width - header) / layout.rows, height / kWeekdays};
    days_origin = {header, 0};
  } else {
    header_size = {width / kWeekdays, header};
    day_size = {width / kWeekdays, (height - header) / layout.rows};
    days_origin = {0, header};
  }
  const auto place = [&](std::u16string_view kind, liba::Point at, liba::Point cell_size, std::u16string text) {
    // Each cell gets the panel's background, so its face is cut from the same art. The cell kind
    // also serves as its name.
    auto cell = std::make_unique<ButtonWithBackground>(inner(), kind, skinner::Mode::kind, background_);
    cell->set_focusable(false);
    cell->set_rect(at, cell_size);
    cell->set_text(std::move(text));
    cells_.push_back(std::move(cell));
  };
  const auto along = [&](int column, int week) {
    return pass_by_row_ ? liba::Point{days_origin.x + week * day_size.x, column * day_size.y}
                        : liba::Point{column * day_size.x, days_origin.y + week * day_size.y};
  };

  for (int j = 0; j < kWeekdays; ++j) {
    // Header j shows the weekday week_start + j. Weekdays 0–4 use the work-day kind and 5–6 the
    // holiday kind.
    const int weekday = (week_start + j) % kWeekdays;
    const liba::Point at = pass_by_row_ ? liba::Point{0, j * header_size.y} : liba::Point{j * header_size.x, 0};
    place(weekday < 5 ? clock_skin::calendar::kWorkDay : clock_skin::calendar::kHoliday, at, header_size,
          names[weekday]);
  }
  int column = layout.first_column;
  int week = 0;
  for (int day = 1; day <= days; ++day) {
    place(day == day_ ? clock_skin::calendar::kToday : clock_skin::calendar::kDay, along(column, week), day_size,
          decimal(day));
    // After the seventh column the next day starts the next week at column 0.
    if (++column == kWeekdays) {
      column = 0;
      ++week;
    }
  }
}
