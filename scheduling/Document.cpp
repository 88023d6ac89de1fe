#include "scheduling/Document.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/Log.h"
#include "base/Path.h"
#include "model/AlarmList.h"
#include "scheduling/StartRegistration.h"

namespace {

constexpr std::u16string_view kProgram = u"%app_full_name%";

// The same alarm as the user sees it: the rule, the time and the texts. Flags and
// suspended dates may change without making it another alarm.
bool same_alarm(const Alarm& a, const Alarm& b) {
  const AlarmType* a_type = a.get_type();
  const AlarmType* b_type = b.get_type();
  if (a_type == nullptr || b_type == nullptr || !a_type->equals(*b_type)) return false;
  return a.get_time().hour == b.get_time().hour && a.get_time().minute == b.get_time().minute &&
         a.get_subject() == b.get_subject() && a.get_note() == b.get_note();
}

// The index of the alarm in the list, preferring the one at its old place.
int find_alarm(const std::vector<Alarm>& alarms, const Alarm& alarm, int old_index) {
  if (old_index < static_cast<int>(alarms.size()) && same_alarm(alarms[old_index], alarm)) return old_index;
  for (int i = 0; i < static_cast<int>(alarms.size()); ++i) {
    if (same_alarm(alarms[i], alarm)) return i;
  }
  return AlarmQueue::kNoAlarm;
}

}  // namespace

Document::Document(std::unique_ptr<SkinHolder> skin_holder)
    : queue_(*this), skin_holder_(skin_holder ? std::move(skin_holder) : std::make_unique<SkinHolder>()) {}

Document::~Document() = default;

void Document::update_alarms(bool with_current_minute) {
  os::Log::get() << "Document::update_alarms 0\n";
  std::optional<Alarm> reserved;
  const int reserved_index = queue_.get_reserved();
  if (reserved_index >= 0 && reserved_index < static_cast<int>(alarms_.size())) reserved = alarms_[reserved_index];

  load_alarms(kAlarmListPath, alarms_);
  os::Log::get() << "Document::update_alarms 1 loaded alarms ='" << static_cast<int>(alarms_.size()) << "'\n";

  // The pop-up goes on showing the alarm it shows; a snooze must ring that one, not
  // whichever took its place in the list.
  queue_.set_reserved(reserved ? find_alarm(alarms_, *reserved, reserved_index) : AlarmQueue::kNoAlarm);
  queue_.rebuild(with_current_minute);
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

double Document::volume() const { return settings_ ? std::clamp(settings_->get_volume(), 0.0, 1.0) : 1.0; }
