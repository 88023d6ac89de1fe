/*
 * Turns command words and device clock changes into work on the alarm queue, the announcement
 * schedule and the start registrations, acting through a ClockCommands implementation.
 * FaceCommands forwards each action to the shown face and its pop-up. FacelessClock, used without
 * a skin, rings a passed alarm by sound alone and keeps its own schedule. FormMain's handlers
 * build a FaceCommands per call, so nothing is kept between commands beyond the document.
 */
#include "clock/Dispatcher.h"

#include <optional>
#include <utility>

#include "base/DateTime.h"
#include "base/Log.h"
#include "clock/face/FormMain.h"
#include "clock_ui/Application.h"
#include "scheduling/Document.h"
#include "scheduling/StartRegistration.h"

namespace {

// The same name is given to the wake-up and the run-at-time registrations, so "close" clears what
// either would start.
constexpr std::u16string_view kProgram = u"%app_full_name%";

// The words act on the face and its pop-up.
class FaceCommands final : public ClockCommands {
 public:
  explicit FaceCommands(FormMain& form) : form_(form) {}

  void show_window() override { form_.application().set_visibility(true); }
  void show_missed_alarm() override { form_.event().show_missed_alarm(); }
  void schedule_announcement(bool suppress_speaking) override {
    form_.schedule().schedule_announcement(suppress_speaking);
  }
  void say_time_now() override { form_.say_time_now(); }
  void close() override { form_.application().close(); }

 private:
  FormMain& form_;
};

}  // namespace

bool ClockCommands::has_missed_alarm(Document& document) {
  // Any answer other than kNoAlarm counts, so here an entry that has already rung still reads as
  // missed; FacelessClock overrides this.
  return document.get_queue().has_missed_alarm() != AlarmQueue::kNoAlarm;
}

void dispatch_command(const std::u16string& command_line, Document& document, ClockCommands& clock) {
  os::Log::get() << "FormMain::on_other_instance_started ='" << command_line << "' " << log_text(os::DateTime::now())
                 << "\n";
  if (command_line == u"close") {
    // Both registrations are cleared before ending, so the device does not start the program again
    // at its next wake-up or alarm moment.
    run_application_at_wakeup(kProgram, false);
    run_application_at_time(kProgram, std::nullopt);
    clock.close();
  } else if (command_line == u"settings") {
    document.reload_settings();
    // Speaking is suppressed so that a settings change replans the announcement without saying the
    // time.
    clock.schedule_announcement(true);
  } else if (command_line == u"alarms") {
    document.update_alarms();
  } else if (command_line == u"MyAppRunAtTime" || command_line == u"AppRunAtTime") {
    os::Log::get() << "SYSTEM_EVENT AppRunAtTime date = '" << log_text(os::DateTime::now()) << "'\n";
    if (!clock.has_missed_alarm(document)) {
      clock.schedule_announcement(false);
      os::Log::get() << "FormMain AppRunAtTime 2\n";
    } else {
      os::Log::get() << "FormMain AppRunAtTime 1\n";
      clock.show_window();
      clock.show_missed_alarm();
      // The announcement that may have started the program too has passed; left stored, it
      // would no longer be registered and the announcements would stop.
      clock.schedule_announcement(true);
    }
  } else if (command_line == u"AppRunAfterWakeup") {
    // The wake-up registration is renewed on every wake-up start.
    run_application_at_wakeup(kProgram, true);
    if (!clock.has_missed_alarm(document)) {
      // Settings may be null; then neither the window nor the spoken time follows.
      const Settings* settings = document.get_settings();
      if (settings && settings->get_popup()) clock.show_window();
      if (settings && settings->get_pronounce()) clock.say_time_now();
    } else {
      os::Log::get() << "FormMain AppRunAfterWakeup has missed alarm\n";
      clock.show_window();
      clock.show_missed_alarm();
    }
  } else {
    os::Log::get() << "FormMain::on_other_instance_started ='set visibility true'\n";
    // Any other line, an empty one included, only shows the window.
    clock.show_window();
  }
}

void dispatch_time_change(Document& document, ClockCommands& clock) {
  os::Log::get() << "FormMain time change date = '" << log_text(os::DateTime::now()) << "'\n";
  // The moments already in the queue keep theirs: a missed alarm stays missed, a snooze
  // rings when the clock comes to it.
  document.get_queue().calculate_new_queue();
  // The next announcement is planned from the new time; a clock set forward past an alarm then
  // finds it among the missed ones below.
  replan_announcement(document);
  if (clock.has_missed_alarm(document)) {
    clock.show_window();
    clock.show_missed_alarm();
  }
}

void FormMain::on_other_instance_started(const std::u16string& command_line) {
  FaceCommands commands(*this);
  dispatch_command(command_line, document(), commands);
}

void FormMain::on_time_change() {
  FaceCommands commands(*this);
  dispatch_time_change(document(), commands);
}

FacelessClock::FacelessClock(Document& document, std::function<void()> end_program)
    : document_(document), end_program_(std::move(end_program)), schedule_(document, *this) {}

void FacelessClock::start() {
  schedule_.schedule_announcement(false);
  // This is the same registration that "AppRunAfterWakeup" renews, so the device's wake-up keeps
  // starting the program.
  run_application_at_wakeup(kProgram, true);
}

void FacelessClock::show_window() { os::Log::get() << "FacelessClock: no face to show\n"; }

// An entry that has already rung does not count here, unlike in the base check.
bool FacelessClock::has_missed_alarm(Document&) { return unrung_entry().has_value(); }

void FacelessClock::show_missed_alarm() {
  const std::optional<AlarmQueue::Entry> entry = unrung_entry();
  if (!entry) return;
  os::Log::get() << "FacelessClock: rings alarm '" << entry->index << "'\n";
  AlarmQueue& queue = document_.get_queue();
  // Marked rung before the sound plays, so unrung_entry then returns nothing for this entry.
  queue.mark_rung(*entry);
  // As the pop-up's reservation does: the alarm's next moment is registered, and the home
  // screen counts what has passed.
  queue.calculate_new_queue();
  document_.play_alarm(document_.get_alarms()[static_cast<std::size_t>(entry->index)]);
}

std::optional<AlarmQueue::Entry> FacelessClock::unrung_entry() const {
  std::optional<AlarmQueue::Entry> latest = document_.get_queue().latest_passed_entry();
  // Only the latest passed entry is examined; once it has rung, older entries are not reported
  // either.
  if (latest && latest->rung) return std::nullopt;
  return latest;
}

void FacelessClock::schedule_announcement(bool suppress_speaking) {
  schedule_.schedule_announcement(suppress_speaking);
}

void FacelessClock::say_time_now() { ::say_time_now(document_); }

void FacelessClock::close() {
  // Without an end_program function, close does nothing.
  if (end_program_) end_program_();
}
