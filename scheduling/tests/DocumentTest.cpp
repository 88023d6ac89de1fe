/*
 * Exercises Document, of which only one may exist, against files written into a test app folder
 * under a virtual clock set to Monday 2007-03-05 06:00. The tests cover how the earlier of the
 * next alarm and the next announcement becomes the registered start. They also cover how reading
 * the alarm list rebuilds the queue and keeps reserved, snoozed and unanswered entries across a
 * reload. Reading settings reloads the skin and the speech script only on a change and sets the
 * sound volume.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "model/AlarmList.h"
#include "platform/testing/support/VirtualClock.h"
#include "scheduling/Document.h"
#include "scheduling/tests/SchedulingTestSupport.h"

namespace {

using scheduling_test::at;
using scheduling_test::make_alarm;
using scheduling_test::registered_start;
using scheduling_test::status_attribute;

std::string text(const std::optional<os::DateTime>& moment) { return moment ? log_text(*moment) : "none"; }

// Copies each UTF-16 unit into one byte, which keeps only ASCII text intact.
std::string narrow(std::u16string_view ascii) { return std::string(ascii.begin(), ascii.end()); }

// Counts the loads the document asks for.
class CountingSkinHolder final : public SkinHolder {
 public:
  explicit CountingSkinHolder(std::vector<std::u16string>& loads) : loads_(loads) {}
  // Records each load as skin and language path joined by "|", as the document passed them, so the
  // test can count loads and read the last pair.
  void load(std::u16string_view skin_path, std::u16string_view language_path) override {
    loads_.push_back(std::u16string(skin_path) + u"|" + std::u16string(language_path));
  }

 private:
  std::vector<std::u16string>& loads_;
};

class DocumentTest : public ::testing::Test {
 protected:
  // 06:00 is before every alarm time the tests use, so a freshly built queue plans them for today.
  DocumentTest() : clock_(at(2007, 3, 5, 6, 0).system_time()) { scheduler_.install(); }

  void write_settings(const std::string& preference, const std::string& appearance = "") {
    app_.write("settings.ini",
               "<Settings><Appearance " + appearance + "/><Preference " + preference + "/><Announce/></Settings>");
  }

  model_test::AppFolder app_;
  platform::testing::VirtualClock clock_;
  CActiveScheduler scheduler_;
};

TEST_F(DocumentTest, the_start_is_registered_at_the_earlier_moment_still_to_come) {
  Document document;
  const os::DateTime none;
  struct Case {
    const char* name;
    os::DateTime alarm;
    os::DateTime announce;
    std::optional<os::DateTime> registered;
  };
  // Now is 06:00, so an announcement at 05:00 has passed and is ignored. Alone, it leaves no
  // registration; beside a 07:00 alarm, only the alarm is registered. Equal moments register that
  // moment.
  const std::vector<Case> cases = {
      {"neither", none, none, std::nullopt},
      {"the alarm alone", at(2007, 3, 5, 7, 0), none, at(2007, 3, 5, 7, 0)},
      {"the announcement alone", none, at(2007, 3, 5, 8, 0), at(2007, 3, 5, 8, 0)},
      {"the alarm first", at(2007, 3, 5, 7, 0), at(2007, 3, 5, 8, 0), at(2007, 3, 5, 7, 0)},
      {"the announcement first", at(2007, 3, 5, 9, 0), at(2007, 3, 5, 8, 0), at(2007, 3, 5, 8, 0)},
      {"both at once", at(2007, 3, 5, 8, 0), at(2007, 3, 5, 8, 0), at(2007, 3, 5, 8, 0)},
      {"a passed announcement", at(2007, 3, 5, 7, 0), at(2007, 3, 5, 5, 0), at(2007, 3, 5, 7, 0)},
      {"a passed announcement alone", none, at(2007, 3, 5, 5, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    // A registration from the case before must not survive.
    document.run_next_alarm(at(2007, 3, 5, 23, 0));
    document.run_next_announce(none);
    document.run_next_alarm(c.alarm);
    document.run_next_announce(c.announce);
    EXPECT_EQ(text(registered_start()), text(c.registered)) << c.name;
  }
}

TEST_F(DocumentTest, loading_the_alarms_rebuilds_the_queue_and_registers_the_next_alarm) {
  // Of three Alarm elements only the two with Properties become alarms, so Late is index 0 and
  // Early index 1, though Early's 07:30 puts it first in the queue.
  app_.write("alarms.ini",
             "<Alarms>"
             "<Note/>"
             "<Alarm><AlarmType type=\"everyday\"/></Alarm>"
             "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"9 0\" subject=\"Late\"/></Alarm>"
             "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"7 30\" subject=\"Early\"/>"
             "<Events attention=\"true\" time=\"true\" pause=\"true\"/></Alarm>"
             "</Alarms>");
  Document document;
  document.update_alarms();

  ASSERT_EQ(document.get_alarms().size(), 2u);
  const std::vector<AlarmQueue::Entry> entries = document.get_queue().entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].index, 1);  // only records count as indexes
  EXPECT_EQ(text(document.get_next_alarm()), text(at(2007, 3, 5, 7, 30)));
  EXPECT_EQ(text(registered_start()), text(at(2007, 3, 5, 7, 30)));
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Early");
  EXPECT_EQ(status_attribute(u"Next", u"action"), u"7");
}

TEST_F(DocumentTest, a_missing_or_unreadable_alarm_list_empties_the_queue_and_clears_the_start) {
  // The first item selects removing the file; the others are a truncated list and a document with
  // another root element.
  for (const char* broken : {"", "<Alarms><Alarm>", "<Other/>"}) {
    ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0)}));
    Document document;
    document.update_alarms();
    ASSERT_EQ(document.get_queue().entries().size(), 1u);
    ASSERT_TRUE(registered_start().has_value());

    if (*broken == '\0')
      std::filesystem::remove(app_.host("alarms.ini"));
    else
      app_.write("alarms.ini", broken);
    document.update_alarms();
    EXPECT_TRUE(document.get_alarms().empty()) << broken;
    EXPECT_TRUE(document.get_queue().entries().empty()) << broken;
    EXPECT_EQ(text(registered_start()), "none") << broken;
  }
}

TEST_F(DocumentTest, the_alarm_on_show_stays_reserved_under_its_new_index_or_is_released) {
  // Gym is index 1; its variants change either its time, or its flags plus a suspended date that
  // is not today.
  const Alarm wake = make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake");
  const Alarm gym = make_alarm(AlarmType::kEveryday, at(2007, 1, 1), 8, 15, u"Gym");
  Alarm gym_later = gym;
  gym_later.set_time(8, 45);
  Alarm gym_quiet = gym;
  gym_quiet.set_events(false, false, false);
  gym_quiet.add_exception(AlarmTypeOnce(2007, 3, 9));

  struct Case {
    const char* name;
    std::vector<Alarm> reloaded;
    int reserved;
  };
  // The reserved alarm follows its record to its new index: 0 once Wake before it is removed, 2
  // once a second Wake is added. It stays reserved when only flags or another day's suspension
  // differ. A new time or deletion releases it.
  const std::vector<Case> cases = {
      {"unchanged", {wake, gym}, 1},
      {"an alarm before it deleted", {gym}, 0},
      {"an alarm added before it", {wake, wake, gym}, 2},
      {"its flags and suspended dates changed", {wake, gym_quiet}, 1},
      {"its time changed", {wake, gym_later}, AlarmQueue::kNoAlarm},
      {"deleted", {wake}, AlarmQueue::kNoAlarm},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(save_alarms(kAlarmListPath, {wake, gym}));
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 6, 0).system_time()));
    Document document;
    document.update_alarms();
    // At 08:15:20 Gym's minute has come, and reserving returns its index, 1.
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 8, 15, 20).system_time()));
    ASSERT_EQ(document.get_queue().reserve_missed_alarm(), 1);

    ASSERT_TRUE(save_alarms(kAlarmListPath, c.reloaded));
    document.update_alarms();
    EXPECT_EQ(document.get_queue().get_reserved(), c.reserved) << c.name;

    // A snooze rings the alarm on show and no other.
    document.get_queue().hide_to_repeat(10);
    // Snoozing 10 minutes from 08:15:20 puts an entry at 08:25:20, so the index found there must
    // be the reserved one; when the alarm was released nothing lands there and kNoAlarm stays.
    int snoozed = AlarmQueue::kNoAlarm;
    for (const AlarmQueue::Entry& entry : document.get_queue().entries())
      if (entry.time.equal(at(2007, 3, 5, 8, 25, 20))) snoozed = entry.index;
    EXPECT_EQ(snoozed, c.reserved) << c.name;
  }
}

// What the user has not answered outlives a save of the settings program, which reloads the
// whole list whatever it changed. At 06:45 News (06:30) is snoozed to 07:00:10, Early (06:35)
// rang unanswered, and Wake (06:40) is on show; Later (08:00) is only planned.
TEST_F(DocumentTest, a_reload_keeps_the_snoozes_and_passed_entries_of_the_alarms_it_keeps) {
  const os::DateTime day = at(2007, 3, 5);
  const Alarm news = make_alarm(AlarmType::kEveryday, day, 6, 30, u"News");
  const Alarm early = make_alarm(AlarmType::kEveryday, day, 6, 35, u"Early");
  const Alarm wake = make_alarm(AlarmType::kEveryday, day, 6, 40, u"Wake");
  const Alarm later = make_alarm(AlarmType::kEveryday, day, 8, 0, u"Later");
  Alarm news_flagged = news;
  news_flagged.set_events(true, true, true);
  Alarm news_moved = news;
  news_moved.set_time(6, 50);
  Alarm news_not_today = news;
  news_not_today.add_exception(AlarmTypeOnce(2007, 3, 5));
  Alarm wake_not_today = wake;
  wake_not_today.add_exception(AlarmTypeOnce(2007, 3, 5));

  struct Expected {
    os::DateTime time;
    std::u16string subject;
  };
  const Expected early_missed{at(2007, 3, 5, 6, 35), u"Early"};
  const Expected wake_on_show{at(2007, 3, 5, 6, 40), u"Wake"};
  const Expected news_snoozed{at(2007, 3, 5, 7, 0, 10), u"News"};
  const Expected later_today{at(2007, 3, 5, 8, 0), u"Later"};
  const Expected news_tomorrow{at(2007, 3, 6, 6, 30), u"News"};
  const Expected early_tomorrow{at(2007, 3, 6, 6, 35), u"Early"};
  const Expected wake_tomorrow{at(2007, 3, 6, 6, 40), u"Wake"};
  // The registered start is the earliest expected entry after 06:45, and on_show is empty when no
  // alarm stays reserved.
  struct Case {
    const char* name;
    std::vector<Alarm> reloaded;
    std::vector<Expected> entries;
    std::u16string on_show;
    os::DateTime registered;
  };
  // Passed entries come first, then the snooze and the rest of today, then one entry tomorrow for
  // each alarm whose time today has gone. A snooze is dropped when its alarm is deleted, moved or
  // suspended today. The alarm on show is released by deletion or suspension today.
  const std::vector<Case> cases = {
      {"another alarm saved",
       {news, early, wake, later, make_alarm(AlarmType::kEveryday, day, 9, 0, u"New")},
       {early_missed,
        wake_on_show,
        news_snoozed,
        later_today,
        {at(2007, 3, 5, 9, 0), u"New"},
        news_tomorrow,
        early_tomorrow,
        wake_tomorrow},
       u"Wake",
       news_snoozed.time},
      {"a flag of the snoozed alarm tapped",
       {news_flagged, early, wake, later},
       {early_missed, wake_on_show, news_snoozed, later_today, news_tomorrow, early_tomorrow, wake_tomorrow},
       u"Wake",
       news_snoozed.time},
      {"the snoozed alarm deleted",
       {early, wake, later},
       {early_missed, wake_on_show, later_today, early_tomorrow, wake_tomorrow},
       u"Wake",
       later_today.time},
      {"the unanswered alarm deleted",
       {news, wake, later},
       {wake_on_show, news_snoozed, later_today, news_tomorrow, wake_tomorrow},
       u"Wake",
       news_snoozed.time},
      {"the alarm on show deleted",
       {news, early, later},
       {early_missed, news_snoozed, later_today, news_tomorrow, early_tomorrow},
       u"",
       news_snoozed.time},
      {"the snoozed alarm moved to 06:50: its new time alone counts",
       {news_moved, early, wake, later},
       {early_missed, wake_on_show, {at(2007, 3, 5, 6, 50), u"News"}, later_today, early_tomorrow, wake_tomorrow},
       u"Wake",
       at(2007, 3, 5, 6, 50)},
      {"today taken out of the snoozed alarm",
       {news_not_today, early, wake, later},
       {early_missed, wake_on_show, later_today, news_tomorrow, early_tomorrow, wake_tomorrow},
       u"Wake",
       later_today.time},
      {"today taken out of the alarm on show",
       {news, early, wake_not_today, later},
       {early_missed, news_snoozed, later_today, news_tomorrow, early_tomorrow, wake_tomorrow},
       u"",
       news_snoozed.time},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(save_alarms(kAlarmListPath, {news, early, wake, later}));
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 6, 0).system_time()));
    Document document;
    document.update_alarms();
    AlarmQueue& queue = document.get_queue();
    // News rings and is snoozed for half an hour; Early rings; Wake rings while Early waits.
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 6, 30, 10).system_time()));
    ASSERT_EQ(queue.reserve_missed_alarm(), 0);
    queue.hide_to_repeat(30);
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 6, 35, 5).system_time()));
    ASSERT_EQ(queue.reserve_missed_alarm(), 1);
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 6, 40, 5).system_time()));
    ASSERT_EQ(queue.reserve_missed_alarm(), 2);
    // The reload happens at 06:45: entries before it count as passed.
    ASSERT_TRUE(clock_.set_local(at(2007, 3, 5, 6, 45).system_time()));

    ASSERT_TRUE(save_alarms(kAlarmListPath, c.reloaded));
    document.update_alarms();

    const std::vector<AlarmQueue::Entry> entries = queue.entries();
    std::vector<std::string> got;
    // Indexes are read against the reloaded list, so each entry shows the record it now points to.
    for (const AlarmQueue::Entry& entry : entries)
      got.push_back(log_text(entry.time) + " " + narrow(document.get_alarms()[entry.index].get_subject()));
    std::vector<std::string> expected;
    // Counts the expected entries before 06:45, which the Unviewed status must report as one digit
    // built from '0', which holds for counts up to nine. In the first row, Early at 06:35 and Wake
    // at 06:40 give "2".
    int passed = 0;
    for (const Expected& entry : c.entries) {
      expected.push_back(log_text(entry.time) + " " + narrow(entry.subject));
      passed += entry.time.earlier(at(2007, 3, 5, 6, 45)) ? 1 : 0;
    }
    EXPECT_EQ(got, expected) << c.name;
    const int reserved = queue.get_reserved();
    EXPECT_EQ(reserved == AlarmQueue::kNoAlarm ? u"" : document.get_alarms()[reserved].get_subject(), c.on_show)
        << c.name;
    EXPECT_EQ(text(registered_start()), text(c.registered)) << c.name;
    EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), std::u16string(1, static_cast<char16_t>(u'0' + passed)))
        << c.name;
  }
}

TEST_F(DocumentTest, the_skin_loads_again_only_when_its_file_or_the_language_changes) {
  for (const char* file : {"skins/a/a.skin", "skins/b/b.skin"}) app_.write(file, "x");
  for (const char* file : {"languages/English.lng", "languages/Deutsch.lng"}) app_.write(file, "clock_hide Hide\r\n");
  std::vector<std::u16string> loads;
  Document document(std::make_unique<CountingSkinHolder>(loads));

  struct Step {
    const char* appearance;
    std::size_t loads;
  };
  // The second step names the same skin with backslashes and other letter case and causes no load;
  // a new skin or a new language each adds one.
  const std::vector<Step> steps = {
      {"skin=\"%app_path%/skins/a/a.skin\" language=\"%app_path%/languages/English.lng\"", 1},
      {"skin=\"%app_path%\\Skins\\A\\A.SKIN\" language=\"%app_path%/languages/English.lng\"", 1},
      {"skin=\"%app_path%/skins/b/b.skin\" language=\"%app_path%/languages/English.lng\"", 2},
      {"skin=\"%app_path%/skins/b/b.skin\" language=\"%app_path%/languages/Deutsch.lng\"", 3},
  };
  for (const Step& step : steps) {
    write_settings("", step.appearance);
    document.reload_settings();
    EXPECT_EQ(loads.size(), step.loads) << step.appearance;
  }
  // The holder receives the paths with %app_path% still in them.
  EXPECT_EQ(loads.back(), u"%app_path%/skins/b/b.skin|%app_path%/languages/Deutsch.lng");
}

TEST_F(DocumentTest, the_speech_script_is_built_at_the_first_load_and_again_for_any_other_path) {
  // Both spellings exist, so either path in the settings can be built.
  app_.write("data/en/roughly.script", "en.xml\nout(h%H%)\n");
  app_.write("data/en/Roughly.script", "en.xml\nout(h%H%)\n");
  Document document;
  EXPECT_EQ(document.get_speech_script(), nullptr);

  document.reload_settings();
  const SpeechScript* first = document.get_speech_script();
  ASSERT_NE(first, nullptr);
  // An unchanged path keeps the same script object, shown by the equal pointer.
  document.reload_settings();
  EXPECT_EQ(document.get_speech_script(), first);

  // A script path named in the settings that differs from the one used before builds a new object.
  write_settings("script=\"%app_path%/data/en/Roughly.script\"");
  document.reload_settings();
  EXPECT_NE(document.get_speech_script(), first);
  EXPECT_NE(document.get_speech_script(), nullptr);

  // With no script at all there is still one, which says nothing.
  app_.write("settings.ini", "<Settings/>");
  std::filesystem::remove_all(app_.host("data"));
  document.reload_settings();
  ASSERT_NE(document.get_speech_script(), nullptr);
  document.say_time(7, 0, false);
  EXPECT_TRUE(document.get_sound_queue().pending().empty());
}

TEST_F(DocumentTest, sounds_play_at_the_settings_volume_and_a_volume_of_0_is_silence) {
  app_.write("data/en/en.xml", "<Dictionary><h7 value=\"seven\"/></Dictionary>");
  app_.write("data/en/roughly.script", "en.xml\nout(h%H%)\n");
  struct Case {
    const char* volume;
    double expected;
  };
  // Each row builds its own Document and drops it at the end of the pass, since two at once end
  // the process; "7" is held to 1.0.
  for (const Case& c : std::vector<Case>{{"0.000000", 0.0}, {"0.500000", 0.5}, {"1.000000", 1.0}, {"7", 1.0}}) {
    write_settings(std::string("volume=\"") + c.volume + "\"");
    Document document;
    document.reload_settings();
    // The time may be said before any alarm has played.
    document.say_time(7, 0, false);
    EXPECT_EQ(document.get_sound_queue().get_volume(), c.expected) << c.volume;
    // A script of hours only queues one phrase for 07:00.
    EXPECT_EQ(document.get_sound_queue().pending().size(), 1u) << c.volume;
    // Played with true, the memo joins the queue behind the spoken hour; played with false, it
    // leaves one sound pending instead; the volume is unchanged either way.
    document.play_file(u"%app_path%/memo.wav", true);
    EXPECT_EQ(document.get_sound_queue().get_volume(), c.expected) << c.volume;
    EXPECT_EQ(document.get_sound_queue().pending().size(), 2u) << c.volume;
    document.play_file(u"%app_path%/memo.wav", false);
    EXPECT_EQ(document.get_sound_queue().pending().size(), 1u) << c.volume;
  }
}

TEST(DocumentDeathTest, a_second_document_is_fatal) {
  // The block runs in a child process, which must exit with status 3 and print the singleton
  // message; the regex escapes the parentheses of Singleton().
  EXPECT_EXIT(
      {
        platform::testing::TempDevice device;
        Document first;
        Document second;
      },
      ::testing::ExitedWithCode(3), "Vadav: Singleton is already instantiated @ Singleton::Singleton\\(\\)");
}

}  // namespace
