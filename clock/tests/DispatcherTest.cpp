// The command words on a device: a document over a temporary program folder, the device's
// start registrations, a virtual clock, and a recording stand-in for the face.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "clock/Dispatcher.h"
#include "model/AlarmList.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/testing/support/WavFile.h"
#include "scheduling/AnnounceSchedule.h"
#include "scheduling/Document.h"
#include "scheduling/tests/SchedulingTestSupport.h"

namespace {

using scheduling_test::at;
using scheduling_test::make_alarm;
using scheduling_test::registered_start;
using Calls = std::vector<std::string>;

// Program path that wakeup_registrations matches registrations against, compared with
// platform::notify::same_program rather than as a plain string.
constexpr std::u16string_view kClock = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

// Turns an optional moment into log text, or "none" when it is empty, so that expectations compare
// strings and a failure prints readable times.
std::string text(const std::optional<os::DateTime>& moment) { return moment ? log_text(*moment) : "none"; }

// The face's part: every call is noted; the announcement schedule is the real one, so that
// what it stores and registers can be seen.
class RecordingClock final : public ClockCommands, public AnnounceFace {
 public:
  // The real AnnounceSchedule is built on the same document with this object as its face, so what
  // it registers shows up in registered_start().
  explicit RecordingClock(Document& document) : document_(document), schedule_(document, *this) {}

  void show_window() override { calls.push_back("show window"); }
  // Reserved as the pop-up does, so that the queue moves on to the alarm's next moment.
  void show_missed_alarm() override {
    calls.push_back("show missed alarm");
    document_.get_queue().reserve_missed_alarm();
  }
  // Notes whether the call was silent, then forwards to the real schedule so that the stored next
  // announcement and the registration move as they would in the program.
  void schedule_announcement(bool suppress_speaking) override {
    calls.push_back(suppress_speaking ? "schedule silently" : "schedule");
    schedule_.schedule_announcement(suppress_speaking);
  }
  void say_time_now() override { calls.push_back("say time"); }
  void close() override { calls.push_back("close"); }

  Calls calls;

 private:
  Document& document_;
  AnnounceSchedule schedule_;
};

// Counts the stored registrations whose program is the clock and whose event is 11; the tests
// expect exactly 1 after a wake-up, however often it repeats, and 0 after close.
int wakeup_registrations() {
  platform::notify::Registrations registrations;
  EXPECT_TRUE(platform::notify::read(registrations));
  int count = 0;
  for (const platform::notify::EventRegistration& entry : registrations.events)
    count += platform::notify::same_program(entry.program, kClock) && entry.event == 11 ? 1 : 0;
  return count;
}

// 2030-12-12 is a Thursday. Announcements every 15 minutes from 06:00 to 22:00; one daily
// alarm at 07:00 with its attention sound, the spoken time and its memo.
class DispatcherTest : public ::testing::Test {
 protected:
  // The virtual clock starts at 06:50, ten minutes before the alarm and before the 07:00
  // announcement. The members are all built before this body runs, in their declared order.
  DispatcherTest() : clock_(at(2030, 12, 12, 6, 50).system_time()) {
    scheduler_.install();
    Alarm alarm = make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up", AlarmEvents{true, true, true});
    alarm.set_note(u"%app_path%/memo.wav");
    EXPECT_TRUE(save_alarms(kAlarmListPath, {alarm}));
    // Only the words needed for 07:00 and 07:15 exist, so any other minute would find no entry.
    app_.write("data/en/en.xml",
               "<Dictionary><h7 value=\"seven\"/><m0 value=\"oclock\"/><m15 value=\"fifteen\"/></Dictionary>");
    // The script looks up h<hour> and m<minute>: at 07:00 that is h7 and m0, giving seven.mp3 and
    // oclock.mp3 as checked in the faceless test.
    app_.write("data/en/roughly.script", "en.xml\nout(h%H% m%M%)\n");
    write_settings(false, false);
    document_.update_alarms();
  }

  // range_start and range_stop are minutes from midnight: 360 is 06:00 and 1320 is 22:00. The
  // document must reload after each write, or it keeps the old popup and pronounce values.
  void write_settings(bool popup, bool pronounce) {
    app_.write("settings.ini",
               std::string("<Settings><Appearance/><Preference attention=\"%app_path%/attention.wav\" popup=\"") +
                   (popup ? "true" : "false") + "\" pronounce=\"" + (pronounce ? "true" : "false") +
                   "\"/><Announce range_start=\"360\" range_stop=\"1320\" periodicity=\"15\" enabled=\"true\"/>"
                   "</Settings>");
    document_.reload_settings();
  }

  // A fatal assertion here ends only this helper; the test goes on from the caller.
  void go_to(const os::DateTime& moment) { ASSERT_TRUE(clock_.set_local(moment.system_time())); }

