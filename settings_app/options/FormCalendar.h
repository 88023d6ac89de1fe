// Picks a date on the platform's month calendar. The schedule's day page and the alarm
// editor run it modally on a date and read the date back; a cancel leaves that date as it
// was given.
#pragma once

#include "base/DateTime.h"
#include "skin/Form.h"
#include "skin/controls/ControlDateTime.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class FormCalendar final : public skinner::Form {
 public:
  FormCalendar(skinner::Form* owner, skinner::Properties& properties, const os::DateTime& date);
  ~FormCalendar() override;

  // "mitApply" takes the calendar's value and closes; "mitCancel" closes.
  bool on_command(const std::u16string& command) override;

  // The applied date, or the constructor's date when nothing was applied.
  os::DateTime get_date() const { return date_; }

  skinner::ControlDateTime& calendar() { return calendar_; }

 private:
  os::DateTime date_;
  skinner::ControlMenuMain menu_;
  skinner::ControlDateTime calendar_;
  skinner::ControlMenuItem apply_item_;
  skinner::ControlMenuItem cancel_item_;
};
