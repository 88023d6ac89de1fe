// The month calendar: a row (or column, with "pass_by_row") of abbreviated weekday names
// from the locale's first day of the week, then the days of the month, today in the kind
// "ButtonCalendarActive". Every cell cuts its face from the panel's background control.
// The calendar fills again when the shown day changes, so today's mark follows the clock,
// and after every reload, which places the cells anew.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "clock/face/ButtonWithBackground.h"
#include "clock_ui/ControlPanel.h"
#include "clock_ui/FontRep.h"
#include "clock_ui/Properties.h"

// Where the days of a month go: weeks needed and the column (0 .. 6) of the 1st.
struct CalendarRows {
  int rows = 0;
  int first_column = 0;

  friend bool operator==(const CalendarRows&, const CalendarRows&) = default;
};

// `first_weekday` is the weekday of the 1st and `week_start` the locale's first day of the
// week, both 0 = Monday.
CalendarRows calendar_rows(int days, int first_weekday, int week_start);

class CalendarPanel : public skinner::ControlPanel {
 public:
  CalendarPanel(skinner::Container& container, std::u16string_view name, skinner::Mode kind,
                skinner::ControlButton* background);
  ~CalendarPanel() override;

  // Shows the month of that date with today marked; nothing when it is the date shown.
  void set_date(const os::DateTime& today);
  // Shows the month, marking today (the local time now) when it lies in it; nothing when
  // it is the month shown.
  void set_month(int year, int month);

  // Reads "pass_by_row" and "Normal" again and refills.
  void load() override;
  // A new size lays the cells out again.
  void on_rect_changed() override;

  int shown_year() const { return year_; }
  int shown_month() const { return month_; }
  int shown_day() const { return day_; }
  bool pass_by_row() const { return pass_by_row_; }
  // The header cells (7) then the day cells, in order; empty when the panel has no area.
  const std::vector<std::unique_ptr<ButtonWithBackground>>& cells() const { return cells_; }

 private:
  void read_properties();
  // Makes the cells of the shown month anew; none without an area.
  void fill();

  skinner::ControlButton* background_;
  std::vector<std::unique_ptr<ButtonWithBackground>> cells_;
  bool pass_by_row_ = true;
  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
  std::shared_ptr<skinner::FontRep> font_;
  liba::Point filled_size_;
  skinner::Properties* holder_;
  skinner::Properties::HookId reload_hook_ = 0;
};
