/*
 * Tests AppModel against a real program folder and a recorder of program starts. A successful add,
 * update or delete saves the alarm list to kAlarmListPath and tells every listener in the order it
 * was added. It also starts the clock program once with the word "alarms". A bad index or a full
 * device leaves the file, the list and the clock as they were. Other tests cover suspended single
 * occurrences, shared memo files, settings saves, listener removal and fatal misuse. stored()
 * reads the file back independently of the model, and words() collects every recorded start so
 * far.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/AlarmList.h"
#include "model/AppModel.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/kernel/StorageTestHooks.h"
#include "platform/testing/LaunchRecorder.h"

namespace {

using model_test::at;

// Remembers the order in which listeners were told.
class Listener final : public AppModelListener {
 public:
  // The listener keeps a reference to the caller's vector, so that vector must outlive it. id_
  // shows which listener ran and in what order.
  Listener(std::vector<int>& calls, int id) : calls_(calls), id_(id) {}
  void on_model_changed(const AppModelEvent&) override { calls_.push_back(id_); }

 private:
  std::vector<int>& calls_;
  int id_;
};

// set_type is given a date so that kinds taking their value from a date get one. An empty note
// means the alarm has no memo file.
Alarm alarm(int kind, const os::DateTime& date, int hour, int minute, std::u16string subject,
            std::u16string note = u"") {
  Alarm made;
  made.set_type(kind, date);
  made.set_time(hour, minute);
  made.set_subject(subject);
  made.set_note(note);
  return made;
}

std::vector<std::u16string> subjects(const std::vector<Alarm>& alarms) {
  std::vector<std::u16string> list;
  for (const Alarm& a : alarms) list.push_back(a.get_subject());
  return list;
}

// Exception dates are written without zero padding; 4 March 2007 becomes "2007-3-4".
std::vector<std::string> dates_of(const Alarm& a) {
  std::vector<std::string> list;
  for (const AlarmTypeOnce& date : a.get_exceptions())
    list.push_back(std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day()));
  return list;
}

class AppModelTest : public ::testing::Test {
 protected:
  AppModelTest() {
    // The fixture puts a small shell script where the clock program is expected and gives the
    // owner read, write and execute rights, so starting it can work.
    app_.write("Bellwick.exe", "#!/bin/sh\n");
    std::filesystem::permissions(app_.host("Bellwick.exe"), std::filesystem::perms::owner_all);
  }

  // The words the clock program was started with.
  std::vector<std::u16string> words() const {
    std::vector<std::u16string> list;
    // Every recorded start is also checked to target the expected program path. The list grows
    // across the test, one command line per start.
    for (const auto& launch : recorder_.launches()) {
      EXPECT_EQ(launch.program, u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
      list.push_back(launch.command_line);
    }
    return list;
  }

  // The list as the clock program will read it.
  static std::vector<Alarm> stored() {
    std::vector<Alarm> alarms;
    // The file is read by load_alarms, not through the model, so the check sees what was actually
    // written.
    load_alarms(kAlarmListPath, alarms);
    return alarms;
  }

  model_test::AppFolder app_;
  // Members initialise in declaration order, so the program folder exists before the recorder.
  platform::testing::LaunchRecorder recorder_{false};
};

using Words = std::vector<std::u16string>;

TEST_F(AppModelTest, every_edit_saves_tells_the_listeners_in_order_and_starts_the_clock_with_alarms_once) {
  // The list is saved before the model exists, so the model must load it in its constructor.
  ASSERT_TRUE(save_alarms(kAlarmListPath, {alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake")}));
  AppModel model;
  ASSERT_EQ(subjects(model.get_alarms()), Words{u"Wake"});
  std::vector<int> calls;
  Listener first(calls, 1);
  Listener second(calls, 2);
  model.add_listener(first);
  model.add_listener(second);

  // A return value of 1 means the edit went through; failing edits return 0 in the tests below.
  EXPECT_EQ(model.add_alarm(alarm(AlarmType::kOnce, at(2007, 3, 9), 9, 30, u"Dentist")), 1);
  EXPECT_EQ(subjects(stored()), (Words{u"Wake", u"Dentist"}));
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(words(), Words{u"alarms"});

  EXPECT_EQ(model.update_alarm(1, alarm(AlarmType::kOnce, at(2007, 3, 9), 10, 0, u"Dentist later"), true), 1);
  EXPECT_EQ(subjects(stored()), (Words{u"Wake", u"Dentist later"}));
  EXPECT_EQ(model.delete_alarm(1, at(2007, 3, 9), true), 1);
  EXPECT_EQ(subjects(stored()), Words{u"Wake"});
  // Each of the three edits told listener 1 and then listener 2, and each started the clock once.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(words(), (Words{u"alarms", u"alarms", u"alarms"}));
}

TEST_F(AppModelTest, an_index_outside_the_list_changes_nothing_and_tells_no_one) {
  AppModel model;
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake"));
  const std::string file = app_.read("alarms.ini");
  std::vector<int> calls;
  Listener listener(calls, 1);
  model.add_listener(listener);

  const Alarm once = alarm(AlarmType::kOnce, at(2007, 3, 5), 8, 0, u"Other");
  // The indexes -1, 1 and 7 are all outside a one-record list; 1 is just past its end. Each index
  // is tried with both values of the whole-series flag.
  for (int index : {-1, 1, 7}) {
    EXPECT_EQ(model.update_alarm(index, once, true), 0) << index;
    EXPECT_EQ(model.update_alarm(index, once, false), 0) << index;
    EXPECT_EQ(model.delete_alarm(index, at(2007, 3, 5), true), 0) << index;
    EXPECT_EQ(model.delete_alarm(index, at(2007, 3, 5), false), 0) << index;
  }
  EXPECT_EQ(subjects(model.get_alarms()), Words{u"Wake"});
  // The file bytes must be identical, not merely equivalent.
  EXPECT_EQ(app_.read("alarms.ini"), file);
  EXPECT_TRUE(calls.empty());
  // The one "alarms" start comes from the add before the listener was attached.
  EXPECT_EQ(words(), Words{u"alarms"});
}

TEST_F(AppModelTest, one_occurrence_is_suspended_in_the_series_and_an_edited_one_becomes_a_record_of_its_own) {
  AppModel model;
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake"));

  // Deleting with the flag false suspends the record on that date instead of removing it. Only the
  // date is kept; 07:00 does not appear in the exception.
  EXPECT_EQ(model.delete_alarm(0, at(2007, 3, 4, 7, 0), false), 1);
  // Changing one day with the flag false suspends that date in the series and appends the changed
  // alarm as a new once record. That is why two exception dates and two records result.
  EXPECT_EQ(model.update_alarm(0, alarm(AlarmType::kOnce, at(2007, 3, 5), 8, 30, u"Wake late"), false), 1);

  const std::vector<Alarm> alarms = stored();
  ASSERT_EQ(subjects(alarms), (Words{u"Wake", u"Wake late"}));
  EXPECT_EQ(dates_of(alarms[0]), (std::vector<std::string>{"2007-3-4", "2007-3-5"}));
  EXPECT_TRUE(alarms[1].get_type()->equals(AlarmTypeOnce(2007, 3, 5)));
  EXPECT_EQ(alarms[1].get_time().hour, 8);
  EXPECT_EQ(words(), (Words{u"alarms", u"alarms", u"alarms"}));
}

TEST_F(AppModelTest, editing_the_whole_series_keeps_the_dates_suspended_before) {
  AppModel model;
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake"));
  model.delete_alarm(0, at(2007, 3, 4), false);
  model.update_alarm(0, alarm(AlarmType::kOnce, at(2007, 3, 5), 8, 30, u"Wake late"), false);

  // Replacing the whole series with the flag true takes the new subject and time but keeps both
  // suspended dates. The series therefore still does not occur on 5 March.
  EXPECT_EQ(model.update_alarm(0, alarm(AlarmType::kEveryday, at(2007, 1, 1), 6, 45, u"Wake early"), true), 1);
  const std::vector<Alarm> alarms = stored();
  ASSERT_EQ(subjects(alarms), (Words{u"Wake early", u"Wake late"}));
  EXPECT_EQ(alarms[0].get_time().hour, 6);
  EXPECT_EQ(dates_of(alarms[0]), (std::vector<std::string>{"2007-3-4", "2007-3-5"}));
  EXPECT_FALSE(alarms[0].occurs_on(2007, 3, 5));
}

TEST_F(AppModelTest, a_memo_shared_by_two_alarms_is_deleted_with_the_last_of_them) {
  app_.write("memo.mp3", "ID3");
  app_.write("own.mp3", "ID3");
  AppModel model;
  // A note of this form names a memo file in the program folder. Records A and B share one memo.
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"A", u"%app_path%/memo.mp3"));
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 8, 0, u"B", u"%app_path%/memo.mp3"));
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 9, 0, u"C", u"%app_path%/own.mp3"));
  model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 10, 0, u"D"));

  model.delete_alarm(0, at(2007, 3, 5), true);
  EXPECT_TRUE(app_.exists("memo.mp3"));
  // After A is gone, B is index 0. Deleting B removes the last record naming memo.mp3, so the file
  // goes.
  model.delete_alarm(0, at(2007, 3, 5), true);
  EXPECT_FALSE(app_.exists("memo.mp3"));
  model.delete_alarm(1, at(2007, 3, 5), true);  // no note: nothing else goes
  EXPECT_TRUE(app_.exists("own.mp3"));
  // Record C has moved to index 0, and deleting it removes its own memo.
  model.delete_alarm(0, at(2007, 3, 5), true);
  EXPECT_FALSE(app_.exists("own.mp3"));
  EXPECT_TRUE(stored().empty());
}

// Remembers which record every change was about.
class EventListener final : public AppModelListener {
 public:
  void on_model_changed(const AppModelEvent& event) override { alarms.push_back(event.alarm); }
  std::vector<int> alarms;
};

// While the storage hook reports a full device, every edit returns 0. The model keeps the list the
// file holds: two records, no exceptions, and hour 8 for the second. The memo stays because the
// file still names it, and the clock is not started. Edits of the existing record 1 still tell
// listeners about record 1 so views can redraw; an add tells no one.
TEST_F(AppModelTest, an_edit_the_full_device_cannot_save_leaves_the_list_as_the_file_has_it_and_the_clock_untold) {
  struct Case {
    const char* name;
    std::function<int(AppModel&)> edit;
    std::vector<int> told;  // the record the listeners are told about, if any
  };
  const Case cases[] = {
      {"add", [](AppModel& m) { return m.add_alarm(alarm(AlarmType::kOnce, at(2007, 3, 9), 9, 30, u"New")); }, {}},
      {"change the series",
       [](AppModel& m) { return m.update_alarm(1, alarm(AlarmType::kEveryday, at(2007, 1, 1), 6, 0, u"Early"), true); },
       {1}},
      {"change one day",
       [](AppModel& m) { return m.update_alarm(1, alarm(AlarmType::kOnce, at(2007, 3, 5), 6, 0, u"Early"), false); },
       {1}},
      {"delete one day", [](AppModel& m) { return m.delete_alarm(1, at(2007, 3, 5), false); }, {1}},
      {"delete the series", [](AppModel& m) { return m.delete_alarm(1, at(2007, 3, 5), true); }, {1}},
  };
  app_.write("memo.mp3", "ID3");
  ASSERT_TRUE(
      save_alarms(kAlarmListPath, {alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake"),
                                   alarm(AlarmType::kEveryday, at(2007, 1, 1), 8, 0, u"Bus", u"%app_path%/memo.mp3")}));
  const std::string file = app_.read("alarms.ini");
  AppModel model;
  EventListener listener;
  model.add_listener(listener);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The listener record is cleared per case so each case's told list stands alone.
    listener.alarms.clear();
    // The hook's return value is asserted so a failed switch does not make the case pass for the
    // wrong reason.
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
    EXPECT_EQ(c.edit(model), 0);
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));
    EXPECT_EQ(app_.read("alarms.ini"), file);
    EXPECT_EQ(subjects(model.get_alarms()), (Words{u"Wake", u"Bus"}));
    EXPECT_TRUE(dates_of(model.get_alarms()[1]).empty());
    EXPECT_EQ(model.get_alarms()[1].get_time().hour, 8);
    EXPECT_EQ(listener.alarms, c.told) << "the views show the list as it is";
    EXPECT_TRUE(app_.exists("memo.mp3")) << "the file still names the memo";
    EXPECT_TRUE(words().empty()) << "the clock program's list is the file's already";
  }
  // With room again, the same edit goes through.
  EXPECT_EQ(model.delete_alarm(1, at(2007, 3, 5), true), 1);
  EXPECT_EQ(subjects(stored()), Words{u"Wake"});
  EXPECT_FALSE(app_.exists("memo.mp3"));
  // After a whole-record delete, the event names record -1 instead of an index.
  EXPECT_EQ(listener.alarms.back(), -1);
  EXPECT_EQ(words(), Words{u"alarms"});
}

TEST_F(AppModelTest, saved_settings_start_the_clock_with_settings_and_tell_no_listener) {
  AppModel model;
  std::vector<int> calls;
  Listener listener(calls, 1);
  model.add_listener(listener);

  // Both settings calls together are expected to produce exactly one "settings" start and no
  // listener call. The saved settings.ini must carry the periodicity of 30.
  model.get_settings().set_announce(480, 1320, 30, true);
  model.get_settings().set_alarm_defaults(2, true, false, true);
  EXPECT_EQ(words(), Words{u"settings"});
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(app_.read("settings.ini").find("periodicity=\"30\""), std::string::npos);
}

TEST_F(AppModelTest, a_listener_leaves_the_list_when_it_is_destroyed) {
  AppModel model;
  std::vector<int> calls;
  Listener staying(calls, 1);
  model.add_listener(staying);
  {
    Listener leaving(calls, 2);
    model.add_listener(leaving);
    // Both listeners are told here. After leaving is destroyed at the end of this block, the next
    // notice reaches only staying.
    model.notify_listeners(AppModelEvent{});
  }
  model.notify_listeners(AppModelEvent{});
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST(AppModelDeathTest, misuse_is_fatal) {
  // A second AppModel while one exists ends the process with code 3 and a message naming the
  // singleton.
  EXPECT_EXIT(
      {
        model_test::AppFolder app;
        AppModel first;
        AppModel second;
      },
      ::testing::ExitedWithCode(3), "Vadav: Singleton is already instantiated @ Singleton::Singleton\\(\\)");
  // Changing a single occurrence (flag false) with an every-day alarm, rather than a once alarm,
  // also ends the process with code 3. Each block builds its own program folder because death
  // tests run outside the fixture.
  EXPECT_EXIT(
      {
        model_test::AppFolder app;
        platform::testing::LaunchRecorder recorder(false);
        AppModel model;
        model.add_alarm(alarm(AlarmType::kEveryday, at(2007, 1, 1), 7, 0, u"Wake"));
        model.update_alarm(0, alarm(AlarmType::kEveryday, at(2007, 1, 1), 8, 0, u"Not once"), false);
      },
      ::testing::ExitedWithCode(3), "Vadav: not compatible type @ exclude exeption");
}

}  // namespace
