#include "scheduling/Document.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/Log.h"
#include "base/Path.h"
#include "model/AlarmList.h"
#include "model/AttentionSound.h"
#include "scheduling/StartRegistration.h"

namespace {

constexpr std::u16string_view kProgram = u"%app_full_name%";

// The same alarm as the user sees it: the rule, the time and the texts. Flags and
// suspended dates may change without making it another alarm; a new time makes another
// one, whose moments are planned afresh.
bool same_alarm(const Alarm& a, const Alarm& b) {
  const AlarmType* a_type = a.get_type();
  const AlarmType* b_type = b.get_type();
  if (a_type == nullptr || b_type == nullptr || !a_type->equals(*b_type)) return false;
  return a.get_time().hour == b.get_time().hour && a.get_time().minute == b.get_time().minute &&
         a.get_subject() == b.get_subject() && a.get_note() == b.get_note();
}

// Where each alarm of the old list is in the new one, or kNoAlarm. The file keeps no
// identity of its own, so an alarm is found by what it is, each new alarm taken once: at
// its old place first (so that of two alike each keeps its own), else the first one alike
// (the settings program deletes in place and appends).
std::vector<int> kept_alarms(const std::vector<Alarm>& before, const std::vector<Alarm>& after) {
  std::vector<int> kept(before.size(), AlarmQueue::kNoAlarm);
  std::vector<bool> taken(after.size(), false);
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (!same_alarm(before[i], after[i])) continue;
    kept[i] = static_cast<int>(i);
    taken[i] = true;
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (kept[i] != AlarmQueue::kNoAlarm) continue;
    for (std::size_t j = 0; j < after.size(); ++j) {
      if (taken[j] || !same_alarm(before[i], after[j])) continue;
      kept[i] = static_cast<int>(j);
      taken[j] = true;
      break;
    }
  }
  return kept;
}

}  // namespace

Document::Document(std::unique_ptr<SkinHolder> skin_holder)
    : queue_(*this), skin_holder_(skin_holder ? std::move(skin_holder) : std::make_unique<SkinHolder>()) {}

Document::~Document() = default;

void Document::update_alarms(const std::optional<os::DateTime>& passed_since) {
  os::Log::get() << "Document::update_alarms 0\n";
  const std::vector<Alarm> before = std::move(alarms_);
  alarms_.clear();
  load_alarms(kAlarmListPath, alarms_);
  os::Log::get() << "Document::update_alarms 1 loaded alarms ='" << static_cast<int>(alarms_.size()) << "'\n";

  // Every save of the settings program comes here, whatever it changed: a snooze, an alarm
  // nobody answered yet and the alarm on show must outlive the edit of another alarm.
  queue_.rebuild(passed_since, kept_alarms(before, alarms_));
}

void Document::reload_settings() {
  const std::u16string old_skin = settings_ ? settings_->get_skin() : std::u16string();
  const std::u16string old_language = settings_ ? settings_->get_language() : std::u16string();
  const std::u16string old_script = settings_ ? settings_->get_script() : std::u16string();
  settings_ = std::make_unique<Settings>();

  if (!skin_loaded_ || !os::path_equal(old_skin, settings_->get_skin()) ||
      !os::path_equal(old_language, settings_->get_language())) {
    skin_holder_->load(settings_->get_skin(), settings_->get_language());
    skin_loaded_ = true;
  }
  if (!speech_script_ || old_script != settings_->get_script())
    speech_script_ = std::make_unique<SpeechScript>(sound_queue_, settings_->get_script());
}

void Document::run_next_alarm(const os::DateTime& moment) {
  os::Log::get() << "Document::run_next_alarm = '" << log_text(moment) << "'\n";
  next_alarm_ = moment;
  calculate_next_run_application();
}

void Document::run_next_announce(const os::DateTime& moment) {
  os::Log::get() << "Document::run_next_announce = '" << log_text(moment) << "'\n";
  next_announce_ = moment;
  calculate_next_run_application();
}

void Document::calculate_next_run_application() {
  const os::DateTime alarm = next_alarm_;
  const os::DateTime announce = next_announce_.later(os::DateTime::now()) ? next_announce_ : os::DateTime();
  const bool no_alarm = alarm.ticks() == 0;
  const bool no_announce = announce.ticks() == 0;
  const os::DateTime earlier = alarm.earlier(announce) ? alarm : announce;
  os::Log::get() << "Document::calculate_next_run_application 0 = '" << log_text(earlier) << "'\n";
  if (no_alarm && no_announce) {
    os::Log::get() << "Document::calculate_next_run_application 1 = '" << 0 << "'\n";
    run_application_at_time(kProgram, std::nullopt);
  } else if (no_announce) {
    os::Log::get() << "Document::calculate_next_run_application 2 = '" << log_text(alarm) << "'\n";
    run_application_at_time(kProgram, alarm);
  } else if (no_alarm) {
    os::Log::get() << "Document::calculate_next_run_application 3 = '" << log_text(announce) << "'\n";
    run_application_at_time(kProgram, announce);
  } else {
    os::Log::get() << "Document::calculate_next_run_application 4 = '" << log_text(earlier) << "'\n";
    run_application_at_time(kProgram, earlier);
  }
}

void Document::play_file(std::u16string_view path, bool keep_playing) {
  if (!keep_playing) sound_queue_.stop();
  sound_queue_.set_volume(volume());
  sound_queue_.play(path);
}

void Document::say_time(int hour, int minute, bool keep_playing) {
  if (!keep_playing) sound_queue_.stop();
  sound_queue_.set_volume(volume());
  os::Log::get() << "--- say time volume = '" << volume() << "' time = '" << hour << " : " << minute << "'\n";
  if (speech_script_) speech_script_->say_time(hour, minute);
}

void Document::stop_sound() { sound_queue_.stop(); }

void Document::play_alarm(const Alarm& alarm) {
  const AlarmEvents events = alarm.get_events();
  stop_sound();
  if (events.attention) {
    const std::u16string path = attention_sound_to_play(settings_ ? settings_->get_attention() : std::u16string());
    os::Log::get() << "play attention = '" << path << "'\n";
    play_file(path, false);
  }
  if (events.time) {
    os::Log::get() << "play time\n";
    const os::DateTime now = os::DateTime::now();
    say_time(now.hour(), now.minute(), true);
  }
  if (events.pause) {
    os::Log::get() << "play pause\n";
    play_file(alarm.get_note(), true);
  }
}

double Document::volume() const { return settings_ ? std::clamp(settings_->get_volume(), 0.0, 1.0) : 1.0; }
