// The settings program's model: the alarm list, the settings record, a sound queue and
// the speech script of the talking-clock form. Every edit of the list is saved at once,
// then the listeners (the schedule views) and the clock program are told; a saved
// change of the settings tells the clock program only. The clock program is told by
// starting it with "alarms" or "settings": a running one gets the word handed over.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/DateTime.h"
#include "model/Alarm.h"
#include "model/LocalSettings.h"
#include "model/SettingsNotifier.h"
#include "model/Singleton.h"
#include "model/SoundQueue.h"
#include "model/SpeechScript.h"

// What a change of the model tells its listeners: the record the change was about, by its
// index in the list after the change (for one occurrence taken out of a series, the record
// made of it); -1 when the change took the record out of the list.
struct AppModelEvent {
  int alarm = -1;
};

class AppModelListener {
 public:
  AppModelListener() = default;
  AppModelListener(const AppModelListener&) = delete;
  AppModelListener& operator=(const AppModelListener&) = delete;
  // Leaves the list of the model, when one lives.
  virtual ~AppModelListener();
  virtual void on_model_changed(const AppModelEvent& event) = 0;
};

class AppModel final : public Singleton<AppModel>, public SettingsNotifier {
 public:
  // The settings ("settings.ini", then "local.ini"), then the alarm list.
  AppModel();
  ~AppModel() override;

  // The listener is borrowed; it is called after every edit of the alarm list.
  void add_listener(AppModelListener& listener);
  void remove_listener(AppModelListener& listener);

  // Every edit returns 1 once the list is saved. When the file cannot be written (a full
  // device), it returns 0 and the list is the file's again, as it was before the edit; the
  // clock program is not told, and the listeners only of a record the edit was about, so that
  // a view that changed ahead of the model (a flag tapped) shows the record as it is.
  // Appends a copy and saves.
  int add_alarm(const Alarm& alarm);
  // 0 for an index outside the list; otherwise saves. For the whole series the record
  // becomes the alarm, keeping the dates suspended before. For one occurrence the alarm must
  // ring once: its date is suspended in the series and the alarm appended.
  int update_alarm(int index, const Alarm& alarm, bool whole_series);
  // 0 for an index outside the list; otherwise saves. One occurrence: the date is suspended
  // in the series. The whole series: the record goes, and once the list is saved its note's
  // file too when no other record named it.
  int delete_alarm(int index, const os::DateTime& date, bool whole_series);

  // Reads "%app_path%/alarms.ini" into the list (missing or unreadable: empty).
  void load_alarms();
  // Writes the list, then notify_alarms_changed with the event. False, with nobody told,
  // when the file could not be written.
  bool save_alarms(const AppModelEvent& event = {});
  // Every listener in the order of adding.
  void notify_listeners(const AppModelEvent& event);
  // The listeners, then the clock program with "alarms".
  void notify_alarms_changed(const AppModelEvent& event = {});
  // The clock program with "settings".
  void notify_settings_changed() override;

  const std::vector<Alarm>& get_alarms() const { return alarms_; }
  LocalSettings& get_settings() { return settings_; }
  SoundQueue& get_sound_queue() { return sound_queue_; }
  // Null until the talking-clock form gives the model one.
  SpeechScript* get_speech_script() { return speech_script_.get(); }
  void set_speech_script(std::unique_ptr<SpeechScript> script) { speech_script_ = std::move(script); }

 private:
  bool is_alarm(int index) const { return index >= 0 && index < static_cast<int>(alarms_.size()); }
  // Saves the edited list, telling everyone of `saved`. When that fails the list goes back to
  // `before` and the listeners alone are told of `kept`, when given: the same record there.
  bool commit(std::vector<Alarm> before, const AppModelEvent& saved, std::optional<AppModelEvent> kept);

  std::vector<AppModelListener*> listeners_;
  std::vector<Alarm> alarms_;
  // Previews and tests leave the device volume as the user set it.
  SoundQueue sound_queue_{kKeepDeviceVolume};
  std::unique_ptr<SpeechScript> speech_script_;
  LocalSettings settings_;
};
