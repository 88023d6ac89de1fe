/*
 * Implements the day page of the alarm schedule. update_selecting rebuilds day_indexes_, the model
 * indexes of the shown date's alarms sorted by time, and every row, detail and command maps back
 * to the model through alarm_index. Model changes, the page becoming active, the calendar and the
 * alarm editor all end in update_selecting, which also refreshes the details. The editor, the
 * calendar and the delete question run as modal forms that are destroyed before the page is
 * updated again.
 */
#include "settings_app/schedule/PanelScheduleDay.h"

#include <algorithm>
#include <initializer_list>

#include "settings_app/alarm/FormAlarm.h"
#include "settings_app/alarm/FormMessageAlarmAction.h"
#include "settings_app/options/FormCalendar.h"
#include "settings_app/schedule/FormSchedule.h"
#include "skin/controls/TextDrawing.h"
#include "skin/menu/MenuEntries.h"
#include "skin/menu/PopupMenu.h"

namespace {

using skinner::Mode;

// The last two decimal digits of the value: 7 gives "07" and 123 gives "23". It is used for hours
// and minutes.
std::u16string two_digits(int value) {
  return {static_cast<char16_t>(u'0' + value / 10 % 10), static_cast<char16_t>(u'0' + value % 10)};
}

// Minutes since midnight of the alarm's time, so 9:30 gives 570. This is the sort key of the day
// list.
int minute_of_day(const Alarm& alarm) {
  const AlarmTime time = alarm.get_time();
  return time.hour * 60 + time.minute;
}

// One menu entry aimed at the target listener. Entries are enabled unless told otherwise.
skinner::MenuItemRecord entry(skinner::Listener* target, std::u16string_view id, std::u16string caption,
                              bool enabled = true) {
  skinner::MenuItemRecord record;
  record.id = id;
  record.target = target;
  record.caption = std::move(caption);
  record.enabled = enabled;
  return record;
}

}  // namespace

// The stripe picture is read here and again on every load, so a reloaded skin replaces it.
PanelScheduleDay::AlarmList::AlarmList(PanelScheduleDay& page, std::u16string_view name)
    : ControlList(page.inner(), name, Mode::named, nullptr), page_(page) {
  stripe_ = get_picture_property(u"ItemNormalOde", skinner::Picture());
}

void PanelScheduleDay::AlarmList::load() {
  ControlList::load();
  stripe_ = get_picture_property(u"ItemNormalOde", skinner::Picture());
}

// There are as many rows as the shown date has alarms.
int PanelScheduleDay::AlarmList::row_count() { return static_cast<int>(page_.day_indexes_.size()); }

void PanelScheduleDay::AlarmList::draw_item(int, int row, skinner::Canvas& canvas, const liba::Point& position,
                                            const liba::Point& size, bool selected, bool highlighted) {
  const skinner::StateLook& look = get_item_look(selected, highlighted);
  // Even rows (0, 2, 4 and so on) that are not selected take the stripe when the skin has one.
  // Selected rows and odd rows take the look of their state.
  if (row % 2 == 0 && !selected && !stripe_.empty())
    stripe_.draw(canvas, position, size);
  else
    look.picture.draw(canvas, position, size);
  const AppModel* model = AppModel::get_instance();
  // A row whose model index no longer exists in the model's list is drawn without text.
  const int index = page_.alarm_index(row);
  if (!model || index < 0) return;
  const AlarmTime time = model->get_alarms()[index].get_time();
  skinner::draw_text(canvas, look.font, two_digits(time.hour) + u" : " + two_digits(time.minute), position, size,
                     look.colour, skinner::horizontal::CENTER, skinner::vertical::CENTER);
}

void PanelScheduleDay::AlarmList::on_selection_changed() {
  page_.show_details();
  ControlList::on_selection_changed();
}

