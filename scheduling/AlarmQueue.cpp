#include "scheduling/AlarmQueue.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/Log.h"

AlarmQueue::AlarmQueue(AlarmQueueOwner& owner) : owner_(owner) {}

void AlarmQueue::calculate_new_queue() {
  const os::DateTime now = os::DateTime::now();
  const std::vector<Alarm>& alarms = owner_.get_alarms();
  os::Log::get() << "\n\n\n//********* AlarmQueue::calculate_new_queue ***********\n"
                 << "now = " << log_text(now) << "\n";

  // An entry may name only an alarm of the current list; one left from another list would
  // make a different alarm ring.
  std::erase_if(entries_, [this](const auto& entry) { return !is_alarm(entry.second.index); });
  if (!is_alarm(reserved_)) reserved_ = kNoAlarm;

  os::DateTime midnight = now;
  midnight.set_time(0, 0, 0.0);
  for (int i = 0; i < static_cast<int>(alarms.size()); ++i) {
    const os::DateTime next = alarms[i].next_occurrence(now);
    os::Log::get() << " " << i << " : '" << alarms[i].get_subject() << "'  - " << log_text(next) << "\n";
    // Drops the empty value too.
    if (next.earlier(midnight)) continue;
    if (contains(next.ticks(), i)) continue;
    entries_.emplace(next.ticks(), Item{i, false, next.ticks()});
  }

  os::Log::get() << "\n *** queue ***\n";
  int position = 0;
  for (const auto& [ticks, item] : entries_) {
    os::DateTime time;
    time.set_ticks(ticks);
    os::Log::get() << " " << position++ << " '" << alarms[item.index].get_subject() << "'  - " << log_text(time)
                   << (item.snoozed ? " snoozed" : "") << "\n";
  }
  os::Log::get() << "\n reserved alarm = '" << reserved_ << "'\n";

  std::optional<Entry> next;
  int missed = 0;
  position = 0;
  for (const auto& [ticks, item] : entries_) {
    os::DateTime time;
    time.set_ticks(ticks);
    const double ahead = time.seconds_between(now);
    os::Log::get() << " " << position++ << " : time to action '" << ahead << "' alarm = '" << item.index << "'\n";
    // The alarm on show is chosen like any other: should nobody answer it, its next moment
    // must still start the program.
    if (ticks != 0 && ahead > 0.0) {
      next = Entry{time, item.index, item.snoozed};
      os::Log::get() << "              !!!!!!!! next alarm date = '" << log_text(time) << "'\n";
      break;
    }
    ++missed;
  }
  unviewed_ = missed;
  // With nothing ahead the owner must forget its earlier moment, which has passed: the
  // device would start the program at once, and again after every start.
  owner_.run_next_alarm(next ? next->time : os::DateTime());

  os::Log::get() << "//***********************************************\n\n\n";
  std::optional<StatusAlarm> status;
  if (next) {
    const Alarm& alarm = alarms[next->index];
    const AlarmEvents events = alarm.get_events();
    status = StatusAlarm{alarm.get_subject(), next->time, events.attention, events.time, events.pause};
  }
  status_.write(status, unviewed_);
}

void AlarmQueue::rebuild(const std::optional<os::DateTime>& passed_since, const std::vector<int>& kept) {
  const os::DateTime now = os::DateTime::now();
  const std::vector<Alarm>& alarms = owner_.get_alarms();
  const auto kept_index = [&](int old_index) {
    if (old_index < 0 || old_index >= static_cast<int>(kept.size())) return kNoAlarm;
    const int index = kept[static_cast<std::size_t>(old_index)];
    return index >= 0 && index < static_cast<int>(alarms.size()) ? index : kNoAlarm;
  };

  std::multimap<std::uint64_t, Item> waiting;
  for (const auto& [ticks, item] : entries_) {
    const int index = kept_index(item.index);
    if (index == kNoAlarm) continue;
    // A moment ahead that the rule gave is planned again from the alarm as it is now.
    if (!item.snoozed && whole_seconds_ahead(ticks, now) > 0) continue;
    // The user took that day out of the alarm: nothing is to ring for it any more.
    os::DateTime day;
    day.set_ticks(item.ring);
    if (!alarms[static_cast<std::size_t>(index)].occurs_on(day.year(), day.month(), day.day())) continue;
    waiting.emplace(ticks, Item{index, item.snoozed, item.ring, item.rung});
  }
  entries_ = std::move(waiting);
  // The alarm on show stays reserved while a passed moment of it still waits for an answer.
  reserved_ = kept_index(reserved_);
  if (reserved_ != kNoAlarm && std::none_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
        return entry.second.index == reserved_ && whole_seconds_ahead(entry.first, now) <= 0;
      }))
    reserved_ = kNoAlarm;

  if (passed_since) add_passed_moments(*passed_since, now);
  calculate_new_queue();
}

