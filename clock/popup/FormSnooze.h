// The snooze panel of the alarm pop-up: the time and the four snooze durations. Any click
// in it closes it; a duration's button snoozes the pop-up's alarm for that many minutes.
// While it is open it takes the keys first: the durations' bound keys, and Enter for the
// shortest one.
#pragma once

#include <string_view>

#include "clock/face/DateTimeLabel.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/ControlPanel.h"

class FormEvent;

class FormSnooze : public skinner::ControlPanel {
 public:
  // The duration Enter picks.
  static constexpr int kDefaultMinutes = 5;

  FormSnooze(skinner::Container& container, std::u16string_view name, skinner::Mode kind, FormEvent& event);
  ~FormSnooze() override;

  // Consumed: never passed on to the pop-up.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // Enter picks the default duration; a duration's bound key picks it. Whether the panel
  // took the key.
  bool on_key_down(int engine_key) override;
  // Taken: releases act on nothing.
  bool on_key_up(int engine_key) override;

  // Shows the panel with the current time.
  void open();
  // Hides the panel and snoozes for the minutes.
  void choose(int minutes);

  DateTimeLabel& time_label() { return time_; }
  skinner::ControlPanel& buttons() { return buttons_; }

 private:
  FormEvent& event_;
  skinner::ControlButton decore_;
  DateTimeLabel time_;
  skinner::ControlPanel buttons_;
};

// The minutes a duration button stands for, by its name; 0 for any other control.
int snooze_minutes(std::u16string_view button_name);