  // Clears the notes first, so the result holds only the calls this one word caused.
  Calls dispatch(const std::u16string& word) {
    face_.calls.clear();
    dispatch_command(word, document_, face_);
    return face_.calls;
  }

  // Declaration order is construction order: face_ comes last because it keeps a reference to
  // document_ and builds its schedule on it.
  model_test::AppFolder app_;
  platform::testing::VirtualClock clock_;
  CActiveScheduler scheduler_;
  Document document_;
  RecordingClock face_{document_};
};

TEST_F(DispatcherTest, each_word_does_its_work_and_anything_else_only_shows_the_window) {
  struct Case {
    std::u16string word;
    Calls calls;
  };
  // Words match exactly and by case: "Alarms", a trailing space, an empty word and an unexpanded
  // shell placeholder all fall through to showing the window. "alarms" reloads with no face call
  // at all.
  const std::vector<Case> cases = {
      {u"", {"show window"}},
      {u"Alarms", {"show window"}},
      {u"alarms ", {"show window"}},
      {u"%CommandLineEmpty%", {"show window"}},
      {u"alarms", {}},
      {u"settings", {"schedule silently"}},
      {u"AppRunAtTime", {"schedule", "say time"}},
      {u"MyAppRunAtTime", {"schedule", "say time"}},
      {u"close", {"close"}},
  };
  // The word is narrowed char by char for the failure message, which is enough for these ASCII
  // words.
  for (const Case& c : cases) EXPECT_EQ(dispatch(c.word), c.calls) << std::string(c.word.begin(), c.word.end());
}

// At 06:50 the 06:55 alarm comes before the 07:00 announcement, so it is what gets registered.
// "alarms" alone never registers an announcement: with the list emptied nothing is registered
// until "settings".
TEST_F(DispatcherTest, alarms_reloads_the_list_and_settings_reschedules_with_the_new_period) {
  ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 6, 55)}));
  dispatch(u"alarms");
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 6, 55)));

  ASSERT_TRUE(save_alarms(kAlarmListPath, {}));
  dispatch(u"alarms");
  EXPECT_EQ(text(registered_start()), "none");
  go_to(at(2030, 12, 12, 7, 5));
  dispatch(u"settings");
  // From 07:05 with a 15-minute period, the next announcement is 07:15.
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 15))) << "every 15 minutes";
  app_.write("settings.ini",
             "<Settings><Appearance/><Preference/><Announce range_start=\"360\" range_stop=\"1320\" "
             "periodicity=\"60\" enabled=\"true\"/></Settings>");
  // The settings file is rewritten without popup or pronounce values; the call stays silent and
  // only the period changes, so 60 minutes gives 08:00.
  EXPECT_EQ(dispatch(u"settings"), Calls{"schedule silently"});
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 8, 0))) << "every hour";
}

// A wake-up leaves both the wake-up registration and the start registration in place, and close
// must remove both.
TEST_F(DispatcherTest, close_clears_both_registrations_and_then_ends_the_program) {
  dispatch(u"AppRunAfterWakeup");
  ASSERT_EQ(wakeup_registrations(), 1);
  ASSERT_TRUE(registered_start());

  EXPECT_EQ(dispatch(u"close"), Calls{"close"});
  EXPECT_EQ(wakeup_registrations(), 0);
  EXPECT_EQ(text(registered_start()), "none");
}

TEST_F(DispatcherTest, apprunattime_with_a_passed_alarm_shows_it_and_still_moves_the_announcements_on) {
  // Ten seconds after the 07:00 alarm: it counts as passed, so it is shown and reserved, and the
  // announcements are moved on silently instead of speaking.
  go_to(at(2030, 12, 12, 7, 0, 10));
  EXPECT_EQ(dispatch(u"AppRunAtTime"), (Calls{"show window", "show missed alarm", "schedule silently"}));
  // Not the passed 07:00 (which would no longer be registered), nor tomorrow's alarm.
  EXPECT_EQ(text(document_.get_next_announce()), text(at(2030, 12, 12, 7, 15)));
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 15)));
}

TEST_F(DispatcherTest, apprunattime_without_a_passed_alarm_schedules_and_speaks_inside_the_range) {
  // At 05:30, before the 06:00 range start, the schedule is set but the time is not spoken.
  go_to(at(2030, 12, 12, 5, 30));
  EXPECT_EQ(dispatch(u"AppRunAtTime"), Calls{"schedule"}) << "before the range";
  EXPECT_EQ(text(document_.get_next_announce()), text(at(2030, 12, 12, 6, 0)));

  go_to(at(2030, 12, 12, 6, 45));
  EXPECT_EQ(dispatch(u"AppRunAtTime"), (Calls{"schedule", "say time"}));
  // At 06:45 the next announcement and the alarm are both at 07:00, so that is the registered
  // start.
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 0)));
}

