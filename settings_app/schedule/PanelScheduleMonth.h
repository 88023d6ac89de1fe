// The schedule's month page: one month as a calendar whose rows are the weekdays (Monday on
// top) and whose columns are the weeks. Days with an alarm have their own look, today is
// marked, and the days of the neighbouring months that fill the first and last week are
// dimmed. Choosing a day makes it the shown date; activating it shows the day page.
#pragma once

#include <string>
#include <vector>

#include "base/DateTime.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlGrid.h"
#include "skin/controls/ControlTab.h"

class FormSchedule;

class PanelScheduleMonth final : public skinner::ControlTabPage {
 public:
  // Seven rows and one column per week after the column of day names. Cell (x >= 1, y)
  // stands for day (x - 1) * 7 - first weekday + y + 1 of the month, which may lie in a
  // neighbouring month.
  class MonthCalendar final : public skinner::ControlGrid {
   public:
    MonthCalendar(PanelScheduleMonth& page, std::u16string_view name);

    // Selects the shown date's day when it lies in the month and counts the alarms of
    // every day.
    void update();

    int row_count() override { return 7; }
    int column_count() override { return weeks_ + 1; }
    // Column 0 fits the widest day name; the weeks share the rest.
    int column_width(int column) override;
    // A seventh of the grid's inner height.
    int row_height() override;
    void draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size,
                   bool selected, bool highlighted) override;
    // A valid cell chosen while the page shows makes its day the shown date.
    void on_selection_changed() override;
    // The column of day names cannot be chosen.
    void on_press(int column, int row) override;
    void on_drag(int column, int row) override;
    // A clicked day shows the day page.
    void on_item_clicked(const skinner::CellEvent& event) override;
    // The arrows step through the days and cross into the neighbouring months at the ends;
    // the action key shows the day page.
    bool on_key_down(int key) override;
    void load() override;

    // The month's day number of the cell (below 1 or above days() in the neighbouring
    // months).
    int day_of_cell(int column, int row) const { return (column - 1) * 7 - first_weekday_ + row + 1; }
    int first_weekday() const { return first_weekday_; }
    int days() const { return days_; }
    int weeks() const { return weeks_; }
    // Alarms of day 1 .. days() at indexes 0 .. days() - 1.
    const std::vector<int>& counts() const { return counts_; }
    int name_width() const { return name_width_; }
    bool is_valid_cell(int column, int row) const { return column >= 1 && column <= weeks_ && row >= 0 && row < 7; }

   private:
    void load_looks();
    // Selects the cell without touching the shown date.
    void select_quietly(int column, int row);

    PanelScheduleMonth& page_;
    int first_weekday_ = 0;
    int days_ = 0;
    int weeks_ = 0;
    std::vector<int> counts_;
    skinner::Picture marked_;
    skinner::Color marked_colour_;
    skinner::Picture marked_selected_;
    skinner::Picture today_;
    skinner::Color disabled_colour_;
    int name_width_ = 0;
    bool quiet_ = false;
  };

  explicit PanelScheduleMonth(FormSchedule& owner);
  ~PanelScheduleMonth() override;

  // With reread, the month becomes the shown date's; then the caption and the calendar.
  void update(bool reread);

  // ---- Events ----
  // Becoming the shown page rereads the shown date.
  void set_active(bool active) override;
  // "btnPrev" and "btnNext" move a month back and forth.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;

  // Day 1 of the month shown.
  const os::DateTime& shown_month() const { return month_; }
  MonthCalendar& calendar() { return calendar_; }
  skinner::ControlFrame& caption() { return caption_; }

 private:
  friend class MonthCalendar;

  // The day of the cell becomes the shown date.
  void choose_cell(int column, int row);
  // Another month, as "btnPrev" / "btnNext" do.
  void step_month(int months);

  FormSchedule& owner_;
  os::DateTime month_;
  MonthCalendar calendar_;
  skinner::ControlFrame caption_;
  skinner::ControlButton previous_;
  skinner::ControlButton next_;
};
