/*
 * Keeps the settings program's alarm list in step with its file. Each edit copies the list,
 * changes it and passes the copy to commit. commit saves and tells the listeners and the clock
 * program. If the save fails, it restores the copy and tells the listeners only of a record that
 * is still there. Listeners are borrowed pointers that remove themselves through the singleton
 * when destroyed.
 */
#include "model/AppModel.h"

#include <algorithm>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "model/AlarmList.h"

namespace {

constexpr std::u16string_view kClockProgram = u"%app_path%/Bellwick.exe";

}  // namespace

AppModelListener::~AppModelListener() {
  // A listener destroyed after the model finds no instance and has nothing to leave.
  if (AppModel* model = AppModel::get_instance()) model->remove_listener(*this);
}

// The list is read in the body, after every member, the settings included, has been built.
AppModel::AppModel() : settings_(this) { load_alarms(); }

AppModel::~AppModel() = default;

void AppModel::add_listener(AppModelListener& listener) { listeners_.push_back(&listener); }

void AppModel::remove_listener(AppModelListener& listener) { std::erase(listeners_, &listener); }

int AppModel::add_alarm(const Alarm& alarm) {
  std::vector<Alarm> before = alarms_;
  alarms_.push_back(alarm);
  // Nothing is kept on failure: the appended record is not in the restored list, so the listeners
  // are not told.
  return commit(std::move(before), {static_cast<int>(alarms_.size()) - 1}, std::nullopt) ? 1 : 0;
}

int AppModel::update_alarm(int index, const Alarm& alarm, bool whole_series) {
  if (!is_alarm(index)) return 0;
  std::vector<Alarm> before = alarms_;
  if (whole_series) {
    // The editor builds a new record; the dates suspended by earlier edits of single
    // occurrences must stay suspended, or those days would ring again.
    Alarm updated = alarm;
    // add_exception skips dates that the new record already lists.
    for (const AlarmTypeOnce& date : alarms_[index].get_exceptions()) updated.add_exception(date);
    alarms_[index] = std::move(updated);
  } else {
    const AlarmType* type = alarm.get_type();
    // Only a once kind can be cast below to the date suspended in the series.
    if (type == nullptr || type->kind() != AlarmType::kOnce)
      os::fatal_error(u"not compatible type", u"exclude exeption");
    // The copy keeps the kind alive for the cast and is appended after the series has recorded its
    // date.
    const Alarm occurrence = alarm;
    alarms_[index].add_exception(static_cast<const AlarmTypeOnce&>(*occurrence.get_type()));
    alarms_.push_back(occurrence);
  }
  // The event names the record the edit leaves visible: the series at its index, or the appended
  // occurrence at the end.
  const int changed = whole_series ? index : static_cast<int>(alarms_.size()) - 1;
  return commit(std::move(before), {changed}, AppModelEvent{index}) ? 1 : 0;
}

int AppModel::delete_alarm(int index, const os::DateTime& date, bool whole_series) {
  if (!is_alarm(index)) return 0;
  std::vector<Alarm> before = alarms_;
  if (!whole_series) {
    // Only the date part is kept, so the whole day is suspended whatever its time.
    alarms_[index].add_exception(AlarmTypeOnce(date.year(), date.month(), date.day()));
    return commit(std::move(before), {index}, AppModelEvent{index}) ? 1 : 0;
  }
  // Copied before erasing, because its note path is still needed after the record has gone.
  const Alarm deleted = alarms_[index];
  alarms_.erase(alarms_.begin() + index);
  if (!commit(std::move(before), {-1}, AppModelEvent{index})) return 0;
  // Only now: while a saved list still named the memo, its file had to stay.
  const std::u16string& note = deleted.get_note();
  // Records may share a note file; it is removed only when none of the remaining records names it.
  if (std::none_of(alarms_.begin(), alarms_.end(), [&note](const Alarm& alarm) { return alarm.get_note() == note; }))
    deleted.delete_note_file();
  return 1;
}

void AppModel::load_alarms() { ::load_alarms(kAlarmListPath, alarms_); }

bool AppModel::save_alarms(const AppModelEvent& event) {
  if (!::save_alarms(kAlarmListPath, alarms_)) {
    os::Log::get() << "AppModel::save_alarms failed\n";
    return false;
  }
  notify_alarms_changed(event);
  return true;
}

bool AppModel::commit(std::vector<Alarm> before, const AppModelEvent& saved, std::optional<AppModelEvent> kept) {
  if (save_alarms(saved)) return true;
  // before was taken by value, so moving it back restores the list without another copy.
  alarms_ = std::move(before);
  if (kept) notify_listeners(*kept);
  return false;
}

void AppModel::notify_listeners(const AppModelEvent& event) {
  // A listener may leave the list, or make another leave it, while it is told.
  const std::vector<AppModelListener*> listeners = listeners_;
  for (AppModelListener* listener : listeners) {
    // A listener removed while an earlier one was being told is skipped.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      listener->on_model_changed(event);
  }
}

void AppModel::notify_alarms_changed(const AppModelEvent& event) {
  notify_listeners(event);
  os::execute_file(kClockProgram, u"alarms");
}

void AppModel::notify_settings_changed() { os::execute_file(kClockProgram, u"settings"); }
