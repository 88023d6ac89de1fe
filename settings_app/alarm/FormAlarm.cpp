/*
 * The editor for one alarm. edit_new and edit_existing fill the controls, either from the saved
 * defaults or from the stored alarm, then run the form modally. apply builds an Alarm from the
 * controls and adds it, or for an existing one asks through FormMessageAlarmAction how to update
 * it. On success it stores the chosen kind and flags as the new defaults, deletes a replaced memo
 * no alarm still uses, and closes. When saving fails it reports the failure and keeps the form
 * open.
 */
#include "settings_app/alarm/FormAlarm.h"

#include <iterator>
#include <vector>

#include "base/FileSystem.h"
#include "model/AppModel.h"
#include "settings_app/ReportNotSaved.h"
#include "settings_app/alarm/FormMessageAlarmAction.h"
#include "settings_app/controls/NumericUpDown.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/menu/MenuManager.h"

using skinner::Mode;

namespace {

// The index into kKindKeys is the kind number and also the index of the periodicity combo.
constexpr std::u16string_view kKindKeys[] = {u"periodEveryDay", u"periodDayWeek", u"periodDayMonth", u"periodOnce"};
constexpr int kKindCount = static_cast<int>(std::size(kKindKeys));

// A kind number from a file or a control that is not one of the four becomes every day, so
// that no record is stored without a kind.
int known_kind(int kind) { return kind >= 0 && kind < kKindCount ? kind : AlarmType::kEveryday; }

}  // namespace

