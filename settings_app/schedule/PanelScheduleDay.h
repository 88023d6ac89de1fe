// The schedule's day page: the alarms of the shown date in time order, the details of the
// selected one, its event flags to toggle, and the calendar to pick another date. The page
// follows every change of the model.
#pragma once

#include <string>
#include <vector>

#include "model/AppModel.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlList.h"
#include "skin/controls/ControlTab.h"

class FormSchedule;

class PanelScheduleDay final : public skinner::ControlTabPage, public AppModelListener {
 public:
  // One row per alarm of the day; rows at even indexes that are not selected are striped.
  class AlarmList final : public skinner::ControlList {
   public:
    AlarmList(PanelScheduleDay& page, std::u16string_view name);

    int row_count() override;
    int column_count() override { return 1; }
    int column_width(int) override { return -1; }
    void draw_item(int column, int row, skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size,
                   bool selected, bool highlighted) override;
    // The details follow the selection.
    void on_selection_changed() override;
    // Tap-and-hold (and the held action or menu key) opens the page's popup.
    void on_item_context(const skinner::CellEvent& event) override;
    void load() override;

   private:
    PanelScheduleDay& page_;
    skinner::Picture stripe_;
  };

  explicit PanelScheduleDay(FormSchedule& owner);
  ~PanelScheduleDay() override;

  // Lists the alarms of the shown date again, selects the first row and shows its details.
  // Every update rereads the model, so the flag is kept for the pages' common call.
  void update(bool reread = true);
  // The same, selecting the row of the model's record at the index; the first row when that
  // record is not listed on the shown date.
  void update_selecting(int alarm);

  // ---- Events ----
  // The list follows the change, the changed alarm staying selected while the date lists it.
  void on_model_changed(const AppModelEvent& event) override;
  // Becoming the shown page updates it.
  void set_active(bool active) override;
  // For the form's "mitMenu": "mitEditAlarm" and "mitDeleteAlarm" then a separator, enabled
  // with a selected row.
  bool on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) override;
  // The menu's commands on the selected row; any other is left to the form.
  bool on_command(const std::u16string& command) override;
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // Right opens the calendar, Up and Down move in the list, the action key plays or stops
  // the selected alarm's memo.
  bool on_key_down(int key) override;

  // ---- Operations ----
  // Runs the alarm editor on the row's alarm, or on a new one for -1; then updates the page,
  // keeping the selected alarm.
  void edit_alarm(int row);
  // Asks whether the row's alarm goes altogether or only on the shown date, and does so.
  void confirm_delete_alarm(int row);
  // The popup of the list at the point (form coordinates): over a row (row >= 0) edit and
  // remove it, elsewhere a new alarm.
  void show_popup(int row, const liba::Point& point);
  // The selected alarm's memo: stops the sound queue when it plays, otherwise plays it.
  void toggle_memo();

  // Indexes into the model's alarm list of the alarms of the shown date, in display order.
  const std::vector<int>& day_indexes() const { return day_indexes_; }
  // The selected row, -1 for none.
  int selected_row() const { return list_.get_current(); }
  // The model index of the selected row's alarm, -1 for none.
  int selected_alarm() const { return alarm_index(list_.get_current()); }
  AlarmList& list() { return list_; }

 private:
  // The model index of the row, -1 for a row outside the list.
  int alarm_index(int row) const;
  void show_details();
  void toggle_flag(const skinner::ControlCheckBox& button);
  void open_calendar();

  FormSchedule& owner_;
  std::vector<int> day_indexes_;
  AlarmList list_;
  skinner::ControlFrame caption_;
  skinner::ControlButton calendar_;
  skinner::ControlFrame time_;
  skinner::ControlFrame name_;
  skinner::ControlCheckBox signal_;
  skinner::ControlCheckBox time_flag_;
  skinner::ControlCheckBox note_;
};