TEST_F(DispatcherTest, apprunafterwakeup_registers_again_once_and_follows_the_popup_and_pronounce_settings) {
  struct Case {
    const char* name;
    bool popup;
    bool pronounce;
    os::DateTime now;
    Calls calls;
  };
  // Each case runs a minute later than the one before, between 06:51 and 06:54, so all stay clear
  // of the 07:00 alarm except the last. At 07:00:30 the missed alarm shows the window even with
  // popup off, and its pop-up takes the place of speaking the time.
  const std::vector<Case> cases = {
      {"neither", false, false, at(2030, 12, 12, 6, 51), {}},
      {"pronounce only: the window stays hidden", false, true, at(2030, 12, 12, 6, 52), {"say time"}},
      {"popup only", true, false, at(2030, 12, 12, 6, 53), {"show window"}},
      {"both", true, true, at(2030, 12, 12, 6, 54), {"show window", "say time"}},
      {"a missed alarm wins", false, true, at(2030, 12, 12, 7, 0, 30), {"show window", "show missed alarm"}},
  };
  for (const Case& c : cases) {
    write_settings(c.popup, c.pronounce);
    go_to(c.now);
    EXPECT_EQ(dispatch(u"AppRunAfterWakeup"), c.calls) << c.name;
    EXPECT_EQ(wakeup_registrations(), 1) << c.name;
  }
}

TEST_F(DispatcherTest, a_set_clock_plans_the_alarms_and_announcements_from_the_new_time) {
  struct Case {
    const char* name;
    os::DateTime planned_at;
    os::DateTime set_to;
    Calls calls;
    os::DateTime next_alarm;
    os::DateTime next_announce;
  };
  // In "back by days, in the alarm's minute", setting the clock to 07:00:30 does not make today's
  // alarm a missed one; the next alarm is tomorrow's. In the last case, 06:59 is close to 07:00
  // and the announcement stays at 07:00 instead of moving to 07:15.
  const std::vector<Case> cases = {
      {"back by days",
       at(2030, 12, 15, 8, 0),
       at(2030, 12, 12, 6, 20),
       {},
       at(2030, 12, 12, 7, 0),
       at(2030, 12, 12, 6, 30)},
      {"back by days, in the alarm's minute",
       at(2030, 12, 15, 8, 0),
       at(2030, 12, 12, 7, 0, 30),
       {},
       at(2030, 12, 13, 7, 0),
       at(2030, 12, 12, 7, 15)},
      {"forward over the alarm",
       at(2030, 12, 12, 6, 50),
       at(2030, 12, 12, 7, 20),
       {"show window", "show missed alarm"},
       at(2030, 12, 13, 7, 0),
       at(2030, 12, 12, 7, 30)},
      {"forward by days",
       at(2030, 12, 12, 6, 50),
       at(2030, 12, 14, 6, 40),
       {"show window", "show missed alarm"},
       at(2030, 12, 14, 7, 0),
       at(2030, 12, 14, 6, 45)},
      {"forward into the two minutes before the next announcement",
       at(2030, 12, 12, 6, 50),
       at(2030, 12, 12, 6, 59),
       {},
       at(2030, 12, 12, 7, 0),
       at(2030, 12, 12, 7, 0)},
  };
  for (const Case& c : cases) {
    go_to(c.planned_at);
    // Empties the list and reloads, so no queue state or missed alarm carries over from the case
    // before.
    ASSERT_TRUE(save_alarms(kAlarmListPath, {}));
    document_.update_alarms();  // nothing left from the case before
    Alarm alarm = make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up");
    ASSERT_TRUE(save_alarms(kAlarmListPath, {alarm}));
    // Plans both the alarm and the announcements at planned_at, before the clock is moved.
    dispatch(u"alarms");
    dispatch(u"settings");

    go_to(c.set_to);
    // dispatch_time_change is called directly rather than through dispatch(), so the notes are
    // cleared here.
    face_.calls.clear();
    dispatch_time_change(document_, face_);
    EXPECT_EQ(face_.calls, c.calls) << c.name;
    EXPECT_EQ(text(document_.get_next_alarm()), text(c.next_alarm)) << c.name;
    EXPECT_EQ(text(document_.get_next_announce()), text(c.next_announce)) << c.name;
    // The single start registration is the earlier of the next alarm and the next announcement.
    EXPECT_EQ(text(registered_start()), text(c.next_alarm.earlier(c.next_announce) ? c.next_alarm : c.next_announce))
        << c.name;
  }
}