void PanelScheduleDay::AlarmList::on_item_context(const skinner::CellEvent& event) {
  // A hold outside the rows becomes -1, for which the popup offers a new alarm instead of edit and
  // remove.
  const int row = event.row >= 0 && event.row < row_count() ? event.row : -1;
  page_.show_popup(row, event.point);
}

PanelScheduleDay::PanelScheduleDay(FormSchedule& owner)
    : ControlTabPage(owner.tab(), u"tabDay", Mode::named),
      owner_(owner),
      list_(*this, u"listTimes"),
      caption_(inner(), u"frmCaption", Mode::named),
      calendar_(inner(), u"btnCalendar", Mode::named),
      time_(inner(), u"frmTime", Mode::named),
      name_(inner(), u"frmName", Mode::named),
      signal_(inner(), u"btnSignal", Mode::named),
      time_flag_(inner(), u"btnTime", Mode::named),
      note_(inner(), u"btnNote", Mode::named) {
  // These four buttons never take the focus.
  for (skinner::Control* button : std::initializer_list<skinner::Control*>{&calendar_, &signal_, &time_flag_, &note_})
    button->set_want_focus(false);
  // Paired with the removal in the destructor. While registered, model changes reach
  // on_model_changed.
  if (AppModel* model = AppModel::get_instance()) model->add_listener(*this);
}

PanelScheduleDay::~PanelScheduleDay() {
  if (AppModel* model = AppModel::get_instance()) model->remove_listener(*this);
}

int PanelScheduleDay::alarm_index(int row) const {
  // Rows outside day_indexes_ and indexes the model no longer has both give -1, so callers only
  // check for a negative result.
  if (row < 0 || row >= static_cast<int>(day_indexes_.size())) return -1;
  const AppModel* model = AppModel::get_instance();
  const int index = day_indexes_[row];
  if (!model || index >= static_cast<int>(model->get_alarms().size())) return -1;
  return index;
}

// The flag is ignored. Since -1 names no listed alarm, the first row is selected.
void PanelScheduleDay::update(bool) { update_selecting(-1); }

void PanelScheduleDay::update_selecting(int alarm) {
  const os::DateTime& date = owner_.get_date();
  caption_.set_text(date.date_text(true, true, true));
  day_indexes_.clear();
  if (const AppModel* model = AppModel::get_instance()) {
    const std::vector<Alarm>& alarms = model->get_alarms();
    for (int index = 0; index < static_cast<int>(alarms.size()); ++index) {
      if (!alarms[index].occurs_on(date.year(), date.month(), date.day())) continue;
      // Before the first entry at the same time or later: equal times come newest first.
      const int minutes = minute_of_day(alarms[index]);
      // With alarm 0 at 8:00, alarm 1 at 7:00 and alarm 2 at 8:00, the list grows as [0], then [1,
      // 0], then [1, 2, 0].
      auto at = day_indexes_.begin();
      while (at != day_indexes_.end() && minute_of_day(alarms[*at]) < minutes) ++at;
      day_indexes_.insert(at, index);
    }
  }
  // The old current row may name another alarm now: set it afresh so the details follow.
  list_.set_current(-1);
  list_.update();
  // The requested alarm keeps its place in the new order when it still occurs on the date.
  // Otherwise the first row is selected, or none for an empty day.
  const auto listed = std::find(day_indexes_.begin(), day_indexes_.end(), alarm);
  if (listed != day_indexes_.end())
    list_.set_current(static_cast<int>(listed - day_indexes_.begin()));
  else
    list_.set_current(day_indexes_.empty() ? -1 : 0);
  // Shown again here so the details match the final selection whether or not set_current has
  // already shown them.
  show_details();
}