FormAlarm::FormAlarm(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormAlarm"),
      menu_(*this, u"menu", Mode::named),
      apply_item_(*this, u"mitApply", u"mitApply", 1, skinner::kBindingOk),
      cancel_item_(*this, u"mitCancel", u"mitCancel", 2, skinner::kBindingMenu),
      audio_(*this, u"panelAudio", Mode::named),
      date_(*this, u"frmDate", Mode::named),
      hour_(std::make_unique<PanelNumericEdit>(*this, u"pnlHour", Mode::named, 0, 23)),
      minute_(std::make_unique<PanelNumericEdit>(*this, u"pnlMinute", Mode::named, 0, 59)),
      periodicity_(*this, u"cmbPerodicity", Mode::named),
      name_(*this, u"editName", Mode::named),
      signal_(*this, u"chkSignal", Mode::named),
      say_time_(*this, u"chkTime", Mode::named),
      pause_(*this, u"chkPause", Mode::named) {
  fill_kind_texts();
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormAlarm::~FormAlarm() = default;

void FormAlarm::load() {
  Form::load();
  // A reload can change the language, so the kind texts are translated again.
  fill_kind_texts();
}

void FormAlarm::fill_kind_texts() {
  std::vector<std::u16string> texts;
  // The key is its own fallback, so an untranslated kind shows its key.
  for (std::u16string_view key : kKindKeys) texts.push_back(properties().translate(key, key));
  periodicity_.set_texts(std::move(texts));
  periodicity_.update_text();
}

void FormAlarm::edit_new(const os::DateTime& date) {
  // kNewAlarm makes apply add rather than update.
  editor_index_ = kNewAlarm;
  audio_.set_alarm(kNewAlarm);
  date_.set_date(date);
  AlarmEvents events;
  int kind = AlarmType::kEveryday;
  // Without a model the alarm is every day with default events.
  if (AppModel* model = AppModel::get_instance()) {
    const LocalSettings& settings = model->get_settings();
    kind = settings.get_alarm_type();
    events = {settings.get_alarm_attention(), settings.get_alarm_time(), settings.get_alarm_pause()};
  }
  // The new alarm rings at the hour and minute of the given date.
  fill(kind, {date.hour(), date.minute()}, events);
  do_modal();
}

void FormAlarm::edit_existing(const os::DateTime& shown_date, int index) {
  const AppModel* model = AppModel::get_instance();
  // An index outside the stored alarms shows nothing.
  if (model == nullptr || index < 0 || index >= static_cast<int>(model->get_alarms().size())) return;
  const Alarm& alarm = model->get_alarms()[index];
  editor_index_ = index;
  audio_.set_alarm(index);
  date_.set_date(shown_date);
  name_.set_text(alarm.get_subject());
  const AlarmType* type = alarm.get_type();
  // An alarm without a type is edited as every day.
  fill(type != nullptr ? type->kind() : AlarmType::kEveryday, alarm.get_time(), alarm.get_events());
  do_modal();
}

void FormAlarm::fill(int kind, const AlarmTime& time, const AlarmEvents& events) {
  hour_->set_value(time.hour);
  minute_->set_value(time.minute);
  periodicity_.on_current_changed(known_kind(kind));
  periodicity_.update_text();
  signal_.set_checked(events.attention);
  say_time_.set_checked(events.time);
  pause_.set_checked(events.pause);
}

bool FormAlarm::on_command(const std::u16string& command) {
  if (command == u"mitApply") {
    apply();
  } else if (command == u"mitCancel") {
    close();
  } else {
    return Form::on_command(command);
  }
  return true;
}

int FormAlarm::selected_kind() const { return known_kind(periodicity_.current_index()); }

Alarm FormAlarm::build_alarm() {
  Alarm alarm;
  alarm.set_type(selected_kind(), date_.get_date());
  alarm.set_time(hour_->get_value(), minute_->get_value());
  alarm.set_events(signal_.is_checked(), say_time_.is_checked(), pause_.is_checked());
  alarm.set_subject(name_.get_text());
  alarm.set_note(audio_.take_memo(true));
  return alarm;
}

void FormAlarm::apply() {
  AppModel* model = AppModel::get_instance();
  if (model == nullptr) {
    close();
    return;
  }
  // Taken before build_alarm takes the panel's memo, so it can be compared with the new note once
  // the alarm is saved.
  const std::u16string previous_memo = audio_.previous_memo();
  Alarm alarm = build_alarm();
  bool saved = true;
  if (editor_index_ == kNewAlarm) {
    saved = model->add_alarm(alarm) != 0;
  } else {
    std::u16string answer;
    {
      FormMessageAlarmAction question(
          this, properties(), properties().translate(u"message_update_alarm_title", u"message_update_alarm_title"),
          properties().translate(u"message_update_alarm_text", u"message_update_alarm_text"), alarm, date_.get_date(),
          true);
      question.do_modal();
      answer = question.get_answer();
    }
    // Yes updates with true. No turns the alarm into a once alarm on the shown date and updates
    // with false. Any other answer saves nothing, yet still stores the defaults and closes.
    if (answer == FormMessageAlarmAction::kYes) {
      saved = model->update_alarm(editor_index_, alarm, true) != 0;
      // The old memo is removed only after the update succeeded.
      if (saved) delete_replaced_memo(previous_memo, alarm.get_note());
    } else if (answer == FormMessageAlarmAction::kNo) {
      alarm.set_type(AlarmType::kOnce, date_.get_date());
      saved = model->update_alarm(editor_index_, alarm, false) != 0;
    }
  }
  if (!saved) {
    // The editor stays with the alarm as typed, so that the user can make room and try again.
    report_not_saved(*this);
    return;
  }
  // Defaults change only after a successful save.
  model->get_settings().set_alarm_defaults(selected_kind(), signal_.is_checked(), say_time_.is_checked(),
                                           pause_.is_checked());
  close();
}

void FormAlarm::report_not_saved(skinner::Form& over) {
  ::report_not_saved(over, u"message_alarm_not_saved_title", u"Alarm not saved", u"message_alarm_not_saved_text",
                     u"The alarm could not be saved.");
}

void FormAlarm::delete_replaced_memo(const std::u16string& previous_memo, const std::u16string& new_memo) {
  // No previous memo, or the same file kept, means nothing to delete.
  if (previous_memo.empty() || previous_memo == new_memo) return;
  const AppModel* model = AppModel::get_instance();
  // Another alarm still naming the old memo keeps the file; the updated alarm now names the new
  // one.
  for (const Alarm& alarm : model->get_alarms())
    if (alarm.get_note() == previous_memo) return;
  os::delete_file(previous_memo);
}
