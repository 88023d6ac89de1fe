/*
 * Tests the alarm list file: save_alarms writes a vector of Alarm records to alarms.ini in the
 * test's app folder, and load_alarms reads it back, replacing whatever the vector held. describe
 * flattens each record into one line, so the tables compare loaded files as strings. The tests pin
 * the exact bytes written, the round trip, how leniently attributes are parsed, which records are
 * dropped, which nodes are passed over, and what a file that is not an alarm list gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/AlarmList.h"
#include "model/kinds/AlarmTypeDayOfMonth.h"
#include "model/kinds/AlarmTypeDayOfWeek.h"
#include "model/tests/ModelTestSupport.h"

namespace {

using model_test::at;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Casts each UTF-16 unit to a char, which keeps the compared texts readable because every text in
// these tests is ASCII.
std::string ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// No zero padding, as in 2007-7-18.
std::string date_text(const AlarmTypeOnce& date) {
  return std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day());
}

// Every field of a record in one line, so a table can say what a file gives.
std::string describe(const Alarm& alarm) {
  std::string text;
  // The kind picks the cast, and any kind besides the three checked ones falls through to once; a
  // record without a kind prints "none".
  const AlarmType* type = alarm.get_type();
  if (type == nullptr) {
    text = "none";
  } else if (type->kind() == AlarmType::kEveryday) {
    text = "everyday";
  } else if (type->kind() == AlarmType::kDayOfWeek) {
    text = "dayofweek " + std::to_string(static_cast<const AlarmTypeDayOfWeek*>(type)->weekday());
  } else if (type->kind() == AlarmType::kDayOfMonth) {
    text = "dayofmonth " + std::to_string(static_cast<const AlarmTypeDayOfMonth*>(type)->day());
  } else {
    text = "once " + date_text(*static_cast<const AlarmTypeOnce*>(type));
  }
  // Hour and minute are printed unpadded, so 07:00 reads 7:0; then come subject and note in
  // brackets, the three event flags as 0 or 1, and after x the exception dates in stored order,
  // e.g. "everyday 6:0 [good|] a0 t0 p0 x".
  text += " " + std::to_string(alarm.get_time().hour) + ":" + std::to_string(alarm.get_time().minute);
  text += " [" + ascii(alarm.get_subject()) + "|" + ascii(alarm.get_note()) + "]";
  const AlarmEvents events = alarm.get_events();
  text += std::string(" a") + (events.attention ? "1" : "0") + " t" + (events.time ? "1" : "0") + " p" +
          (events.pause ? "1" : "0");
  text += " x";
  for (const AlarmTypeOnce& date : alarm.get_exceptions()) text += " " + date_text(date);
  return text;
}

std::vector<std::string> describe_all(const std::vector<Alarm>& alarms) {
  std::vector<std::string> texts;
  for (const Alarm& alarm : alarms) texts.push_back(describe(alarm));
  return texts;
}

// One record of each kind. The dates passed to set_type give each kind its value: 2007-07-11 is a
// Wednesday, weekday 2, and 2007-07-31 gives day 31. The note keeps its spaces and %app_path% as
// written, the subject holds characters XML must escape, and the exceptions are added out of date
// order.
std::vector<Alarm> sample_list() {
  std::vector<Alarm> list(4);
  list[0].set_type(AlarmType::kDayOfWeek, at(2007, 7, 11));
  list[0].set_time(7, 30);
  list[0].set_subject(u"Gym");
  list[0].set_note(u"%app_path%/2007 07 09 08 05 03.wav");
  // The flags go attention, time, pause, in the order the Events element writes them.
  list[0].set_events(true, false, true);
  list[0].add_exception(AlarmTypeOnce(2007, 7, 18));
  list[0].add_exception(AlarmTypeOnce(2006, 1, 5));
  list[1].set_type(AlarmType::kEveryday, at(2007, 7, 11));
  list[1].set_time(0, 5);
  list[2].set_type(AlarmType::kDayOfMonth, at(2007, 7, 31));
  list[2].set_time(23, 59);
  list[2].set_events(false, true, false);
  list[3].set_type(AlarmType::kOnce, at(2008, 2, 29));
  list[3].set_time(12, 0);
  list[3].set_subject(u"Tom & \"Jerry\" <3");
  return list;
}

class AlarmListTest : public ::testing::Test {
 protected:
  // Writes text as alarms.ini and loads it through kAlarmListPath, which names that file in the
  // app folder; expected_result is what load_alarms must return.
  std::vector<Alarm> load_text(const std::string& text, bool expected_result = true) {
    app_.write("alarms.ini", text);
    std::vector<Alarm> alarms(1);  // anything there before is dropped
    EXPECT_EQ(load_alarms(kAlarmListPath, alarms), expected_result);
    return alarms;
  }
  // The file with these records inside "Alarms".
  std::vector<std::string> load_records(const std::string& records) {
    // Wraps the records in the declaration and an Alarms root, so each case string needs only its
    // Alarm elements.
    return describe_all(load_text(std::string(kDeclaration) + "<Alarms>" + records + "</Alarms>"));
  }

  model_test::AppFolder app_;
};

TEST_F(AlarmListTest, saving_writes_exactly_the_elements_and_attributes_in_their_order) {
  // A failed save ends the test here instead of comparing whatever the file held.
  ASSERT_TRUE(save_alarms(kAlarmListPath, sample_list()));
  // Children come in the order AlarmType, Properties, Events, Exeptions with no whitespace between
  // them; an empty subject and note, all-false events and an empty exception list are still
  // written, and only the root is followed by a newline. Element names are matched letter for
  // letter.
  EXPECT_EQ(app_.read("alarms.ini"),
            std::string(kDeclaration) +
                "<Alarms>"
                "<Alarm>"
                "<AlarmType type=\"dayofweek\" additional=\"2\"/>"
                "<Properties time=\"7 30\" subject=\"Gym\" note=\"%app_path%/2007 07 09 08 05 03.wav\"/>"
                "<Events attention=\"true\" time=\"false\" pause=\"true\"/>"
                "<Exeptions>"
                "<Exeption type=\"once\" additional=\"2007 7 18\"/>"
                "<Exeption type=\"once\" additional=\"2006 1 5\"/>"
                "</Exeptions>"
                "</Alarm>"
                "<Alarm>"
                "<AlarmType type=\"everyday\"/>"
                "<Properties time=\"0 5\" subject=\"\" note=\"\"/>"
                "<Events attention=\"false\" time=\"false\" pause=\"false\"/>"
                "<Exeptions/>"
                "</Alarm>"
                "<Alarm>"
                "<AlarmType type=\"dayofmonth\" additional=\"31\"/>"
                "<Properties time=\"23 59\" subject=\"\" note=\"\"/>"
                "<Events attention=\"false\" time=\"true\" pause=\"false\"/>"
                "<Exeptions/>"
                "</Alarm>"
                "<Alarm>"
                "<AlarmType type=\"once\" additional=\"2008 2 29\"/>"
                "<Properties time=\"12 0\" subject=\"Tom &amp; &quot;Jerry&quot; &lt;3\" note=\"\"/>"
                "<Events attention=\"false\" time=\"false\" pause=\"false\"/>"
                "<Exeptions/>"
                "</Alarm>"
                "</Alarms>\n");
}

TEST_F(AlarmListTest, a_saved_list_loads_back_with_every_field) {
  const std::vector<Alarm> list = sample_list();
  ASSERT_TRUE(save_alarms(kAlarmListPath, list));
  std::vector<Alarm> loaded;
  ASSERT_TRUE(load_alarms(kAlarmListPath, loaded));
  // The descriptions cover every field; the loop below also checks each kind through equals, and
  // << i names the record that differs.
  EXPECT_EQ(describe_all(loaded), describe_all(list));
  ASSERT_EQ(loaded.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(loaded[i].get_type()->equals(*list[i].get_type())) << i;
}

TEST_F(AlarmListTest, an_empty_list_is_an_empty_root_and_loads_as_an_empty_list) {
  ASSERT_TRUE(save_alarms(kAlarmListPath, {}));
  // No records give a self-closing root, and loading it empties a vector that held two records and
  // still succeeds.
  EXPECT_EQ(app_.read("alarms.ini"), std::string(kDeclaration) + "<Alarms/>\n");
  std::vector<Alarm> loaded(2);
  EXPECT_TRUE(load_alarms(kAlarmListPath, loaded));
  EXPECT_TRUE(loaded.empty());
}

TEST_F(AlarmListTest, attributes_are_read_as_far_as_they_parse_and_the_rest_keeps_the_defaults) {
  struct Case {
    std::string record;
    std::string expected;
  };
  const std::string everyday = "<AlarmType type=\"everyday\"/>";
  // Each record is loaded alone. Parsing stops at the first text that is not a number: "7" and "8
  // x" keep minute 0, and "x 5" leaves hour and minute at 0 though 5 would parse. Leading spaces
  // and zeros are accepted. A flag is set by "true" in any case or by "1", not by "yes" or "true "
  // with a space. Weekday and day of month are clamped, and a missing or unreadable value keeps
  // the kind's default.
  const std::vector<Case> cases{
      {"<Alarm>" + everyday + "<Properties time=\"7\"/></Alarm>", "everyday 7:0 [|] a0 t0 p0 x"},
      {"<Alarm>" + everyday + "<Properties time=\"x 5\"/></Alarm>", "everyday 0:0 [|] a0 t0 p0 x"},
      {"<Alarm>" + everyday + "<Properties time=\" 07 05\"/></Alarm>", "everyday 7:5 [|] a0 t0 p0 x"},
      {"<Alarm>" + everyday + "<Properties time=\"8 x\"/></Alarm>", "everyday 8:0 [|] a0 t0 p0 x"},
      {"<Alarm>" + everyday + "<Properties subject=\"S\" note=\"N\"/></Alarm>", "everyday 0:0 [S|N] a0 t0 p0 x"},
      {"<Alarm>" + everyday + "<Properties/><Events attention=\"yes\" time=\"True\" pause=\"1\"/></Alarm>",
       "everyday 0:0 [|] a0 t1 p1 x"},
      {"<Alarm>" + everyday + "<Properties/><Events attention=\"true \" time=\"TRUE\"/></Alarm>",
       "everyday 0:0 [|] a0 t1 p0 x"},
      {"<Alarm><AlarmType type=\"dayofweek\" additional=\"9\"/><Properties/></Alarm>",
       "dayofweek 6 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"dayofweek\" additional=\"-3\"/><Properties/></Alarm>",
       "dayofweek 0 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"dayofweek\" additional=\"4th\"/><Properties/></Alarm>",
       "dayofweek 4 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"dayofweek\"/><Properties/></Alarm>", "dayofweek 0 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"dayofmonth\" additional=\"0\"/><Properties/></Alarm>",
       "dayofmonth 1 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"dayofmonth\" additional=\"40\"/><Properties/></Alarm>",
       "dayofmonth 31 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"dayofmonth\" additional=\"x\"/><Properties/></Alarm>",
       "dayofmonth 1 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"once\" additional=\"2007 5\"/><Properties/></Alarm>",
       "once 2007-5-1 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"once\" additional=\"2007 x 9\"/><Properties/></Alarm>",
       "once 2007-1-1 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"once\"/><Properties/></Alarm>", "once 2006-1-1 0:0 [|] a0 t0 p0 x"},
      {"<Alarm><AlarmType type=\"once\" additional=\"2007 12 31 trailing\"/><Properties/></Alarm>",
       "once 2007-12-31 0:0 [|] a0 t0 p0 x"},
      // Children in another order, unknown children and attributes do not matter.
      {"<Alarm><Extra a=\"1\"/><Exeptions><Exeption additional=\"2007 1 2\"/></Exeptions>"
       "<Events pause=\"true\" colour=\"red\"/><Properties time=\"9 15\" size=\"3\"/>" +
           everyday + "</Alarm>",
       "everyday 9:15 [|] a0 t0 p1 x 2007-1-2"},
      // An exception without a date is the reader's default date.
      {"<Alarm>" + everyday + "<Properties/><Exeptions><Exeption/></Exeptions></Alarm>",
       "everyday 0:0 [|] a0 t0 p0 x 2006-1-1"},
  };
  // A failing case prints its record; the expected vector has exactly one line, so the record must
  // be neither dropped nor split.
  for (const Case& c : cases) EXPECT_EQ(load_records(c.record), std::vector<std::string>{c.expected}) << c.record;
}

TEST_F(AlarmListTest, a_record_that_cannot_be_used_is_dropped_and_the_others_load) {
  const std::string good = "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"6 0\" subject=\"good\"/></Alarm>";
  // Each bad record sits between two good ones: missing Properties or AlarmType, no type or an
  // unknown one (matched with its case), hour outside 0..23, minute outside 0..59, a once date the
  // calendar lacks, or any exception that is not a date, even after a valid one. Only the bad
  // record is dropped, the load still returns true, and both good records come through.
  const std::vector<std::string> bad{
      "<Alarm><AlarmType type=\"everyday\"/></Alarm>",
      "<Alarm><Properties time=\"6 0\"/></Alarm>",
      "<Alarm><AlarmType/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"weekly\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"Everyday\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"24 0\"/></Alarm>",
      "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"-1 0\"/></Alarm>",
      "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"7 60\"/></Alarm>",
      "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"7 -5\"/></Alarm>",
      "<Alarm><AlarmType type=\"once\" additional=\"2007 2 29\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"once\" additional=\"2007 13 1\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"once\" additional=\"2007 0 1\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"once\" additional=\"2007 4 31\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"once\" additional=\"0 0 0\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"once\" additional=\"-2007 1 1\"/><Properties/></Alarm>",
      "<Alarm><AlarmType type=\"everyday\"/><Properties/>"
      "<Exeptions><Exeption additional=\"2007 1 1\"/><Exeption additional=\"2007 2 30\"/></Exeptions></Alarm>",
      "<Alarm><AlarmType type=\"everyday\"/><Properties/>"
      "<Exeptions><Exeption additional=\"2007 99 1\"/></Exeptions></Alarm>",
  };
  for (const std::string& record : bad) {
    const std::vector<std::string> loaded = load_records(good + record + good);
    EXPECT_EQ(loaded.size(), 2u) << record;
    for (const std::string& text : loaded) EXPECT_EQ(text, "everyday 6:0 [good|] a0 t0 p0 x") << record;
  }
}

TEST_F(AlarmListTest, only_alarm_elements_of_the_root_are_records) {
  // Only elements named exactly Alarm directly under the root are records: the lowercase alarm,
  // the comment, the text, other elements and processing instructions are passed over without
  // ending the load.
  const std::vector<std::string> loaded = load_records(
      "<!-- a note --><alarm><AlarmType type=\"everyday\"/><Properties/></alarm>"
      "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"1 0\"/></Alarm>"
      "text<Other/><?keep this?>"
      "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"2 0\"/></Alarm>");
  EXPECT_EQ(loaded, (std::vector<std::string>{"everyday 1:0 [|] a0 t0 p0 x", "everyday 2:0 [|] a0 t0 p0 x"}));
}

TEST_F(AlarmListTest, only_elements_of_the_exception_list_are_dates_whatever_their_names) {
  // Within Exeptions every element is a date whatever its name and with or without a type
  // attribute, while comments, CDATA, processing instructions and indentation text are skipped.
  const std::vector<Alarm> alarms = load_text(std::string(kDeclaration) +
                                              "<Alarms>\n"
                                              "  <Alarm>\n"
                                              "    <AlarmType type=\"everyday\"/>\n"
                                              "    <Properties time=\"7 0\"/>\n"
                                              "    <Exeptions>\n"
                                              "      <!-- holidays -->\n"
                                              "      <Exeption type=\"once\" additional=\"2007 12 25\"/>\n"
                                              "      <Holiday additional=\"2007 12 26\"/>\n"
                                              "      <![CDATA[ not a date ]]>\n"
                                              "      <?mark not a date?>\n"
                                              "    </Exeptions>\n"
                                              "  </Alarm>\n"
                                              "</Alarms>\n");
  EXPECT_EQ(describe_all(alarms), std::vector<std::string>{"everyday 7:0 [|] a0 t0 p0 x 2007-12-25 2007-12-26"});
}

TEST_F(AlarmListTest, a_file_that_is_not_an_alarm_list_gives_an_empty_list) {
  // A file without a usable Alarms root fails as a whole: empty, not XML, cut off before the root
  // closes, a root of another name or case, or a few stray bytes. The vector is emptied each time,
  // and a document cut short yields no records at all, not the ones before the cut.
  const std::vector<std::string> files{
      "",
      "not xml at all",
      std::string(kDeclaration) + "<Alarms><Alarm><AlarmType type=\"everyday\"/><Properties/>",
      std::string(kDeclaration) + "<Alarmz><Alarm><AlarmType type=\"everyday\"/><Properties/></Alarm></Alarmz>",
      std::string(kDeclaration) + "<alarms><Alarm><AlarmType type=\"everyday\"/><Properties/></Alarm></alarms>",
      std::string("\x00\xFF\xFE<", 4),
  };
  for (const std::string& file : files) EXPECT_TRUE(load_text(file, false).empty()) << file;

  // A missing file fails the same way and also empties the vector.
  std::filesystem::remove(app_.host("alarms.ini"));
  std::vector<Alarm> alarms(1);
  EXPECT_FALSE(load_alarms(kAlarmListPath, alarms));
  EXPECT_TRUE(alarms.empty());
}

TEST_F(AlarmListTest, a_list_read_from_a_hand_made_file_is_written_back_in_the_files_form) {
  // load_text writes the hand-made file and checks it loads; the records are then read again into
  // a fresh vector.
  load_text(std::string(kDeclaration) +
            "<Alarms>\n"
            "  <Alarm>\n"
            "    <Properties time=\" 07 05\" subject=\"Run\"/>\n"
            "    <AlarmType type=\"dayofmonth\" additional=\"040\"/>\n"
            "    <Exeptions><Day additional=\"2007 01 05\"/></Exeptions>\n"
            "  </Alarm>\n"
            "</Alarms>\n");
  std::vector<Alarm> alarms;
  ASSERT_TRUE(load_alarms(kAlarmListPath, alarms));
  ASSERT_TRUE(save_alarms(kAlarmListPath, alarms));
  // Saving normalizes the file: indentation goes, children take the fixed order, leading zeros
  // drop, 040 is clamped to day 31, the missing note and events are written with their defaults,
  // and the Day exception comes back as an Exeption of type once.
  EXPECT_EQ(app_.read("alarms.ini"), std::string(kDeclaration) +
                                         "<Alarms><Alarm>"
                                         "<AlarmType type=\"dayofmonth\" additional=\"31\"/>"
                                         "<Properties time=\"7 5\" subject=\"Run\" note=\"\"/>"
                                         "<Events attention=\"false\" time=\"false\" pause=\"false\"/>"
                                         "<Exeptions><Exeption type=\"once\" additional=\"2007 1 5\"/></Exeptions>"
                                         "</Alarm></Alarms>\n");
}

}  // namespace