void PanelScheduleDay::show_details() {
  const int index = alarm_index(list_.get_current());
  const bool shown = index >= 0;
  // With no alarm selected these five controls hide, while the caption and the calendar button
  // stay.
  for (skinner::Control* control :
       std::initializer_list<skinner::Control*>{&time_, &name_, &signal_, &time_flag_, &note_})
    control->set_visible(shown);
  if (!shown) return;
  const Alarm& alarm = AppModel::get_instance()->get_alarms()[index];
  // The alarm's hour and minute on the shown date, with seconds at zero, formatted as a time.
  os::DateTime time = owner_.get_date();
  time.set_time(alarm.get_time().hour, alarm.get_time().minute, 0);
  time_.set_text(time.time_text(false));
  name_.set_text(alarm.get_subject());
  const AlarmEvents events = alarm.get_events();
  signal_.set_checked(events.attention);
  time_flag_.set_checked(events.time);
  note_.set_checked(events.pause);
  // The memo box can only be toggled when the alarm has a note.
  note_.set_enabled(!alarm.get_note().empty());
}

void PanelScheduleDay::on_model_changed(const AppModelEvent& event) { update_selecting(event.alarm); }

void PanelScheduleDay::set_active(bool active) {
  ControlTabPage::set_active(active);
  if (active) update(true);
}

bool PanelScheduleDay::on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) {
  // Any sender other than the form's "mitMenu" goes to the base page.
  if (!sender || sender->id() != u"mitMenu") return ControlTabPage::on_menu_fill(sender, record);
  // Both entries are always added, but they are disabled when no alarm is selected.
  const bool selected = alarm_index(list_.get_current()) >= 0;
  record.children.push_back(entry(this, u"mitEditAlarm", translate(u"mitEditAlarm"), selected));
  record.children.push_back(entry(this, u"mitDeleteAlarm", translate(u"mitDeleteAlarm"), selected));
  record.children.back().separator_after = true;
  return true;
}

bool PanelScheduleDay::on_command(const std::u16string& command) {
  const int row = list_.get_current();
  if (command == u"mitEditAlarm") {
    // Both commands are consumed even with nothing selected, so the form does not look further.
    if (alarm_index(row) >= 0) edit_alarm(row);
    return true;
  }
  if (command == u"mitDeleteAlarm") {
    if (alarm_index(row) >= 0) confirm_delete_alarm(row);
    return true;
  }
  // Not passed up: the form hands its unknown commands to the shown page.
  return false;
}

bool PanelScheduleDay::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  if (sender == &calendar_) {
    open_calendar();
    return true;
  }
  if (sender == &signal_ || sender == &time_flag_ || sender == &note_) {
    // The cast holds because the three senders checked here are the check boxes.
    toggle_flag(*static_cast<skinner::ControlCheckBox*>(sender));
    return true;
  }
  return ControlTabPage::on_click_broadcast(sender, point);
}

bool PanelScheduleDay::on_key_down(int key) {
  switch (key) {
    case skinner::key::RIGHT:
      // Presses the calendar button, as a tap on it would.
      calendar_.click();
      return true;
    case skinner::key::UP:
    case skinner::key::DOWN:
      // Up and Down are handed to the list directly.
      return list_.on_key_down(key);
    case skinner::key::ACTION:
      toggle_memo();
      return true;
    default:
      return ControlTabPage::on_key_down(key);
  }
}

void PanelScheduleDay::toggle_flag(const skinner::ControlCheckBox& button) {
  AppModel* model = AppModel::get_instance();
  const int index = alarm_index(list_.get_current());
  if (!model || index < 0) return;
  // A copy in which only the flag of the pressed box changes to the box's checked state. The other
  // two flags keep their stored values.
  Alarm copy = model->get_alarms()[index];
  AlarmEvents events = copy.get_events();
  if (&button == &signal_) events.attention = button.is_checked();
  if (&button == &time_flag_) events.time = button.is_checked();
  if (&button == &note_) events.pause = button.is_checked();
  copy.set_events(events.attention, events.time, events.pause);
  // Unsaved, the model has told the page already: the box shows the alarm's flags as stored.
  if (!model->update_alarm(index, copy, true)) FormAlarm::report_not_saved(owner_);
}

