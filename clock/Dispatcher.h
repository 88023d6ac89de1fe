// The clock program's command words: every later start of the program hands its command
// line to the resident instance, and the first start passes its own once loaded. This is
// where the device's start reasons meet the alarm queue and the announcement schedule.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "scheduling/AlarmQueue.h"
#include "scheduling/AnnounceSchedule.h"

class Document;

// What the words act on: the clock face, or the program without one.
class ClockCommands {
 public:
  virtual ~ClockCommands() = default;
  // Whether a missed alarm waits to be shown: the queue's latest passed entry, if any.
  virtual bool has_missed_alarm(Document& document);
  // Shows the window and brings it to the front.
  virtual void show_window() = 0;
  // Reserves the missed alarm and rings it.
  virtual void show_missed_alarm() = 0;
  virtual void schedule_announcement(bool suppress_speaking) = 0;
  virtual void say_time_now() = 0;
  // Ends the program, after its closing transition when the window shows.
  virtual void close() = 0;
};

// Compares the whole command line with the words, exactly:
//   "close"                          clear both start registrations, then end the program
//   "settings"                       reload the settings, schedule without speaking
//   "alarms"                         reload the alarm list
//   "AppRunAtTime", "MyAppRunAtTime" ring the missed alarm, else schedule (and maybe speak);
//                                    either way the next announcement is computed anew
//   "AppRunAfterWakeup"              register for the wake-up again; ring the missed alarm,
//                                    else show the window and say the time as the settings ask
//   anything else                    show the window
void dispatch_command(const std::u16string& command_line, Document& document, ClockCommands& clock);

// The device clock was set: every alarm's next moment and the next announcement are planned
// from the new time, so that a clock set back skips none of the moments in between; a
// clock set forward over an alarm rings it, as the device's start at its moment would.
void dispatch_time_change(Document& document, ClockCommands& clock);

// The program while no skin serves: no window to show, and a missed alarm only rings, as the
// pop-up would ring it. Nobody can answer it, so it stays in the queue and the home screen
// counts it as unanswered; each passed entry rings once, and only one that has not rung counts
// as missed here, so that the next start (an announcement, another alarm) neither rings it
// again nor keeps quiet for it.
class FacelessClock final : public ClockCommands, public AnnounceFace {
 public:
  // The document is borrowed; `end_program` ends the program.
  FacelessClock(Document& document, std::function<void()> end_program);

  // What the face does when it is built: the announcement schedule with speaking allowed,
  // and the registration for the device's wake-up.
  void start();

  bool has_missed_alarm(Document& document) override;
  void show_window() override;
  void show_missed_alarm() override;
  void schedule_announcement(bool suppress_speaking) override;
  void say_time_now() override;
  void close() override;

 private:
  // The latest passed entry of the queue, if it has not rung yet.
  std::optional<AlarmQueue::Entry> unrung_entry() const;

  Document& document_;
  std::function<void()> end_program_;
  AnnounceSchedule schedule_;
};
