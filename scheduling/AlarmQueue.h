// The clock program's alarm queue: the moments at which alarms of the list ring, in time
// order, together with the passed ones the user has not yet dismissed or snoozed (missed
// alarms). Every change picks the next alarm still ahead, hands it to the owner (which
// registers the program's next start) and rewrites the home-screen status file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "model/Alarm.h"
#include "scheduling/StatusFileWriter.h"

// What the queue works for: the list its indexes point into, and the one told the moment
// of the next alarm.
class AlarmQueueOwner {
 public:
  virtual ~AlarmQueueOwner() = default;
  virtual const std::vector<Alarm>& get_alarms() const = 0;
  // The empty value when no alarm lies ahead.
  virtual void run_next_alarm(const os::DateTime& moment) = 0;
};

class AlarmQueue final {
 public:
  static constexpr int kNoAlarm = -1;
  // How far back a start at a passed moment looks for the alarms it missed.
  static constexpr int kLongestAbsenceDays = 366;

  struct Entry {
    os::DateTime time;
    int index = kNoAlarm;
    // A moment the user asked for by snoozing, not one the alarm's rule gives.
    bool snoozed = false;
    // Rung by a clock that has no face to show it (FacelessClock); still missed.
    bool rung = false;
  };

  explicit AlarmQueue(AlarmQueueOwner& owner);
  AlarmQueue(const AlarmQueue&) = delete;
  AlarmQueue& operator=(const AlarmQueue&) = delete;

  // Adds the next moment of every alarm that is not there yet (entries already present
  // stay), then chooses the next alarm: the first entry ahead of now, the reserved alarm's
  // included. The owner hears of it (or of none) and the status file is written; a write
  // the device refuses is made again later (StatusFileWriter).
  void calculate_new_queue();
  // Plans the queue anew after the alarm list was loaded again. `kept[i]` is the index in
  // the new list of the alarm that was at i, or kNoAlarm when it is gone (an index past the
  // end of `kept` is gone too). What still waits for the user stays with the alarms kept:
  // their passed entries (the one on show included) and their snoozes, unless the day they
  // ring for has been taken out of the alarm; the entries of alarms gone go with them, and
  // every moment the rules give is planned again from the new list. The reserved alarm
  // follows its alarm, or is released when no passed entry of it is left. With
  // `passed_since`, every moment of every alarm from the minute of `passed_since` (the
  // current minute at the latest) up to now is kept as a passed entry, each once: the
  // program the device starts at a moment that has come, when it was not running, must not
  // skip the alarms due since then. Moments more than kLongestAbsenceDays before now are
  // not kept.
  void rebuild(const std::optional<os::DateTime>& passed_since = std::nullopt, const std::vector<int>& kept = {});

  // The latest entry that has passed (less than a whole second ahead counts as passed) and
  // names an alarm of the list, or none.
  std::optional<Entry> latest_passed_entry() const;
  // The alarm of the latest passed entry, or kNoAlarm. That may be the reserved alarm again
  // when a newer moment of it passed while it was on show.
  int has_missed_alarm() const;
  // Reserves the missed alarm for the pop-up and recalculates; returns it.
  int reserve_missed_alarm();
  // Dismissal: the reserved alarm's passed entries go, nothing is reserved any more.
  // Always true.
  bool remove_reserved_alarm();
  // Snooze: the reserved alarm's passed entries become one at now plus the minutes
  // (seconds kept), nothing is reserved any more. Without a reserved alarm nothing
  // changes. Always true.
  bool hide_to_repeat(int minutes);

  // The alarm the pop-up shows, or kNoAlarm.
  int get_reserved() const { return reserved_; }
  // Names the alarm on show without looking at the queue; kNoAlarm releases it.
  void set_reserved(int index) { reserved_ = index; }

  std::vector<Entry> entries() const;
  // Notes that the entry of that time and alarm has rung; it stays missed. The note follows
  // the entry through reloads of the list.
  void mark_rung(const Entry& entry);
  // The missed entries counted at the last calculation: what the status file shows as
  // unviewed.
  int get_unviewed() const { return unviewed_; }

 private:
  // What an entry of the queue stands for.
  struct Item {
    int index = kNoAlarm;
    bool snoozed = false;
    // The alarm's own moment that the entry answers (file-time ticks): the entry's time,
    // or for a snooze the ring that was put off.
    std::uint64_t ring = 0;
    bool rung = false;
  };

  static Entry to_entry(std::uint64_t ticks, const Item& item);
  static long long whole_seconds_ahead(std::uint64_t ticks, const os::DateTime& now);
  // Adds every moment of every alarm from the minute of `since` up to now that is not there.
  void add_passed_moments(const os::DateTime& since, const os::DateTime& now);
  // Erases the alarm's passed entries; the latest ring they answered, if there was one.
  std::optional<std::uint64_t> erase_passed_entries(int index);
  bool is_alarm(int index) const;
  bool contains(std::uint64_t ticks, int index) const;

  AlarmQueueOwner& owner_;
  // Time (file-time ticks) to what rings then; equal times keep the order of insertion.
  std::multimap<std::uint64_t, Item> entries_;
  int reserved_ = kNoAlarm;
  int unviewed_ = 0;
  StatusFileWriter status_;
};

// How the scheduling log writes a moment: "2007 07 09 08 05 03".
std::string log_text(const os::DateTime& moment);
