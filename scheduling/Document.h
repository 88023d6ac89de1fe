// The clock program's model: the alarm list and its queue, the settings, the sound queue
// with the speech script, the skin holder, and the two moments at which the program must
// run next (the next alarm and the next time announcement). Whenever either moment
// changes, the earlier one still to come is registered with the device's run-at-time
// service, so that the program is started again then.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "model/Alarm.h"
#include "model/Settings.h"
#include "model/Singleton.h"
#include "model/SoundQueue.h"
#include "model/SpeechScript.h"
#include "scheduling/AlarmQueue.h"
#include "scheduling/SkinHolder.h"

class Document final : public Singleton<Document>, public AlarmQueueOwner {
 public:
  // Empty: no settings, no alarms, no moments. Without a holder the skin is not kept.
  explicit Document(std::unique_ptr<SkinHolder> skin_holder = nullptr);
  ~Document() override;

  // Loads "%app_path%/alarms.ini" again (a missing or unreadable file is an empty list)
  // and rebuilds the queue. An alarm of the old list is kept when the new one holds an
  // alarm with the same rule, time, subject and note (flags and suspended dates may have
  // changed): its snooze, its passed entries and its reservation by the pop-up stay with it
  // under its new index. An alarm gone, or changed in any of those, takes them with it.
  // With `passed_since`, the moments of the alarms from then up to now count as passed (see
  // AlarmQueue::rebuild).
  void update_alarms(const std::optional<os::DateTime>& passed_since = std::nullopt);
  // Reads the settings again; the skin is loaded again when its file or the language file
  // changed, the speech script when its path changed in any character.
  void reload_settings();

  // Store one of the two moments (the empty value: none) and register the next start.
  void run_next_alarm(const os::DateTime& moment) override;
  void run_next_announce(const os::DateTime& moment);
  // Registers the program at the earlier of the next alarm and the next announcement, or
  // clears its registration when there is neither. An announcement that has passed counts
  // as none: registered, it would start the program at once, over and over.
  void calculate_next_run_application();

  // Plays the file through the sound queue at the settings' volume, after stopping what
  // plays unless asked to keep it.
  void play_file(std::u16string_view path, bool keep_playing);
  // Says the time through the speech script at the settings' volume, after stopping what
  // plays unless asked to keep it.
  void say_time(int hour, int minute, bool keep_playing);
  void stop_sound();
  // The alarm's sounds, one after another, as its flags ask, after stopping what plays: the
  // attention sound (the one that ships with Bellwick when none is chosen or the chosen one
  // plays nothing), the time said, and the memo when the pause flag is set (the editor's
  // "Play memo").
  void play_alarm(const Alarm& alarm);

  const std::vector<Alarm>& get_alarms() const override { return alarms_; }
  AlarmQueue& get_queue() { return queue_; }
  // Null until the first reload_settings.
  const Settings* get_settings() const { return settings_.get(); }
  SoundQueue& get_sound_queue() { return sound_queue_; }
  // Null until the first reload_settings.
  const SpeechScript* get_speech_script() const { return speech_script_.get(); }
  SkinHolder& get_skin_holder() { return *skin_holder_; }
  const os::DateTime& get_next_alarm() const { return next_alarm_; }
  const os::DateTime& get_next_announce() const { return next_announce_; }

 private:
  // The settings' volume as a sound takes it: 0 is silence, never "leave the device as it is".
  double volume() const;

  std::vector<Alarm> alarms_;
  AlarmQueue queue_;
  SoundQueue sound_queue_;
  std::unique_ptr<SpeechScript> speech_script_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<SkinHolder> skin_holder_;
  bool skin_loaded_ = false;
  os::DateTime next_alarm_;
  os::DateTime next_announce_;
};
