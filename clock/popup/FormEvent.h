// The alarm pop-up: a panel of the main form that shows the time and the subject of the
// alarm the queue has reserved, plays the alarm's sounds, and lets the user dismiss it,
// replay its memo or snooze it. After each answer the next missed alarm is shown at once,
// without sound; with none left the pop-up hides.
#pragma once

#include <string_view>

#include "base/DateTime.h"
#include "clock/face/DateTimeLabel.h"
#include "clock/popup/FormSnooze.h"
#include "clock_ui/Application.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/ControlPanel.h"

class Alarm;
class Document;

class FormEvent : public skinner::ControlPanel {
 public:
  // Built under the name "FormEvent"; the snooze panel starts hidden.
  FormEvent(skinner::Container& main_form, Document& document, skinner::Application& application);
  ~FormEvent() override;

  // Reserves the missed alarm and shows the pop-up. A newly reserved alarm rings; the
  // alarm already on show rings again only when a newer moment of it has passed. With no
  // missed alarm the pop-up hides.
  void show_missed_alarm();
  // Shows the alarm (time, subject), stops what plays, and unless silent plays the alarm.
  // An index that names no alarm hides the pop-up.
  void form_activate(int index, bool silent);
  // Dismisses the reserved alarm (minutes < 1) or snoozes it, then shows the next missed
  // alarm silently, or hides the pop-up when none is left.
  void alarm_deactivate(int minutes);
  // The reserved alarm's sounds (Document::play_alarm).
  void play_alarm();

  // The pop-up's own clicks; consumed, never passed on to the main form.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // While shown the pop-up takes every key: the open snooze panel first, then action
  // (memo), left soft key (dismiss), right soft key (snooze panel), then the inside.
  // Hidden, it takes none.
  bool on_key_down(int engine_key) override;
  bool on_key_up(int engine_key) override;

  // The queue's reserved alarm, or AlarmQueue::kNoAlarm when it names no alarm of the list.
  int reserved() const;

  skinner::Application& application() { return application_; }
  FormSnooze& snooze() { return snooze_; }
  DateTimeLabel& time_label() { return time_; }
  skinner::ControlButton& message() { return message_; }
  skinner::ControlButton& repeat_button() { return repeat_; }
  skinner::ControlButton& close_button() { return close_; }

 private:
  const Alarm* alarm_at(int index) const;
  // The latest passed moment of the alarm in the queue; the empty value when none.
  os::DateTime latest_passed_moment(int index) const;
  void show_time(DateTimeLabel& label) const;
  void hide();

  Document& document_;
  skinner::Application& application_;
  skinner::ControlButton decore_;
  DateTimeLabel time_;
  skinner::ControlButton message_;
  skinner::ControlButton repeat_;
  skinner::ControlButton close_;
  FormSnooze snooze_;
  // The moment of the reserved alarm the pop-up last rang or showed for, so that the same
  // alarm rings again only for a newer moment.
  os::DateTime shown_moment_;
};
