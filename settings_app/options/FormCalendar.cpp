/*
 * Builds the date form from the skin's "FormCalendar": the constructor puts the given date on the
 * calendar control, Done copies the calendar's value into the kept date and closes, and Cancel
 * closes with the constructor's date unchanged.
 */
#include "settings_app/options/FormCalendar.h"

#include "settings_app/options/ApplyOrCancel.h"
#include "skin/menu/MenuManager.h"

using skinner::Mode;

FormCalendar::FormCalendar(skinner::Form* owner, skinner::Properties& properties, const os::DateTime& date)
    : Form(owner, properties, u"FormCalendar"),
      date_(date),
      menu_(*this, u"menu", Mode::named),
      calendar_(*this, u"calendar", Mode::named),
      apply_item_(*this, u"mitApply", u"Done", 1, skinner::kBindingOk),
      cancel_item_(*this, u"mitCancel", u"Cancel", 2, skinner::kBindingMenu) {
  calendar_.set_value(date_);
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormCalendar::~FormCalendar() = default;

bool FormCalendar::on_command(const std::u16string& command) {
  return apply_or_cancel(*this, command, [&] {
    // Done cannot fail here, so apply_or_cancel always closes after storing the date.
    date_ = calendar_.get_value();
  });
}
