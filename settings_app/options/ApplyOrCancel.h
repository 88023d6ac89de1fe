// The Done and Cancel commands that close each settings form: Done applies the form's choices
// first, Cancel leaves everything as it was. A choice the device could not save is reported,
// and the form stays open showing the settings as they are stored, so that the user sees what
// holds and may try again.
#pragma once

#include <string>

#include "settings_app/ReportNotSaved.h"
#include "skin/Form.h"

// `apply` stores the choices and returns whether every one was saved; `show_stored` sets the
// controls from the settings record again.
template <class Apply, class ShowStored>
bool apply_or_cancel(skinner::Form& form, const std::u16string& command, Apply apply, ShowStored show_stored) {
  if (command == u"mitApply") {
    if (!apply()) {
      show_stored();
      report_not_saved(form, u"message_settings_not_saved_title", u"Settings not saved",
                       u"message_settings_not_saved_text", u"The settings could not be saved.");
      return true;
    }
  } else if (command != u"mitCancel") {
    return false;
  }
  form.close();
  return true;
}

// For a form whose choices are not saved to a file: Done cannot fail.
template <class Apply>
bool apply_or_cancel(skinner::Form& form, const std::u16string& command, Apply apply) {
  return apply_or_cancel(
      form, command,
      [&] {
        apply();
        return true;
      },
      [] {});
}