void PanelScheduleDay::toggle_memo() {
  AppModel* model = AppModel::get_instance();
  const int index = alarm_index(list_.get_current());
  if (!model || index < 0) return;
  const std::u16string note = model->get_alarms()[index].get_note();
  // An alarm without a note does nothing.
  if (note.empty()) return;
  SoundQueue& queue = model->get_sound_queue();
  // A memo just queued counts as playing: a second press stops it.
  if (queue.is_busy() || queue.is_playing()) {
    queue.stop();
    return;
  }
  // Stopping first clears whatever the queue holds. The note then plays at the volume from the
  // settings.
  queue.stop();
  queue.set_volume(model->get_settings().get_volume());
  queue.play(note);
}

void PanelScheduleDay::open_calendar() {
  {
    FormCalendar calendar(&owner_, get_properties(), owner_.get_date());
    calendar.do_modal();
    owner_.set_date(calendar.get_date());
  }
  update(true);
}

void PanelScheduleDay::edit_alarm(int row) {
  // -1 stands for a new alarm. Any other row that maps to no alarm ends here.
  const int index = row == -1 ? -1 : alarm_index(row);
  if (row != -1 && index < 0) return;
  {
    // The editor lives only in this scope, so it is gone before the page updates.
    FormAlarm editor(&owner_, get_properties());
    if (index < 0)
      editor.edit_new(owner_.get_date());
    else
      editor.edit_existing(owner_.get_date(), index);
  }
  // A stored edit has selected its alarm already; a cancelled one leaves the selection.
  update_selecting(selected_alarm());
}

void PanelScheduleDay::confirm_delete_alarm(int row) {
  AppModel* model = AppModel::get_instance();
  const int index = alarm_index(row);
  if (!model || index < 0) return;
  const os::DateTime date = owner_.get_date();
  const AlarmType* type = model->get_alarms()[index].get_type();
  // A one-off alarm gets the other text and false as the question's last argument, and for it "no"
  // deletes nothing.
  const bool once = type && type->kind() == AlarmType::kOnce;
  std::u16string answer;
  {
    FormMessageAlarmAction question(&owner_, get_properties(), translate(u"message_delete_alarm_title"),
                                    translate(once ? u"message_delete_alarm_once_text" : u"message_delete_alarm_text"),
                                    index, date, !once);
    question.do_modal();
    answer = question.get_answer();
  }
  bool saved = true;
  // "yes" deletes with true, and "no" deletes with false only for repeating alarms. Any other
  // answer leaves the model untouched and counts as saved.
  if (answer == FormMessageAlarmAction::kYes)
    saved = model->delete_alarm(index, date, true) != 0;
  else if (answer == FormMessageAlarmAction::kNo && !once)
    saved = model->delete_alarm(index, date, false) != 0;
  if (!saved) FormAlarm::report_not_saved(owner_);
}

void PanelScheduleDay::show_popup(int row, const liba::Point& point) {
  skinner::MenuItemRecord root;
  // These popup ids differ from the main menu's, and the choice is handled here rather than
  // through on_command.
  root.id = skinner::kTreeRootId;
  if (row >= 0) {
    root.children.push_back(entry(this, u"mitEdit", translate(u"mitEditAlarm")));
    root.children.push_back(entry(this, u"mitRemove", translate(u"mitDeleteAlarm")));
  } else {
    root.children.push_back(entry(this, u"mitNewAlarm", translate(u"mitNewAlarm")));
  }
  // The first member of the result is the chosen entry's id. An empty or unknown id does nothing.
  const std::u16string chosen = skinner::show_popup_menu(get_form(), root, point, 0, 0).first;
  if (chosen == u"mitEdit")
    edit_alarm(row);
  else if (chosen == u"mitRemove")
    confirm_delete_alarm(row);
  else if (chosen == u"mitNewAlarm")
    owner_.new_alarm();
}
