// A text of the current date or time in one of six locale formats, chosen by the skin's
// "type"; its face is cut from the control under it. It never takes the focus.
#pragma once

#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "clock/face/ButtonWithBackground.h"

class DateTimeLabel : public ButtonWithBackground {
 public:
  enum Kind : int {
    DATE_MINI = 0,    // year and month
    DATE_FULL = 1,    // long date
    DATE_SHORT = 2,   // short date
    DATE_NOYEAR = 3,  // "dd MMMM"
    TIME_FULL = 4,    // with seconds
    TIME = 5,         // without seconds
  };

  DateTimeLabel(skinner::Container& container, std::u16string_view name, skinner::Mode kind,
                skinner::ControlButton* background);

  // Sets the text of `now` in the label's format (repainting only on a change).
  void set_time(const os::DateTime& now);
  int kind() const { return kind_; }

  // Rereads "type" too.
  void load() override;

 private:
  void read_kind();

  int kind_ = TIME;
};

// The kind of a "type" value: exact names only, anything else is the time without seconds.
int date_time_kind(std::u16string_view type);
// The text of `moment` for a kind.
std::u16string date_time_text(int kind, const os::DateTime& moment);
