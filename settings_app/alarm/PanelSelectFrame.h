// The date field of the alarm editor: the date as the user's long date text, highlighted
// while the field has the focus, and a button that picks another date from the calendar.
#pragma once

#include "base/DateTime.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlPanel.h"

class PanelSelectFrame final : public skinner::ControlPanel {
 public:
  PanelSelectFrame(skinner::Container& container, std::u16string_view name, skinner::Mode mode);
  ~PanelSelectFrame() override;

  void set_date(const os::DateTime& date);
  const os::DateTime& get_date() const { return date_; }

  // "btnSelect" runs the calendar on the stored date and keeps what it returns.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  void on_focus_gained() override;
  void on_focus_lost() override;

 private:
  void show_focus(bool focused);

  os::DateTime date_;
  skinner::ControlFrame text_;
  skinner::ControlFrame text_highlighted_;
  skinner::ControlButton select_;
};
