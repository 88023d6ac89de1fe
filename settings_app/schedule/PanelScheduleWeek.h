// The schedule's week page: Monday to Sunday as seven rows, each with its day name and a
// time line on which every alarm of the day is marked at its time. Choosing a row makes its
// day the shown date; activating it shows the day page.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlList.h"
#include "skin/controls/ControlTab.h"

class FormSchedule;

class PanelScheduleWeek final : public skinner::ControlTabPage {
 public:
  // (hour, minute) of each alarm of one day, in model order.
  using DayTimes = std::vector<std::pair<int, int>>;

  // Seven rows of two columns: the day name in the "HeaderNormal" font and colour, and the
  // "TimeLine" picture with one "TimeLabel" mark per alarm.
  class TimeLine final : public skinner::ControlList {
   public:
    TimeLine(PanelScheduleWeek& page, std::u16string_view name);

    int row_count() override { return 7; }
    int column_count() override { return 2; }
    // Column 0 fits the widest day name, column 1 the time-line picture.
    int column_width(int column) override;
    // A seventh of the grid's inner height.
    int row_height() override;
    void draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size,
                   bool selected, bool highlighted) override;
    // A valid row chosen while the page shows makes its day the shown date.
    void on_selection_changed() override;
    // A clicked row shows the day page.
    void on_item_clicked(const skinner::CellEvent& event) override;
    // The action key on a valid row shows the day page.
    bool on_key_down(int key) override;
    void load() override;

    // The left edge of the mark of an alarm at the minute of the day, for a time line whose
    // left edge is `left`.
    int mark_x(int left, int minute_of_day) const;
    int name_width() const { return name_width_; }

   private:
    void load_looks();

    PanelScheduleWeek& page_;
    skinner::Picture line_;
    skinner::Picture line_selected_;
    skinner::Picture label_;
    skinner::Picture label_selected_;
    int name_width_ = 0;
  };

  explicit PanelScheduleWeek(FormSchedule& owner);
  ~PanelScheduleWeek() override;

  // With reread, the week becomes the one of the shown date; then the caption, the alarms of
  // each day and the selected row are renewed.
  void update(bool reread);

  // ---- Events ----
  // Becoming the shown page rereads the shown date.
  void set_active(bool active) override;
  // "btnPrev" and "btnNext" move a week back and forth.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // Right and Left click "btnNext" and "btnPrev".
  bool on_key_down(int key) override;

  // The Monday of the shown week.
  const os::DateTime& week_start() const { return week_start_; }
  const std::array<DayTimes, 7>& day_times() const { return day_times_; }
  // The row of the shown date, -1 when it lies outside the week.
  int selected_row() const { return time_line_.get_current(); }
  TimeLine& time_line() { return time_line_; }
  skinner::ControlFrame& caption() { return caption_; }

 private:
  friend class TimeLine;

  // The row's day becomes the shown date.
  void choose_row(int row);

  FormSchedule& owner_;
  os::DateTime week_start_;
  std::array<DayTimes, 7> day_times_;
  bool updating_ = false;
  TimeLine time_line_;
  skinner::ControlFrame caption_;
  skinner::ControlButton previous_;
  skinner::ControlButton next_;
};
