/*
 * Runs the alarm pop-up from the document's alarm queue. The queue reserves an alarm, and the
 * pop-up shows that alarm's time and subject and plays or stops its sound. show_missed_alarm and
 * alarm_deactivate both ask the queue to reserve a missed alarm, then read the result through
 * reserved(), which checks the index against the document's alarm list. shown_moment_ holds the
 * latest passed moment of the alarm last activated, so the same alarm rings again only for a newer
 * moment.
 */
#include "clock/popup/FormEvent.h"

#include <cmath>

#include "base/Log.h"
#include "clock/ClockSkinNames.h"
#include "clock_ui/EngineKeys.h"
#include "model/Alarm.h"
#include "scheduling/AlarmQueue.h"
#include "scheduling/Document.h"

FormEvent::FormEvent(skinner::Container& main_form, Document& document, skinner::Application& application)
    : skinner::ControlPanel(main_form, clock_skin::face::kPopup, skinner::Mode::named),
      document_(document),
      application_(application),
      decore_(inner(), clock_skin::popup::kDecore, skinner::Mode::named),
      time_(inner(), clock_skin::popup::kTime, skinner::Mode::named, &decore_),
      message_(inner(), clock_skin::popup::kMessage, skinner::Mode::named),
      repeat_(inner(), clock_skin::popup::kRepeat, skinner::Mode::named),
      close_(inner(), clock_skin::popup::kClose, skinner::Mode::named),
      snooze_(inner(), clock_skin::popup::kSnooze, skinner::Mode::named, *this) {
  snooze_.set_visible(false);
}

FormEvent::~FormEvent() = default;

void FormEvent::show_missed_alarm() {
  // Read before reserving, so a switch to a different alarm can be told apart from the same one
  // still pending.
  const int old_index = reserved();
  document_.get_queue().reserve_missed_alarm();
  const int new_index = reserved();
  os::Log::get() << "form event old ='" << old_index << "' new = '" << new_index << "'\n";
  if (new_index == AlarmQueue::kNoAlarm) {
    // Nothing to answer: an empty pop-up would only stand in the way.
    hide();
    return;
  }
  // An alarm nobody answered rings again when its next moment has passed; the moment
  // already shown never rings twice.
  if (new_index != old_index || latest_passed_moment(new_index).later(shown_moment_)) {
    // Example: index 3 stays reserved with shown_moment_ at 07:00. At 07:05 a newer moment has
    // passed, so it rings again aloud; if 07:00 is still the latest, it stays on show silently.
    form_activate(new_index, false);
  }
  set_visible(true);
}

void FormEvent::form_activate(int index, bool silent) {
  os::Log::get() << "FormEvent::form_activate  alarm = '" << index << "'\n";
  snooze_.set_visible(false);
  const Alarm* alarm = alarm_at(index);
  if (!alarm) {
    os::Log::get() << "MEGA BUG !!!\n";
    hide();
    return;
  }
  // Recorded before any sound starts, so the next show_missed_alarm compares against this moment.
  shown_moment_ = latest_passed_moment(index);
  show_time(time_);
  message_.set_text(alarm->get_subject());
  if (silent)
    document_.stop_sound();
  else
    play_alarm();
}

void FormEvent::alarm_deactivate(int minutes) {
  document_.stop_sound();
  snooze_.set_visible(false);
  AlarmQueue& queue = document_.get_queue();
  // Close and btnOk pass 0, which removes the alarm; the snooze panel passes its duration, for
  // example 10, which hides the alarm to repeat.
  if (minutes < 1) {
    queue.remove_reserved_alarm();
  } else {
    queue.hide_to_repeat(minutes);
  }
  queue.reserve_missed_alarm();
  const int next = reserved();
  os::Log::get() << "FormEvent::alarm_deactivate alarm_index = '" << next << "'\n";
  if (next == AlarmQueue::kNoAlarm) {
    hide();
  } else {
    // Shown silent, so answering one alarm never starts the sound of the next.
    form_activate(next, true);
  }
}

void FormEvent::play_alarm() {
  show_time(time_);
  // Plays only when the reserved index still names an alarm in the list.
  if (const Alarm* alarm = alarm_at(reserved())) document_.play_alarm(*alarm);
}

bool FormEvent::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  if (sender == &close_) {
    alarm_deactivate(0);
  } else if (sender == &repeat_) {
    snooze_.open();
  } else if (sender == &message_) {
    if (const Alarm* alarm = alarm_at(reserved())) {
      // A replay from the start at the volume already set.
      SoundQueue& sounds = document_.get_sound_queue();
      sounds.stop();
      sounds.play(alarm->get_note());
    }
  } else if (sender && sender->id() == u"btnOk") {
    alarm_deactivate(0);
  }
  // The main form matches its own buttons by name; the pop-up's must not reach it.
  return true;
}

bool FormEvent::on_key_down(int engine_key) {
  if (!is_visible()) return false;
  if (snooze_.is_visible() && snooze_.on_key_down(engine_key)) return true;
  // A disabled button does nothing, yet the key is still consumed below.
  auto press = [](skinner::ControlButton& button) {
    if (button.is_enabled()) button.click_by_key();
  };
  switch (engine_key) {
    case skinner::engine_keys::ENTER:
      press(message_);
      break;
    case skinner::engine_keys::SOFT_LEFT:
      press(close_);
      break;
    case skinner::engine_keys::SOFT_RIGHT:
      press(repeat_);
      break;
    default:
      skinner::ControlPanel::on_key_down(engine_key);
      break;
  }
  return true;
}

bool FormEvent::on_key_up(int engine_key) {
  if (!is_visible()) return false;
  if (snooze_.is_visible() && snooze_.on_key_up(engine_key)) return true;
  // Releases of the three keys acted on at key-down are swallowed, so the inner panel never sees
  // half of a press.
  switch (engine_key) {
    case skinner::engine_keys::ENTER:
    case skinner::engine_keys::SOFT_LEFT:
    case skinner::engine_keys::SOFT_RIGHT:
      break;
    default:
      skinner::ControlPanel::on_key_up(engine_key);
      break;
  }
  return true;
}

int FormEvent::reserved() const {
  const int index = document_.get_queue().get_reserved();
  // Callers then need to compare only against kNoAlarm, never check the range themselves.
  return alarm_at(index) ? index : AlarmQueue::kNoAlarm;
}

const Alarm* FormEvent::alarm_at(int index) const {
  const std::vector<Alarm>& alarms = document_.get_alarms();
  // Negative or past-the-end indexes give null rather than reading outside the vector.
  if (index < 0 || index >= static_cast<int>(alarms.size())) return nullptr;
  return &alarms[static_cast<std::size_t>(index)];
}

os::DateTime FormEvent::latest_passed_moment(int index) const {
  const os::DateTime now = os::DateTime::now();
  os::DateTime latest;
  for (const AlarmQueue::Entry& entry : document_.get_queue().entries()) {
    // Passed as the queue counts it: less than a whole second ahead.
    if (entry.index != index || std::trunc(entry.time.seconds_between(now)) > 0) continue;
    // Of several passed entries for this alarm, the latest wins; latest starts empty, so with no
    // match the empty value comes back.
    if (entry.time.later(latest)) latest = entry.time;
  }
  return latest;
}

void FormEvent::show_time(DateTimeLabel& label) const { label.set_text(os::DateTime::now().time_text(false)); }

void FormEvent::hide() {
  // Hiding the snooze panel too keeps keys from being routed to it while the pop-up is gone.
  snooze_.set_visible(false);
  set_visible(false);
}
