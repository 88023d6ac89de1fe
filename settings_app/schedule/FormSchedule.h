// The alarm schedule: a tab control with a day, a week and a month page that all show the
// alarms around one shown date. Alarms are created, edited, deleted and their event flags
// toggled from here. Opened from the main menu, run modally and deleted when it closes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "skin/Form.h"
#include "skin/controls/ControlTab.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class PanelScheduleDay;
class PanelScheduleWeek;
class PanelScheduleMonth;

class FormSchedule final : public skinner::Form {
 public:
  // Builds the form "FormSchedule" with its three pages on the current local time.
  FormSchedule(skinner::Form* owner, skinner::Properties& properties);
  ~FormSchedule() override;

  // The date every page shows; the pages change it.
  void set_date(const os::DateTime& date) { date_ = date; }
  const os::DateTime& get_date() const { return date_; }

  // "day", "week" or "month" shows that page; any other name does nothing.
  void show_page(std::u16string_view name);
  // Every page re-reads the shown date and the model.
  void update_pages();

  // "mitBack" closes, "mitNewAlarm" opens the editor on a new alarm; any other id goes to
  // the page that is shown.
  bool on_command(const std::u16string& command) override;
  // "mitMenu": "mitNewAlarm" and a separator, then the shown page's entries.
  bool on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) override;

  // Runs the alarm editor on a new alarm of the shown date, then refreshes the pages; the
  // day page keeps its selected alarm.
  void new_alarm();

  skinner::ControlTab& tab() { return tab_; }
  PanelScheduleDay& day_page() { return *day_; }
  PanelScheduleWeek& week_page() { return *week_; }
  PanelScheduleMonth& month_page() { return *month_; }

 private:
  os::DateTime date_;
  skinner::ControlMenuMain menu_;
  skinner::ControlMenuItem back_item_;
  skinner::ControlMenuItemPopup menu_item_;
  skinner::ControlTab tab_;
  // After the tab: the pages must go before it.
  std::unique_ptr<PanelScheduleDay> day_;
  std::unique_ptr<PanelScheduleWeek> week_;
  std::unique_ptr<PanelScheduleMonth> month_;
};
