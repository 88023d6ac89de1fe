/*
 * Tests when the next spoken time is planned and whether the time is said at once. A table drives
 * plan_announcement directly with a rule and a moment. A fixture then runs AnnounceSchedule over a
 * Document that reads a written settings file under a virtual clock. It checks the registered
 * start, the document's next announcement and how often the counting face was asked to speak. The
 * last test says the time directly and reads the sound queue.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "model/AlarmList.h"
#include "platform/testing/support/VirtualClock.h"
#include "scheduling/AnnounceSchedule.h"
#include "scheduling/Document.h"
#include "scheduling/tests/SchedulingTestSupport.h"

namespace {

using scheduling_test::at;
using scheduling_test::make_alarm;
using scheduling_test::registered_start;

std::string text(const os::DateTime& moment) { return moment.ticks() == 0 ? "none" : log_text(moment); }

// Start and stop are minutes since midnight, so 480 and 1320 give 08:00-22:00 and 1350 gives
// 22:30; the rule is always enabled and work days are off unless asked for.
AnnounceRule rule(int start, int stop, int period, bool workdays = false) {
  return AnnounceRule{true, start, stop, period, workdays};
}

// 2007-03-07 is a Wednesday; 03-09 a Friday, 03-10 a Saturday, 03-11 a Sunday, 03-12 a Monday.
TEST(AnnounceScheduleTest, the_next_announcement_follows_the_period_the_range_and_the_work_days) {
  // With work days on, Saturdays and Sundays get nothing, so Friday 22:00 resumes on Monday at
  // 08:00, and a 22-06 range from Friday 23:00 resumes at Monday 00:00, whose hours after midnight
  // fall on Saturday.
  struct Case {
    const char* name;
    AnnounceRule rule;
    os::DateTime now;
    os::DateTime next;
    bool say_now;
  };
  const os::DateTime none;
  // The rows fix the rules: start equal to stop is all day, a stop before the start wraps past
  // midnight, and a period of 0 acts as 60. The stop minute is still said (22:00:30 says now). A
  // slot one minute ahead is folded into saying now (07:59 gives 09:00). Inside the range a slot
  // two minutes ahead is skipped too (09:58 gives 11:00), while 07:58, outside it, keeps 08:00.
  const std::vector<Case> cases = {
      {"off", AnnounceRule{}, at(2007, 3, 7, 9, 0), none, false},
      {"08-22 hourly, at 09:00", rule(480, 1320, 60), at(2007, 3, 7, 9, 0), at(2007, 3, 7, 10, 0), true},
      {"08-22 hourly, after the range", rule(480, 1320, 60), at(2007, 3, 7, 22, 0, 30), at(2007, 3, 8, 8, 0), true},
      {"08-22 hourly, before the range", rule(480, 1320, 60), at(2007, 3, 7, 6, 30), at(2007, 3, 7, 8, 0), false},
      {"08-22 hourly, two minutes before", rule(480, 1320, 60), at(2007, 3, 7, 7, 58), at(2007, 3, 7, 8, 0), false},
      {"08-22 hourly, the minute before", rule(480, 1320, 60), at(2007, 3, 7, 7, 59), at(2007, 3, 7, 9, 0), true},
      {"08-22 hourly, two minutes to the hour", rule(480, 1320, 60), at(2007, 3, 7, 9, 58), at(2007, 3, 7, 11, 0),
       true},
      {"08-22 half-hourly", rule(480, 1320, 30), at(2007, 3, 7, 9, 10), at(2007, 3, 7, 9, 30), true},
      {"08-22 quarterly", rule(480, 1320, 15), at(2007, 3, 7, 9, 10), at(2007, 3, 7, 9, 15), true},
      {"08-22, a period of 0 is hourly", rule(480, 1320, 0), at(2007, 3, 7, 9, 0), at(2007, 3, 7, 10, 0), true},
      {"Friday's last, every day", rule(480, 1320, 60), at(2007, 3, 9, 22, 0), at(2007, 3, 10, 8, 0), true},
      {"Friday's last, work days", rule(480, 1320, 60, true), at(2007, 3, 9, 22, 0), at(2007, 3, 12, 8, 0), true},
      {"Saturday, work days", rule(480, 1320, 60, true), at(2007, 3, 10, 9, 0), at(2007, 3, 12, 8, 0), false},
      {"Sunday, every day", rule(480, 1320, 60), at(2007, 3, 11, 9, 0), at(2007, 3, 11, 10, 0), true},
      {"Sunday, work days", rule(480, 1320, 60, true), at(2007, 3, 11, 9, 0), at(2007, 3, 12, 8, 0), false},
      {"Monday, work days", rule(480, 1320, 60, true), at(2007, 3, 12, 9, 0), at(2007, 3, 12, 10, 0), true},
      {"all day, at 23:00", rule(0, 0, 60), at(2007, 3, 7, 23, 0), at(2007, 3, 8, 0, 0), true},
      {"all day, at 15:40", rule(0, 0, 60), at(2007, 3, 7, 15, 40), at(2007, 3, 7, 16, 0), true},
      {"all day, at 15:58", rule(0, 0, 60), at(2007, 3, 7, 15, 58), at(2007, 3, 7, 17, 0), true},
      {"22-06, at noon", rule(1320, 360, 60), at(2007, 3, 7, 12, 0), at(2007, 3, 7, 22, 0), false},
      {"22-06, at 23:00", rule(1320, 360, 60), at(2007, 3, 7, 23, 0), at(2007, 3, 8, 0, 0), true},
      {"22-06, at 05:30", rule(1320, 360, 60), at(2007, 3, 7, 5, 30), at(2007, 3, 7, 6, 0), true},
      {"22-06, at 05:59", rule(1320, 360, 60), at(2007, 3, 7, 5, 59), at(2007, 3, 7, 22, 0), true},
      {"22:30-06 quarterly, at 22:05", rule(1350, 360, 15), at(2007, 3, 7, 22, 5), at(2007, 3, 7, 22, 30), false},
      {"22-06, Friday night, work days", rule(1320, 360, 60, true), at(2007, 3, 9, 23, 0), at(2007, 3, 12, 0, 0), true},
  };
  for (const Case& c : cases) {
    const Announcement plan = plan_announcement(c.rule, c.now);
    EXPECT_EQ(text(plan.next), text(c.next)) << c.name << " (" << plan.branch << ")";
    EXPECT_EQ(plan.say_now, c.say_now) << c.name;
  }
}

// Counts what the clock face is asked to say.
class Face final : public AnnounceFace {
 public:
  void say_time_now() override { ++said; }
  int said = 0;
};

class AnnounceScheduleDocument : public ::testing::Test {
 protected:
  // Wednesday 09:00 lies inside the 08-22 range the fixture's settings use.
  AnnounceScheduleDocument() : clock_(at(2007, 3, 7, 9, 0).system_time()) { scheduler_.install(); }

  void load(bool enabled) {
    app_.write("settings.ini", std::string("<Settings><Appearance/><Preference/><Announce range_start=\"480\" "
                                           "range_stop=\"1320\" periodicity=\"60\" enabled=\"") +
                                   (enabled ? "true" : "false") + "\"/></Settings>");
    document_.reload_settings();
  }

  model_test::AppFolder app_;
  platform::testing::VirtualClock clock_;
  CActiveScheduler scheduler_;
  Document document_;
  Face face_;
  // Members are built in declaration order, so the schedule, which takes the document and the
  // face, is constructed after both.
  AnnounceSchedule schedule_{document_, face_};
};

// An everyday alarm at 09:30 comes before the 10:00 announcement, so it is registered; moved to
// 10:30, update_alarms alone re-registers the start at the announcement.
TEST_F(AnnounceScheduleDocument, the_start_is_registered_at_the_earlier_of_the_next_alarm_and_announcement) {
  ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 9, 30)}));
  document_.update_alarms();
  load(true);
  schedule_.schedule_announcement(false);
  EXPECT_EQ(text(document_.get_next_announce()), text(at(2007, 3, 7, 10, 0)));
  EXPECT_EQ(text(*registered_start()), text(at(2007, 3, 7, 9, 30)));

  ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 10, 30)}));
  document_.update_alarms();
  EXPECT_EQ(text(*registered_start()), text(at(2007, 3, 7, 10, 0)));

  // Turned off, the alarm alone counts.
  load(false);
  schedule_.schedule_announcement(true);
  EXPECT_EQ(text(document_.get_next_announce()), "none");
  EXPECT_EQ(text(*registered_start()), text(at(2007, 3, 7, 10, 30)));
}

TEST_F(AnnounceScheduleDocument, the_time_is_said_in_the_range_unless_speaking_is_suppressed) {
  load(true);
  // true keeps the time unsaid even inside the range; false at the same 09:00 speaks once.
  schedule_.schedule_announcement(true);
  EXPECT_EQ(face_.said, 0);
  schedule_.schedule_announcement(false);
  EXPECT_EQ(face_.said, 1);

  // Before the range nothing is said and the start is registered at its first slot, 08:00.
  ASSERT_TRUE(clock_.set_local(at(2007, 3, 7, 6, 30).system_time()));
  schedule_.schedule_announcement(false);
  EXPECT_EQ(face_.said, 1);
  EXPECT_EQ(text(*registered_start()), text(at(2007, 3, 7, 8, 0)));
}

// Hourly from 08:00 to 22:00; the schedule was computed on Wednesday 2007-03-07 at 09:00
// (next: 10:00), then the device clock was set.
TEST_F(AnnounceScheduleDocument, after_the_clock_is_set_the_next_announcement_is_the_earlier_one_still_ahead) {
  struct Case {
    const char* name;
    bool enabled;
    os::DateTime set_to;
    os::DateTime next;
  };
  // The replanned moment is the earlier of the plan kept from 09:00 (10:00) and a plan made from
  // the new time. Set back to Sunday 12:10, the fresh 13:00 wins. At 09:59 the kept 10:00 is still
  // ahead and beats the 11:00 a fresh plan gives. Once 10:20 has passed the kept one, the fresh
  // 11:00 is taken.
  const std::vector<Case> cases = {
      {"back by days, inside the range", true, at(2007, 3, 4, 12, 10), at(2007, 3, 4, 13, 0)},
      {"back by days, before the range", true, at(2007, 3, 4, 6, 0), at(2007, 3, 4, 8, 0)},
      {"back by a minute", true, at(2007, 3, 7, 8, 59), at(2007, 3, 7, 10, 0)},
      {"into the two minutes before the planned one", true, at(2007, 3, 7, 9, 59), at(2007, 3, 7, 10, 0)},
      {"forward over the planned one", true, at(2007, 3, 7, 10, 20), at(2007, 3, 7, 11, 0)},
      {"forward by days", true, at(2007, 3, 9, 15, 30), at(2007, 3, 9, 16, 0)},
      {"turned off meanwhile", false, at(2007, 3, 4, 12, 10), os::DateTime()},
  };
  for (const Case& c : cases) {
    // Every row starts from the same state: 09:00, announcements on, and a 10:00 plan made without
    // speaking.
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 7, 9, 0).system_time()));
    load(true);
    schedule_.schedule_announcement(true);
    ASSERT_EQ(text(document_.get_next_announce()), text(at(2007, 3, 7, 10, 0)));
    if (!c.enabled) load(false);

    ASSERT_TRUE(clock_.set_local(c.set_to.system_time()));
    replan_announcement(document_);
    EXPECT_EQ(text(document_.get_next_announce()), text(c.next)) << c.name;
    EXPECT_EQ(text(registered_start().value_or(os::DateTime())), text(c.next)) << c.name;
  }
  // The count after all rows shows replanning never spoke.
  EXPECT_EQ(face_.said, 0);
}

TEST_F(AnnounceScheduleDocument, say_time_now_says_the_current_hour_and_minute) {
  // The script names the dictionary on its first line and fills %H% and %M% with hour and minute,
  // so 09:05:59 gives the keys h9 and m5; the seconds are dropped.
  app_.write("data/en/en.xml", "<Dictionary><h9 value=\"nine\"/><m5 value=\"five\"/></Dictionary>");
  app_.write("data/en/roughly.script", "en.xml\nout(h%H% m%M%)\n");
  load(false);
  ASSERT_TRUE(clock_.set_local(at(2007, 3, 7, 9, 5, 59).system_time()));
  say_time_now(document_);
  const std::vector<std::u16string> pending = document_.get_sound_queue().pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_TRUE(pending[0].ends_with(u"nine.mp3"));
  EXPECT_TRUE(pending[1].ends_with(u"five.mp3"));
}

}  // namespace
