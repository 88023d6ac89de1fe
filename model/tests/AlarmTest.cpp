/*
 * Tests the Alarm record on its own: occurs_on combines the kind's match with the exception dates,
 * add_exception keeps order and refuses repeats, a record without a kind matches nothing, copies
 * own their kind, delete_note_file removes the note's file, and next_occurrence finds the next
 * alarm minute that no exception suspends. at builds the DateTime values, and the empty DateTime,
 * with ticks 0, means no date.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Alarm.h"
#include "model/kinds/AlarmTypeDayOfMonth.h"
#include "model/kinds/AlarmTypeDayOfWeek.h"
#include "model/tests/ModelTestSupport.h"

namespace {

using model_test::at;

// Formats each exception unpadded as year-month-day, in list order.
std::vector<std::string> dates_of(const std::vector<AlarmTypeOnce>& list) {
  std::vector<std::string> texts;
  for (const AlarmTypeOnce& date : list)
    texts.push_back(std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" +
                    std::to_string(date.day()));
  return texts;
}

TEST(AlarmTest, occurs_on_is_false_on_an_exception_date_and_true_around_it) {
  Alarm alarm;
  alarm.set_type(AlarmType::kEveryday, at(2007, 3, 1));
  alarm.add_exception(AlarmTypeOnce(2007, 3, 5));
  alarm.add_exception(AlarmTypeOnce(2007, 3, 7));

  struct Case {
    int day;
    bool expected;
  };
  // An exception removes only its exact date; the days around it still match.
  for (const Case& c : std::vector<Case>{{4, true}, {5, false}, {6, true}, {7, false}, {8, true}})
    EXPECT_EQ(alarm.occurs_on(2007, 3, c.day), c.expected) << c.day;
  // The same day of another month or year is not excluded.
  EXPECT_TRUE(alarm.occurs_on(2007, 4, 5));
  EXPECT_TRUE(alarm.occurs_on(2008, 3, 5));
}

TEST(AlarmTest, occurs_on_needs_the_kind_to_match_too) {
  Alarm alarm;
  alarm.set_type(AlarmType::kDayOfWeek, at(2007, 7, 11));  // Wednesdays
  alarm.add_exception(AlarmTypeOnce(2007, 7, 18));
  // The kind's match comes first: the 12th is no Wednesday, and the 18th is a Wednesday but listed
  // as an exception.
  EXPECT_TRUE(alarm.occurs_on(2007, 7, 11));
  EXPECT_FALSE(alarm.occurs_on(2007, 7, 12));
  EXPECT_FALSE(alarm.occurs_on(2007, 7, 18));
  EXPECT_TRUE(alarm.occurs_on(2007, 7, 25));
}

TEST(AlarmTest, add_exception_keeps_insertion_order_and_refuses_a_listed_date) {
  Alarm alarm;
  alarm.set_type(AlarmType::kEveryday, at(2007, 3, 1));
  EXPECT_TRUE(alarm.add_exception(AlarmTypeOnce(2007, 3, 9)));
  EXPECT_TRUE(alarm.add_exception(AlarmTypeOnce(2007, 3, 2)));
  EXPECT_TRUE(alarm.add_exception(AlarmTypeOnce(2008, 3, 9)));
  // A date already listed is refused with false, while the same day and month in 2008 counted as
  // new.
  EXPECT_FALSE(alarm.add_exception(AlarmTypeOnce(2007, 3, 9)));
  EXPECT_FALSE(alarm.add_exception(AlarmTypeOnce(2007, 3, 2)));
  EXPECT_EQ(dates_of(alarm.get_exceptions()), (std::vector<std::string>{"2007-3-9", "2007-3-2", "2008-3-9"}));
}

TEST(AlarmTest, a_record_without_a_kind_never_occurs_and_has_no_next_date) {
  // Kinds -1 and 4 are outside the known ones: set_type with them removes the kind set before, and
  // next_date then overwrites out with the empty value.
  for (int kind : {-1, 4}) {
    Alarm alarm;
    alarm.set_type(AlarmType::kEveryday, at(2007, 3, 1));
    alarm.set_type(kind, at(2007, 3, 1));
    EXPECT_EQ(alarm.get_type(), nullptr);
    EXPECT_FALSE(alarm.occurs_on(2007, 3, 1));
    os::DateTime out = at(2007, 3, 1);
    alarm.next_date(out, at(2007, 3, 1), false);
    EXPECT_EQ(out.ticks(), 0u);
  }
  const Alarm fresh;
  EXPECT_EQ(fresh.get_type(), nullptr);
  EXPECT_FALSE(fresh.occurs_on(2007, 3, 1));
}

TEST(AlarmTest, next_date_is_the_kinds_next_date) {
  Alarm alarm;
  alarm.set_type(AlarmType::kDayOfMonth, at(2007, 1, 31));
  os::DateTime out;
  // Traced through the day of month kind: April 15 is before the 31st, April has only 30 days, so
  // May 31 follows, keeping from's 06:30 because out starts as a copy of from.
  alarm.next_date(out, at(2007, 4, 15, 6, 30), false);
  EXPECT_TRUE(out.equal(at(2007, 5, 31, 6, 30)));
}

TEST(AlarmTest, copies_and_assignments_are_independent_of_their_source) {
  Alarm original;
  original.set_type(AlarmType::kDayOfWeek, at(2007, 7, 11));
  original.set_time(7, 30);
  original.set_events(true, false, true);
  original.set_subject(u"Gym");
  original.set_note(u"%app_path%/memo.wav");
  original.add_exception(AlarmTypeOnce(2007, 7, 18));

  // Copy construction, and assignment over a record with its own kind and exception, must each
  // give an independent record.
  Alarm copy(original);
  Alarm assigned;
  assigned.set_type(AlarmType::kOnce, at(2001, 1, 1));
  assigned.add_exception(AlarmTypeOnce(2001, 1, 2));
  assigned = original;

  for (Alarm* target : {&copy, &assigned}) {
    ASSERT_NE(target->get_type(), nullptr);
    // A distinct kind object that still compares equal, so the copy owns its kind.
    EXPECT_NE(target->get_type(), original.get_type());
    EXPECT_TRUE(target->get_type()->equals(*original.get_type()));
    EXPECT_EQ(target->get_time().hour, 7);
    EXPECT_EQ(target->get_time().minute, 30);
    EXPECT_TRUE(target->get_events().attention);
    EXPECT_FALSE(target->get_events().time);
    EXPECT_TRUE(target->get_events().pause);
    EXPECT_EQ(target->get_subject(), u"Gym");
    EXPECT_EQ(target->get_note(), u"%app_path%/memo.wav");
    EXPECT_EQ(dates_of(target->get_exceptions()), std::vector<std::string>{"2007-7-18"});

    target->set_type(AlarmType::kDayOfMonth, at(2007, 7, 3));
    target->set_time(8, 0);
    target->set_subject(u"Other");
    target->add_exception(AlarmTypeOnce(2007, 7, 25));
  }
  // Changing the copies left the original's Wednesday kind, time, subject and single exception
  // untouched.
  EXPECT_TRUE(original.get_type()->equals(AlarmTypeDayOfWeek(2)));
  EXPECT_EQ(original.get_time().hour, 7);
  EXPECT_EQ(original.get_subject(), u"Gym");
  EXPECT_EQ(original.get_exceptions().size(), 1u);

  Alarm& self = original;
  // Assigning a record to itself keeps its kind and exceptions.
  original = self;
  EXPECT_TRUE(original.get_type()->equals(AlarmTypeDayOfWeek(2)));
  EXPECT_EQ(original.get_exceptions().size(), 1u);

  const Alarm kindless;
  Alarm from_kindless(kindless);
  EXPECT_EQ(from_kindless.get_type(), nullptr);
  // Assigning a kindless record clears the kind the copy had.
  copy = kindless;
  EXPECT_EQ(copy.get_type(), nullptr);
}

TEST(AlarmTest, delete_note_file_removes_the_named_file_and_is_true_in_every_case) {
  model_test::AppFolder app;
  app.write("memo.wav", "RIFF");
  Alarm alarm;
  // %app_path% stands for the app folder; the name differs from memo.wav in case, yet the file is
  // removed.
  alarm.set_note(u"%app_path%/MEMO.wav");
  EXPECT_TRUE(alarm.delete_note_file());
  EXPECT_FALSE(app.exists("memo.wav"));
  EXPECT_TRUE(alarm.delete_note_file());  // already gone

  app.write("keep.wav", "RIFF");
  Alarm without_note;
  // With no note nothing is removed and the result is still true.
  EXPECT_TRUE(without_note.delete_note_file());
  EXPECT_TRUE(app.exists("keep.wav"));
}

// One row of the next_occurrence table; every alarm in it rings at 07:00.
struct OccurrenceCase {
  const char* name;
  int kind;
  os::DateTime kind_date;  // gives the kind its value
  os::DateTime from;
  os::DateTime expected;  // the empty value: no further occurrence
  std::vector<AlarmTypeOnce> exceptions = {};
};

// Lets a row list any number of exception dates inline.
template <class... Dates>
std::vector<AlarmTypeOnce> suspended(Dates... dates) {
  return {dates...};
}

TEST(AlarmTest, next_occurrence_is_the_first_ring_at_the_alarm_minute_that_no_exception_suspends) {
  const os::DateTime none;
  const int everyday = AlarmType::kEveryday;
  // 2007-07-11 is a Wednesday.
  const std::vector<OccurrenceCase> cases = {
      {"everyday, earlier the same day", everyday, at(2007, 1, 1), at(2007, 3, 5, 6, 59, 59), at(2007, 3, 5, 7, 0)},
      {"everyday, inside the alarm minute", everyday, at(2007, 1, 1), at(2007, 3, 5, 7, 0, 30), at(2007, 3, 6, 7, 0)},
      {"everyday, at the alarm minute exactly", everyday, at(2007, 1, 1), at(2007, 3, 5, 7, 0), at(2007, 3, 6, 7, 0)},
      {"everyday, across the year", everyday, at(2007, 1, 1), at(2007, 12, 31, 23, 59), at(2008, 1, 1, 7, 0)},
      {"everyday, today suspended", everyday, at(2007, 1, 1), at(2007, 3, 5, 6, 0), at(2007, 3, 6, 7, 0),
       suspended(AlarmTypeOnce(2007, 3, 5))},
      {"everyday, the next two days suspended", everyday, at(2007, 1, 1), at(2007, 3, 5, 8, 0), at(2007, 3, 8, 7, 0),
       suspended(AlarmTypeOnce(2007, 3, 7), AlarmTypeOnce(2007, 3, 6))},
      {"day of week, later that Wednesday", AlarmType::kDayOfWeek, at(2007, 7, 11), at(2007, 7, 11, 8, 0),
       at(2007, 7, 18, 7, 0)},
      {"day of week, next Wednesday suspended", AlarmType::kDayOfWeek, at(2007, 7, 11), at(2007, 7, 11, 8, 0),
       at(2007, 7, 25, 7, 0), suspended(AlarmTypeOnce(2007, 7, 18))},
      {"day of month 31 skips April", AlarmType::kDayOfMonth, at(2007, 1, 31), at(2007, 4, 30, 10, 0),
       at(2007, 5, 31, 7, 0)},
      {"day of month 29 in a February of no leap year", AlarmType::kDayOfMonth, at(2000, 1, 29), at(2100, 2, 1),
       at(2100, 3, 29, 7, 0)},
      {"day of month 29 in a leap February", AlarmType::kDayOfMonth, at(2000, 1, 29), at(2000, 2, 1),
       at(2000, 2, 29, 7, 0)},
      {"once, later that day", AlarmType::kOnce, at(2007, 3, 5), at(2007, 3, 5, 6, 0), at(2007, 3, 5, 7, 0)},
      {"once, days ahead", AlarmType::kOnce, at(2007, 3, 5), at(2007, 2, 1, 12, 0), at(2007, 3, 5, 7, 0)},
      {"once, its minute has come", AlarmType::kOnce, at(2007, 3, 5), at(2007, 3, 5, 7, 0, 30), none},
      {"once, a day late", AlarmType::kOnce, at(2007, 3, 5), at(2007, 3, 6, 6, 0), none},
      {"once, suspended on its own date", AlarmType::kOnce, at(2007, 3, 5), at(2007, 3, 4), none,
       suspended(AlarmTypeOnce(2007, 3, 5))},
  };
  // The alarm minute counts as passed once from reaches it: 07:00:00 and 07:00:30 both move to the
  // next day. Two suspended days listed out of order still lead to March 8, day of month 29 waits
  // for March in 2100 since that year has no February 29, and a once alarm past its minute or
  // suspended on its own date has no next occurrence.
  for (const OccurrenceCase& c : cases) {
    Alarm alarm;
    alarm.set_type(c.kind, c.kind_date);
    alarm.set_time(7, 0);
    for (const AlarmTypeOnce& exception : c.exceptions) alarm.add_exception(exception);
    const os::DateTime next = alarm.next_occurrence(c.from);
    // Ticks compare the whole value; the message prints the fields got for the failing row.
    EXPECT_EQ(next.ticks(), c.expected.ticks()) << c.name << ": got " << next.year() << "-" << next.month() << "-"
                                                << next.day() << " " << next.hour() << ":" << next.minute();
  }
}

TEST(AlarmTest, next_occurrence_drops_the_seconds_of_from_and_has_none_without_a_kind) {
  Alarm alarm;
  alarm.set_type(AlarmType::kEveryday, at(2007, 1, 1));
  alarm.set_time(7, 30);
  // Milliseconds are set directly on the SYSTEMTIME fields of from.
  SYSTEMTIME fields = at(2007, 3, 5, 6, 59, 42).system_time();
  fields.wMilliseconds = 900;
  const os::DateTime next = alarm.next_occurrence(os::DateTime(fields));
  // 06:59:42.900 gives 07:30:00.000: the seconds and milliseconds of from do not carry into the
  // result.
  EXPECT_EQ(next.ticks(), at(2007, 3, 5, 7, 30).ticks());
  EXPECT_EQ(next.system_time().wMilliseconds, 0);

  const Alarm kindless;
  // Without a kind the result is the empty value.
  EXPECT_EQ(kindless.next_occurrence(at(2007, 3, 5)).ticks(), 0u);
}

}  // namespace