TEST_F(DispatcherTest, without_a_face_a_missed_alarm_rings_once_and_stays_unanswered) {
  const std::vector<std::uint8_t> tone = platform::testing::wav_bytes(1, 16, 8000, platform::testing::tone_samples(80));
  // A real attention sound is written so that the first queued sound is this file and not the
  // shipped one.
  app_.write("attention.wav", std::string(tone.begin(), tone.end()));
  bool ended = false;
  // The callback records that the faceless clock asked to end, which close is expected to trigger.
  FacelessClock faceless(document_, [&] { ended = true; });
  go_to(at(2030, 12, 12, 7, 0, 5));
  dispatch_command(u"AppRunAtTime", document_, faceless);
  const std::vector<std::u16string> pending = document_.get_sound_queue().pending();
  // With all three alarm events on, the order is: attention sound, the spoken time (seven,
  // oclock), then the memo.
  ASSERT_EQ(pending.size(), 4u);
  EXPECT_TRUE(pending[0].ends_with(u"attention.wav"));
  EXPECT_TRUE(pending[1].ends_with(u"seven.mp3"));
  EXPECT_TRUE(pending[2].ends_with(u"oclock.mp3"));
  EXPECT_TRUE(pending[3].ends_with(u"memo.wav"));
  // Nobody saw it: the home screen still counts it.
  EXPECT_EQ(document_.get_queue().has_missed_alarm(), 0);
  EXPECT_EQ(document_.get_queue().get_unviewed(), 1);
  EXPECT_EQ(scheduling_test::status_attribute(u"Unviewed", u"quantity"), u"1");
  EXPECT_EQ(document_.get_queue().get_reserved(), AlarmQueue::kNoAlarm);
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 15)));

  // The announcement a quarter later only says the time; a wake-up rings nothing either.
  document_.stop_sound();
  go_to(at(2030, 12, 12, 7, 15));
  dispatch_command(u"AppRunAtTime", document_, faceless);
  const std::vector<std::u16string> said = document_.get_sound_queue().pending();
  // Two sounds at 07:15, the hour word and then fifteen.mp3; the 07:00 alarm does not ring a
  // second time.
  ASSERT_EQ(said.size(), 2u);
  EXPECT_TRUE(said[1].ends_with(u"fifteen.mp3"));
  document_.stop_sound();
  dispatch_command(u"AppRunAfterWakeup", document_, faceless);
  EXPECT_TRUE(document_.get_sound_queue().pending().empty());
  // Nor after a save in the settings program moved the alarm to another place in the list.
  Alarm first = make_alarm(AlarmType::kOnce, at(2030, 12, 20), 9, 0, u"Later");
  Alarm alarm = make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up", AlarmEvents{true, true, true});
  alarm.set_note(u"%app_path%/memo.wav");
  ASSERT_TRUE(save_alarms(kAlarmListPath, {first, alarm}));
  dispatch_command(u"alarms", document_, faceless);
  ASSERT_EQ(document_.get_queue().has_missed_alarm(), 1);
  dispatch_command(u"AppRunAtTime", document_, faceless);
  EXPECT_EQ(document_.get_sound_queue().pending().size(), 2u) << "only the time said";
  EXPECT_EQ(scheduling_test::status_attribute(u"Unviewed", u"quantity"), u"1");

  // The next morning it rings again, and both mornings wait for an answer.
  document_.stop_sound();
  // The next morning's 07:00:05 is a new moment of the same alarm: it rings all four sounds, and
  // the unviewed count rises to 2.
  go_to(at(2030, 12, 13, 7, 0, 5));
  dispatch_command(u"AppRunAtTime", document_, faceless);
  EXPECT_EQ(document_.get_sound_queue().pending().size(), 4u);
  EXPECT_EQ(scheduling_test::status_attribute(u"Unviewed", u"quantity"), u"2");

  dispatch_command(u"close", document_, faceless);
  EXPECT_TRUE(ended);
}

// The pop-up and the clock without a face choose the attention sound alike: with the chosen
// one gone, the sound that ships with Bellwick rings.
TEST_F(DispatcherTest, without_a_face_an_alarm_with_only_its_sound_rings_with_the_shipped_sound) {
  // Only the attention-sound event is on, and this test writes no attention.wav, so the configured
  // file is missing and the shipped beep.wav is queued instead.
  ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up",
                                                      AlarmEvents{true, false, false})}));
  document_.update_alarms();
  FacelessClock faceless(document_, [] {});
  go_to(at(2030, 12, 12, 7, 0, 5));
  dispatch_command(u"AppRunAtTime", document_, faceless);
  const std::vector<std::u16string> pending = document_.get_sound_queue().pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].ends_with(u"beep.wav")) << std::string(pending[0].begin(), pending[0].end());
}

}  // namespace
