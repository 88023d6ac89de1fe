// The alarm editor: creates a new alarm or edits an existing one (date, hour and minute,
// repetition kind, name, the three event flags and the voice memo), runs modally, and on
// Apply writes the alarm list through the model and keeps the kind and flags as the
// defaults of the next new alarm. An alarm the device cannot save is reported and stays in
// the open editor.
#pragma once

#include <memory>
#include <string>

#include "base/DateTime.h"
#include "model/Alarm.h"
#include "settings_app/alarm/PanelAudio.h"
#include "settings_app/alarm/PanelSelectFrame.h"
#include "skin/Form.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlDropdown.h"
#include "skin/controls/ControlEdit.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class PanelNumericEdit;

class FormAlarm final : public skinner::Form {
 public:
  static constexpr int kNewAlarm = -1;

  FormAlarm(skinner::Form* owner, skinner::Properties& properties);
  ~FormAlarm() override;

  // A new alarm on the date at its time of day, with the stored new-alarm defaults; then
  // runs the form modally.
  void edit_new(const os::DateTime& date);
  // The model's alarm at the index, shown on the date picked in the schedule; then runs
  // the form modally.
  void edit_existing(const os::DateTime& shown_date, int index);

  // "mitApply" stores the edit and closes (stays open when it could not be saved),
  // "mitCancel" closes.
  bool on_command(const std::u16string& command) override;
  // The kind names follow a change of language.
  void load() override;

  // The alarm the controls describe now, with the memo of the edit.
  Alarm build_alarm();
  // Tells the user in a box over the form that the alarm list could not be saved (the model
  // has kept the list as the file has it).
  static void report_not_saved(skinner::Form& over);
  // The kind chosen in "cmbPerodicity", 0 when none is.
  int selected_kind() const;
  int editor_index() const { return editor_index_; }

 private:
  void fill_kind_texts();
  // The hour, minute, kind and flags.
  void fill(int kind, const AlarmTime& time, const AlarmEvents& events);
  void apply();
  // After the record was replaced by an edit with another memo: the previous memo's file
  // goes unless an alarm still names it. After any other outcome the series or the
  // unchanged record still names it, so nothing else deletes it.
  void delete_replaced_memo(const std::u16string& previous_memo, const std::u16string& new_memo);

  int editor_index_ = kNewAlarm;
  skinner::ControlMenuMain menu_;
  skinner::ControlMenuItem apply_item_;
  skinner::ControlMenuItem cancel_item_;
  PanelAudio audio_;
  PanelSelectFrame date_;
  std::unique_ptr<PanelNumericEdit> hour_;
  std::unique_ptr<PanelNumericEdit> minute_;
  skinner::ControlComboText periodicity_;
  skinner::ControlEdit name_;
  skinner::ControlCheckBox signal_;
  skinner::ControlCheckBox say_time_;
  skinner::ControlCheckBox pause_;
};