std::optional<AlarmQueue::Entry> AlarmQueue::latest_passed_entry() const {
  os::Log::get() << "AlarmQueue::has_missed_alarm 0\n";
  const os::DateTime now = os::DateTime::now();
  std::optional<Entry> latest;
  for (const auto& [ticks, item] : entries_) {
    const long long ahead = whole_seconds_ahead(ticks, now);
    os::Log::get() << "AlarmQueue::has_missed_alarm seconds = " << ahead << "\n";
    if (ahead > 0) break;
    if (!is_alarm(item.index)) continue;
    latest = to_entry(ticks, item);
  }
  return latest;
}

int AlarmQueue::has_missed_alarm() const {
  const std::optional<Entry> latest = latest_passed_entry();
  return latest ? latest->index : kNoAlarm;
}

int AlarmQueue::reserve_missed_alarm() {
  reserved_ = has_missed_alarm();
  calculate_new_queue();
  return reserved_;
}

bool AlarmQueue::remove_reserved_alarm() {
  erase_passed_entries(reserved_);
  // Dismissed even when no entry is left (a reload rebuilt the queue).
  reserved_ = kNoAlarm;
  calculate_new_queue();
  return true;
}

bool AlarmQueue::hide_to_repeat(int minutes) {
  os::Log::get() << "AlarmQueue::hide_to_repeat() << " << reserved_ << "\n";
  if (reserved_ == kNoAlarm) return true;
  const int snoozed = reserved_;
  const os::DateTime now = os::DateTime::now();
  const std::optional<std::uint64_t> put_off = erase_passed_entries(snoozed);
  if (put_off) os::Log::get() << "AlarmQueue::hide_to_repeat() found\n";
  // Also when no passed entry is left (the clock was set back before its moment): the user
  // asked for the alarm again, and the reserved index still names it.
  if (is_alarm(snoozed)) {
    os::DateTime again = now;
    again.add_minutes(minutes);
    entries_.emplace(again.ticks(), Item{snoozed, true, put_off.value_or(now.ticks())});
  }
  reserved_ = kNoAlarm;
  calculate_new_queue();
  return true;
}

std::vector<AlarmQueue::Entry> AlarmQueue::entries() const {
  std::vector<Entry> list;
  for (const auto& [ticks, item] : entries_) list.push_back(to_entry(ticks, item));
  return list;
}

void AlarmQueue::mark_rung(const Entry& entry) {
  const auto [first, last] = entries_.equal_range(entry.time.ticks());
  for (auto found = first; found != last; ++found)
    if (found->second.index == entry.index) found->second.rung = true;
}

AlarmQueue::Entry AlarmQueue::to_entry(std::uint64_t ticks, const Item& item) {
  Entry entry;
  entry.time.set_ticks(ticks);
  entry.index = item.index;
  entry.snoozed = item.snoozed;
  entry.rung = item.rung;
  return entry;
}

long long AlarmQueue::whole_seconds_ahead(std::uint64_t ticks, const os::DateTime& now) {
  os::DateTime time;
  time.set_ticks(ticks);
  return static_cast<long long>(std::trunc(time.seconds_between(now)));
}

void AlarmQueue::add_passed_moments(const os::DateTime& since, const os::DateTime& now) {
  os::DateTime first = since.earlier(now) ? since : now;
  first.set_time(first.hour(), first.minute(), 0.0);
  os::DateTime oldest = now;
  oldest.add_days(-kLongestAbsenceDays);
  if (first.earlier(oldest)) first = oldest;
  os::Log::get() << "AlarmQueue::rebuild passed since = '" << log_text(first) << "'\n";
  const std::vector<Alarm>& alarms = owner_.get_alarms();
  for (int i = 0; i < static_cast<int>(alarms.size()); ++i) {
    // From the minute before, so that a moment in the first minute itself counts; each
    // moment found is the next one's start, which lies at least a day later.
    os::DateTime from = first;
    from.add_minutes(-1);
    for (;;) {
      const os::DateTime moment = alarms[i].next_occurrence(from);
      if (moment.ticks() == 0 || moment.later(now) || !moment.later(from)) break;
      if (!contains(moment.ticks(), i)) entries_.emplace(moment.ticks(), Item{i, false, moment.ticks()});
      from = moment;
    }
  }
}

// An alarm nobody answered rings again at its next moment, so the pop-up may stand for
// several passed entries of one alarm: answering it answers them all. Its entries still
// ahead stay.
std::optional<std::uint64_t> AlarmQueue::erase_passed_entries(int index) {
  const os::DateTime now = os::DateTime::now();
  std::optional<std::uint64_t> latest;
  std::erase_if(entries_, [&](const auto& entry) {
    if (entry.second.index != index || whole_seconds_ahead(entry.first, now) > 0) return false;
    latest = std::max(latest.value_or(0), entry.second.ring);
    return true;
  });
  return latest;
}

bool AlarmQueue::is_alarm(int index) const {
  return index >= 0 && index < static_cast<int>(owner_.get_alarms().size());
}

bool AlarmQueue::contains(std::uint64_t ticks, int index) const {
  const auto [first, last] = entries_.equal_range(ticks);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second.index == index) return true;
  }
  return false;
}

std::string log_text(const os::DateTime& moment) {
  std::string text;
  moment.timestamp_text(text);
  return text;
}
