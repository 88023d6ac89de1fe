/*
 * Checks the alarm queue against a virtual clock: which entries it holds (each alarm's next
 * moment, with passed moments kept as missed), the moment it tells its owner, the missed and
 * reserved alarm, snooze and dismissal, rebuilds after a start for a passed moment, and what
 * reaches the home-screen status file. Owner plays the document's part and records every moment it
 * is told. The fixture's start creates the clock and calculates the queue there. go_to then moves
 * the clock, and most checks call the queue again to see what it makes of the new time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "scheduling/AlarmQueue.h"
#include "scheduling/tests/SchedulingTestSupport.h"

namespace {

using scheduling_test::at;
using scheduling_test::at_ms;
using scheduling_test::make_alarm;
using scheduling_test::status_attribute;

// The document's part, with every moment it was told kept.
class Owner final : public AlarmQueueOwner {
 public:
  const std::vector<Alarm>& get_alarms() const override { return alarms; }
  // Each moment is appended, so told.size() counts the calls and told_last reads the latest one.
  void run_next_alarm(const os::DateTime& moment) override { told.push_back(moment); }

  std::vector<Alarm> alarms;
  std::vector<os::DateTime> told;
};

struct Expected {
  os::DateTime time;
  int index;
};

// The empty DateTime, which the owner is told when nothing is ahead and which told_last returns
// before any call, prints as "none", so the comparisons stay readable.
std::string text(const os::DateTime& moment) { return moment.ticks() == 0 ? "none" : log_text(moment); }

// Compares position by position, so both the moments and their order must match. ASSERT_EQ on the
// size returns from this helper only, and the calling test goes on.
void expect_entries(const AlarmQueue& queue, const std::vector<Expected>& expected, const std::string& context) {
  const std::vector<AlarmQueue::Entry> entries = queue.entries();
  ASSERT_EQ(entries.size(), expected.size()) << context;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(text(entries[i].time), text(expected[i].time)) << context << ", entry " << i;
    EXPECT_EQ(entries[i].index, expected[i].index) << context << ", entry " << i;
  }
}

class AlarmQueueTest : public ::testing::Test {
 protected:
  // The clock starts at `now`; the queue is calculated there.
  void start(const os::DateTime& now) {
    // The clock is made before calculate_new_queue, so the queue is calculated at now.
    clock_ = std::make_unique<platform::testing::VirtualClock>(now.system_time());
    queue_.calculate_new_queue();
  }
  // Stops the test when the virtual clock refuses the time, since the later checks would read the
  // wrong now.
  void go_to(const os::DateTime& now) { ASSERT_TRUE(clock_->set_local(now.system_time())); }
  os::DateTime told_last() const { return owner_.told.empty() ? os::DateTime() : owner_.told.back(); }

  // Declared first, so it is built before the clock, owner and queue and torn down after them.
  platform::testing::TempDevice device_;
  std::unique_ptr<platform::testing::VirtualClock> clock_;
  Owner owner_;
  // Declared after owner_, which it takes by reference and tells; member order makes owner_ exist
  // first.
  AlarmQueue queue_{owner_};
};

// 2007-03-05 is a Monday.
TEST_F(AlarmQueueTest, the_queue_holds_each_alarms_next_moment_in_time_order_across_midnight) {
  struct Case {
    const char* name;
    std::vector<Alarm> alarms;
    os::DateTime now;
    std::vector<Expected> entries;
    os::DateTime next;
  };
  // At Monday 23:30, alarm 1's 23:45 is tonight and alarm 0's 00:15 falls on the 6th, so the
  // entries are sorted by time. The day-of-month alarm set on the 31st skips April, which has 30
  // days, and rings on 31 May. With no alarms the owner is still told once, with the empty moment.
  const std::vector<Case> cases = {
      {"late evening: tonight, then after midnight, then tomorrow morning",
       {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 0, 15),
        make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 23, 45), make_alarm(AlarmType::kOnce, at(2007, 3, 6), 7, 0)},
       at(2007, 3, 5, 23, 30),
       {{at(2007, 3, 5, 23, 45), 1}, {at(2007, 3, 6, 0, 15), 0}, {at(2007, 3, 6, 7, 0), 2}},
       at(2007, 3, 5, 23, 45)},
      {"inside an alarm's minute it is tomorrow's",
       {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0)},
       at(2007, 3, 5, 7, 0, 30),
       {{at(2007, 3, 6, 7, 0), 0}},
       at(2007, 3, 6, 7, 0)},
      {"a once alarm of yesterday and one of earlier today have no entry",
       {make_alarm(AlarmType::kOnce, at(2007, 3, 4), 7, 0), make_alarm(AlarmType::kOnce, at(2007, 3, 5), 7, 0),
        make_alarm(AlarmType::kOnce, at(2007, 3, 5), 9, 0)},
       at(2007, 3, 5, 8, 0),
       {{at(2007, 3, 5, 9, 0), 2}},
       at(2007, 3, 5, 9, 0)},
      {"two alarms of one moment keep the list order",
       {make_alarm(AlarmType::kDayOfWeek, at(2007, 3, 6), 6, 30),
        make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 6, 30)},
       at(2007, 3, 5, 12, 0),
       {{at(2007, 3, 6, 6, 30), 0}, {at(2007, 3, 6, 6, 30), 1}},
       at(2007, 3, 6, 6, 30)},
      {"the 31st rings in the next month that has one",
       {make_alarm(AlarmType::kDayOfMonth, at(2007, 1, 31), 7, 0)},
       at(2007, 4, 30, 10, 0),
       {{at(2007, 5, 31, 7, 0), 0}},
       at(2007, 5, 31, 7, 0)},
      {"no alarm ahead", {}, at(2007, 3, 5, 12, 0), {}, os::DateTime()},
  };
  // Each case builds its own owner, queue and clock; the fixture's members stay unused here.
  for (const Case& c : cases) {
    Owner owner;
    owner.alarms = c.alarms;
    AlarmQueue queue(owner);
    platform::testing::VirtualClock clock(c.now.system_time());
    queue.calculate_new_queue();
    expect_entries(queue, c.entries, c.name);
    // One calculation tells the owner exactly once, also when nothing is ahead.
    ASSERT_EQ(owner.told.size(), 1u) << c.name;
    EXPECT_EQ(text(owner.told[0]), text(c.next)) << c.name;

    // Calculating again adds no second copy of an entry.
    queue.calculate_new_queue();
    expect_entries(queue, c.entries, std::string(c.name) + ", again");
  }
}

TEST_F(AlarmQueueTest, a_passed_entry_stays_as_missed_beside_the_alarms_next_moment) {
  // Alarm 0 rings at 23:45 and alarm 1 at 00:15; started at 23:30, the queue holds 23:45 and then
  // 00:15.
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 23, 45, u"Pills"),
                   make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 0, 15, u"Lights")};
  start(at(2007, 3, 5, 23, 30));
  // At 23:50 the 23:45 entry has passed. Recalculating keeps it and adds alarm 0's moment on the
  // 6th, which makes three entries.
  go_to(at(2007, 3, 5, 23, 50));
  queue_.calculate_new_queue();

  expect_entries(queue_, {{at(2007, 3, 5, 23, 45), 0}, {at(2007, 3, 6, 0, 15), 1}, {at(2007, 3, 6, 23, 45), 0}},
                 "after 23:45");
  // The owner is told 00:15, the earliest moment ahead; the passed entry is not what it is told.
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 6, 0, 15)));
  EXPECT_EQ(queue_.get_unviewed(), 1);
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Lights");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"1");
  // has_missed_alarm gives the alarm's index in the list, 0, not a position in the queue.
  EXPECT_EQ(queue_.has_missed_alarm(), 0);
}

TEST_F(AlarmQueueTest, the_latest_passed_entry_is_the_missed_alarm) {
  // Three once alarms at 06:00, 06:30 and 09:00, with indices 0, 1 and 2.
  owner_.alarms = {make_alarm(AlarmType::kOnce, at(2007, 3, 5), 6, 0),
                   make_alarm(AlarmType::kOnce, at(2007, 3, 5), 6, 30),
                   make_alarm(AlarmType::kOnce, at(2007, 3, 5), 9, 0)};
  // Before start the queue holds no entries at all.
  EXPECT_EQ(queue_.has_missed_alarm(), AlarmQueue::kNoAlarm) << "empty queue";
  start(at(2007, 3, 5, 5, 0));

  struct Case {
    os::DateTime now;
    int missed;
  };
  const std::vector<Case> cases = {
      {at(2007, 3, 5, 5, 59, 59), AlarmQueue::kNoAlarm},
      {at(2007, 3, 5, 6, 0, 0), 0},
      {at(2007, 3, 5, 6, 29, 0), 0},
      {at(2007, 3, 5, 7, 0, 0), 1},
      {at_ms(2007, 3, 5, 8, 59, 58, 900), 1},
      // Less than a second ahead counts as passed.
      {at_ms(2007, 3, 5, 8, 59, 59, 500), 2},
      {at(2007, 3, 6, 12, 0, 0), 2},
  };
  // The queue is not calculated again, so moving the clock alone changes the answer. At 07:00 both
  // 06:00 and 06:30 have passed, and the latest, alarm 1, wins. At 08:59:58.900 the 09:00 alarm is
  // still 1.1 s away, so the answer stays 1. At 08:59:59.500 it is only 0.5 s away and already
  // gives 2.
  for (const Case& c : cases) {
    go_to(c.now);
    EXPECT_EQ(queue_.has_missed_alarm(), c.missed) << text(c.now);
  }
}

TEST_F(AlarmQueueTest, the_alarm_on_show_is_still_the_next_alarm_at_its_next_moment_and_dismissal_drops_its_passed_entry) {
  // Wake's flags give action 6 in the status file, which write_status_file sums as 4 for attention
  // plus 2 for the time, with no pause.
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake", {true, true, false}),
                   make_alarm(AlarmType::kOnce, at(2007, 3, 6), 9, 0, u"Dentist", {true, false, true})};
  start(at(2007, 3, 5, 6, 0));
  // Ten seconds into Wake's minute, today's 07:00 has passed.
  go_to(at(2007, 3, 5, 7, 0, 10));

  // Reserving takes the missed alarm, index 0, and keeps its passed entry beside tomorrow's
  // moment.
  EXPECT_EQ(queue_.reserve_missed_alarm(), 0);
  EXPECT_EQ(queue_.get_reserved(), 0);
  expect_entries(queue_, {{at(2007, 3, 5, 7, 0), 0}, {at(2007, 3, 6, 7, 0), 0}, {at(2007, 3, 6, 9, 0), 1}}, "reserved");
  // Tomorrow's 07:00 is next even while today's is on show; only the passed entry is unviewed.
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 6, 7, 0)));
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Wake");
  EXPECT_EQ(status_attribute(u"Next", u"action"), u"6");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"1");

  // Dismissal removes the reserved alarm's passed entry and clears the reservation; the next
  // moment and the Dentist entry stay.
  EXPECT_TRUE(queue_.remove_reserved_alarm());
  EXPECT_EQ(queue_.get_reserved(), AlarmQueue::kNoAlarm);
  expect_entries(queue_, {{at(2007, 3, 6, 7, 0), 0}, {at(2007, 3, 6, 9, 0), 1}}, "dismissed");
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 6, 7, 0)));
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");
  EXPECT_EQ(queue_.has_missed_alarm(), AlarmQueue::kNoAlarm);
}

// Nobody answers a daily alarm for two days: it rings every morning all the same, and one
// answer then clears what piled up.
TEST_F(AlarmQueueTest, an_unanswered_daily_alarm_rings_again_on_the_following_days) {
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake")};
  start(at(2007, 3, 5, 6, 0));
  // Each morning at 07:00:05 the newest passed 07:00 is the missed one. Earlier mornings' passed
  // entries pile up, so unviewed reads 1, 2 and 3 on the 5th, 6th and 7th.
  for (int day = 5; day <= 7; ++day) {
    const std::string context = "day " + std::to_string(day);
    go_to(at(2007, 3, day, 7, 0, 5));
    EXPECT_EQ(queue_.has_missed_alarm(), 0) << context;
    EXPECT_EQ(queue_.reserve_missed_alarm(), 0) << context;
    EXPECT_EQ(text(told_last()), text(at(2007, 3, day + 1, 7, 0))) << context;
    EXPECT_EQ(status_attribute(u"Next", u"name"), u"Wake") << context;
    // One digit is built from the day: the 5th gives "1" and the 7th gives "3".
    EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), std::u16string(1, static_cast<char16_t>(u'0' + day - 4))) << context;
    // Between the mornings nothing is missed that was not missed before.
    go_to(at(2007, 3, day, 18, 0));
    queue_.calculate_new_queue();
    EXPECT_EQ(text(told_last()), text(at(2007, 3, day + 1, 7, 0))) << context;
  }

  go_to(at(2007, 3, 7, 19, 0));
  // Snoozing the alarm reserved on the 7th for 10 minutes from 19:00 sets it for 19:10. It also
  // clears all three passed mornings, so unviewed drops to 0.
  EXPECT_TRUE(queue_.hide_to_repeat(10));
  expect_entries(queue_, {{at(2007, 3, 7, 19, 10), 0}, {at(2007, 3, 8, 7, 0), 0}}, "snoozed");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 7, 19, 10)));
}

TEST_F(AlarmQueueTest, snooze_at_07_00_42_for_5_minutes_rings_at_07_05_42) {
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake")};
  start(at(2007, 3, 5, 6, 0));
  // The clock stands 42 seconds into the minute; the snooze counts from now, seconds included, not
  // from the start of the minute.
  go_to(at(2007, 3, 5, 7, 0, 42));
  ASSERT_EQ(queue_.reserve_missed_alarm(), 0);

  EXPECT_TRUE(queue_.hide_to_repeat(5));
  // Snooze ends the reservation, and the passed 07:00 entry gives way to the snoozed moment.
  EXPECT_EQ(queue_.get_reserved(), AlarmQueue::kNoAlarm);
  expect_entries(queue_, {{at(2007, 3, 5, 7, 5, 42), 0}, {at(2007, 3, 6, 7, 0), 0}}, "snoozed");
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 5, 7, 5, 42)));
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");

  // At the snoozed moment the same alarm is the missed one again.
  go_to(at(2007, 3, 5, 7, 5, 42));
  EXPECT_EQ(queue_.has_missed_alarm(), 0);
}

TEST_F(AlarmQueueTest, snoozing_rings_the_reserved_alarm_even_when_the_clock_went_back_before_its_passed_entry) {
  // Alarm 0 rings at 07:00 and alarm 1 at 08:15.
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0),
                   make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 8, 15)};
  start(at(2007, 3, 5, 6, 0));
  go_to(at(2007, 3, 5, 8, 15, 20));
  // At 08:15:20 both have passed, and the latest, alarm 1, is reserved.
  ASSERT_EQ(queue_.reserve_missed_alarm(), 1);
  go_to(at(2007, 3, 5, 8, 0));  // the alarm on show has no passed entry left
  ASSERT_EQ(queue_.get_reserved(), 1);

  // Ten minutes from 08:00 is 08:10. The snooze goes to alarm 1 even though its 08:15 entry now
  // lies ahead. The 07:00 entry, still passed at 08:00, stays.
  queue_.hide_to_repeat(10);
  EXPECT_EQ(queue_.get_reserved(), AlarmQueue::kNoAlarm);
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 5, 8, 10)));
  // The 08:15 still to come under the clock as it is now rings too.
  expect_entries(queue_,
                 {{at(2007, 3, 5, 7, 0), 0},
                  {at(2007, 3, 5, 8, 10), 1},
                  {at(2007, 3, 5, 8, 15), 1},
                  {at(2007, 3, 6, 7, 0), 0},
                  {at(2007, 3, 6, 8, 15), 1}},
                 "snoozed after the clock went back");
}

TEST_F(AlarmQueueTest, snooze_without_a_reserved_alarm_changes_nothing_and_dismissal_erases_nothing) {
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0)};
  start(at(2007, 3, 5, 6, 0));
  // At 07:01 today's 07:00 has passed, but nobody reserved it.
  go_to(at(2007, 3, 5, 7, 1));
  // Counted before snoozing, to show that a snooze with no reservation tells the owner nothing.
  const std::size_t told = owner_.told.size();

  EXPECT_TRUE(queue_.hide_to_repeat(5));
  expect_entries(queue_, {{at(2007, 3, 5, 7, 0), 0}}, "snooze");
  EXPECT_EQ(owner_.told.size(), told);

  EXPECT_TRUE(queue_.remove_reserved_alarm());
  // The passed entry survives. The entries now also hold tomorrow's moment, which the queue
  // calculated at 06:00 did not have.
  expect_entries(queue_, {{at(2007, 3, 5, 7, 0), 0}, {at(2007, 3, 6, 7, 0), 0}}, "dismissal");
}

TEST_F(AlarmQueueTest, with_nothing_ahead_the_owner_is_told_none_and_every_missed_entry_is_unviewed) {
  owner_.alarms = {make_alarm(AlarmType::kOnce, at(2007, 3, 5), 7, 0, u"A"),
                   make_alarm(AlarmType::kOnce, at(2007, 3, 5), 8, 0, u"B")};
  start(at(2007, 3, 5, 6, 0));
  EXPECT_EQ(text(told_last()), text(at(2007, 3, 5, 7, 0)));

  go_to(at(2007, 3, 5, 9, 0));
  // At 09:00 both once alarms have passed and none lies ahead.
  queue_.calculate_new_queue();
  EXPECT_EQ(text(told_last()), "none");
  EXPECT_EQ(queue_.get_unviewed(), 2);
  // With nothing ahead, Next is written without attributes, and the quantity counts every entry,
  // here both passed ones.
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"(missing)");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"2");
}

TEST_F(AlarmQueueTest, entries_of_alarms_no_longer_in_the_list_are_never_used) {
  owner_.alarms = {make_alarm(AlarmType::kOnce, at(2007, 3, 5), 7, 0, u"Kept"),
                   make_alarm(AlarmType::kOnce, at(2007, 3, 5), 8, 0, u"Gone"),
                   make_alarm(AlarmType::kOnce, at(2007, 3, 5), 10, 0, u"Gone too")};
  start(at(2007, 3, 5, 6, 0));
  go_to(at(2007, 3, 5, 9, 0));
  // The list shrinks to Kept alone without the queue being calculated, so the entries for indices
  // 1 and 2 remain in it.
  owner_.alarms.resize(1);

  // The latest passed entry, 08:00, belongs to index 1, which is outside the list, so the missed
  // alarm falls back to Kept's 07:00.
  EXPECT_EQ(queue_.has_missed_alarm(), 0);
  // Recalculating drops both out-of-range entries, the passed 08:00 and the 10:00 still ahead, so
  // the owner is told none.
  queue_.calculate_new_queue();
  expect_entries(queue_, {{at(2007, 3, 5, 7, 0), 0}}, "after the list shrank");
  EXPECT_EQ(text(told_last()), "none");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"1");

  // A reservation past the end of the list is dropped too.
  queue_.set_reserved(2);
  // The calculation drops a reservation whose index lies past the one-alarm list.
  queue_.calculate_new_queue();
  EXPECT_EQ(queue_.get_reserved(), AlarmQueue::kNoAlarm);
}

TEST_F(AlarmQueueTest, a_rebuild_with_the_current_minute_keeps_an_alarm_of_that_minute_as_missed) {
  struct Case {
    const char* name;
    Alarm alarm;
    os::DateTime now;
    bool with_current_minute;
    std::vector<Expected> entries;
    int missed;
  };
  // With the current minute, passed_since is now, and its minute counts from its start, so at
  // 07:00:59.900 the 07:00 moment is kept as passed. A plain rebuild inside the minute gives
  // tomorrow only, and at 07:01 the minute is no longer the alarm's. The once alarm at midnight
  // leaves only a passed entry and nothing ahead.
  const std::vector<Case> cases = {
      {"inside the alarm's minute",
       make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0),
       at_ms(2007, 3, 5, 7, 0, 59, 900),
       true,
       {{at(2007, 3, 5, 7, 0), 0}, {at(2007, 3, 6, 7, 0), 0}},
       0},
      {"a plain rebuild skips it",
       make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0),
       at(2007, 3, 5, 7, 0, 20),
       false,
       {{at(2007, 3, 6, 7, 0), 0}},
       AlarmQueue::kNoAlarm},
      {"the minute after is not the alarm's",
       make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0),
       at(2007, 3, 5, 7, 1),
       true,
       {{at(2007, 3, 6, 7, 0), 0}},
       AlarmQueue::kNoAlarm},
      {"a single alarm at midnight",
       make_alarm(AlarmType::kOnce, at(2007, 3, 6), 0, 0),
       at(2007, 3, 6, 0, 0, 10),
       true,
       {{at(2007, 3, 6, 0, 0), 0}},
       0},
  };
  for (const Case& c : cases) {
    owner_.alarms = {c.alarm};
    // The old clock is destroyed first; a plain assignment would build the new clock while the old
    // one still exists.
    clock_.reset();
    clock_ = std::make_unique<platform::testing::VirtualClock>(c.now.system_time());
    queue_.rebuild(c.with_current_minute ? std::optional<os::DateTime>(c.now) : std::nullopt);
    expect_entries(queue_, c.entries, c.name);
    EXPECT_EQ(queue_.has_missed_alarm(), c.missed) << c.name;
    // What the device registers is the next moment ahead, never the passed one.
    EXPECT_EQ(text(told_last()), c.entries.back().time.later(c.now) ? text(c.entries.back().time) : "none") << c.name;
  }
}

// The program started late for a moment that came while it was not running: every alarm due
// since then waits as missed, the latest on show, the others counted.
TEST_F(AlarmQueueTest, a_start_for_a_passed_moment_keeps_every_alarm_moment_since_then_as_missed) {
  // Everyday 07:00 alarm with Tuesday the 6th as an exception date.
  Alarm daily_but_tuesday = make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0);
  daily_but_tuesday.add_exception(AlarmTypeOnce(2007, 3, 6));
  struct Case {
    const char* name;
    std::vector<Alarm> alarms;
    os::DateTime since;
    os::DateTime now;
    std::vector<Expected> entries;
    int missed;
    const char16_t* unviewed;
  };
  // In case two the span runs from Monday 06:50 to Wednesday 07:30. Alarm 0 rings Monday and
  // Wednesday (Tuesday is its exception), and alarm 1 rings Tuesday at 08:00. Alarm 2, on the 4th,
  // lies before since. That gives three passed entries plus Thursday's 07:00 ahead. A since of
  // 07:05:42 still takes in 07:05. A since later than now, 07:10 against 07:00:20, counts from
  // now's minute.
  const std::vector<Case> cases = {
      {"a once alarm of the minute before",
       {make_alarm(AlarmType::kOnce, at(2007, 3, 5), 6, 1)},
       at(2007, 3, 5, 6, 1),
       at(2007, 3, 5, 6, 2, 5),
       {{at(2007, 3, 5, 6, 1), 0}},
       0,
       u"1"},
      {"two days, two alarms, an exception date and a once alarm of the day before",
       {daily_but_tuesday, make_alarm(AlarmType::kOnce, at(2007, 3, 6), 8, 0),
        make_alarm(AlarmType::kOnce, at(2007, 3, 4), 8, 0)},
       at(2007, 3, 5, 6, 50),
       at(2007, 3, 7, 7, 30),
       {{at(2007, 3, 5, 7, 0), 0}, {at(2007, 3, 6, 8, 0), 1}, {at(2007, 3, 7, 7, 0), 0}, {at(2007, 3, 8, 7, 0), 0}},
       0,
       u"3"},
      {"a moment of the registration's own minute, with its seconds",
       {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 5)},
       at(2007, 3, 5, 7, 5, 42),
       at(2007, 3, 5, 7, 6),
       {{at(2007, 3, 5, 7, 5), 0}, {at(2007, 3, 6, 7, 5), 0}},
       0,
       u"1"},
      {"a moment not yet come counts from the current minute",
       {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0)},
       at(2007, 3, 5, 7, 10),
       at(2007, 3, 5, 7, 0, 20),
       {{at(2007, 3, 5, 7, 0), 0}, {at(2007, 3, 6, 7, 0), 0}},
       0,
       u"1"},
      {"nothing due since then",
       {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 9, 0)},
       at(2007, 3, 5, 7, 0),
       at(2007, 3, 5, 8, 0),
       {{at(2007, 3, 5, 9, 0), 0}},
       AlarmQueue::kNoAlarm,
       u"0"},
  };
  for (const Case& c : cases) {
    owner_.alarms = c.alarms;
    clock_.reset();
    clock_ = std::make_unique<platform::testing::VirtualClock>(c.now.system_time());
    // Every alarm moment from since's minute up to now becomes a passed entry; the latest is the
    // missed alarm, and all of them are unviewed.
    queue_.rebuild(c.since);
    expect_entries(queue_, c.entries, c.name);
    EXPECT_EQ(queue_.has_missed_alarm(), c.missed) << c.name;
    EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), c.unviewed) << c.name;
    // A second rebuild, as a reload of the list makes, adds none of them again.
    queue_.rebuild(std::nullopt, {0, 1, 2});
    expect_entries(queue_, c.entries, std::string(c.name) + ", reloaded");
  }
}

TEST_F(AlarmQueueTest, a_start_for_a_moment_years_ago_keeps_the_moments_of_the_last_year_only) {
  owner_.alarms = {make_alarm(AlarmType::kEveryday, at(2000, 1, 1), 7, 0)};
  // Now is 2007-03-05 07:30 for a daily 07:00 alarm.
  clock_ = std::make_unique<platform::testing::VirtualClock>(at(2007, 3, 5, 7, 30).system_time());
  // A since in 1700 is limited to the last year: the earliest entry is 2006-03-05 07:00.
  queue_.rebuild(at(1700, 1, 1, 7, 0));
  const std::vector<AlarmQueue::Entry> entries = queue_.entries();
  // From 2006-03-05 to 2007-03-05 inclusive there are 366 daily passed moments, plus tomorrow's
  // 07:00 ahead, which makes 367 entries; this check ties that count to kLongestAbsenceDays + 1.
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(AlarmQueue::kLongestAbsenceDays) + 1);
  EXPECT_EQ(text(entries.front().time), text(at(2006, 3, 5, 7, 0)));
  EXPECT_EQ(text(entries[entries.size() - 2].time), text(at(2007, 3, 5, 7, 0)));
  EXPECT_EQ(text(entries.back().time), text(at(2007, 3, 6, 7, 0)));
  // Every one of the 366 passed moments counts as unviewed.
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"366");
}

}  // namespace
