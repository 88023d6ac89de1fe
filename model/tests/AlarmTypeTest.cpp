/*
 * Tests the four alarm kinds (every day, a day of the week, a day of the month, and one date)
 * through the AlarmType interface. It covers next_date for a start time and an "after" flag,
 * occurs_on, equals, clone, and the two create factories. Each table case holds a factory rather
 * than an object, so every check runs on a newly made object and no state carries from one case to
 * the next. text_of turns results into readable text so a failing case prints a date, not ticks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/AlarmType.h"
#include "model/kinds/AlarmTypeDayOfMonth.h"
#include "model/kinds/AlarmTypeDayOfWeek.h"
#include "model/kinds/AlarmTypeEveryday.h"
#include "model/kinds/AlarmTypeOnce.h"
#include "model/tests/ModelTestSupport.h"

namespace {

using model_test::at;

// A date of zero ticks prints as "empty". The next_date cases use this to say no occurrence
// exists.
std::string text_of(const os::DateTime& date) {
  if (date.ticks() == 0) return "empty";
  char text[64];
  // The 64-byte buffer leaves ample room for the 19-character form, and snprintf truncates instead
  // of overrunning if a field is unexpectedly wide; seconds is cast so it matches the int that
  // %02d reads.
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(), date.hour(),
                date.minute(), static_cast<int>(date.seconds()));
  return text;
}

// The label "what" is streamed on failure. With "after" set, the start day itself no longer
// counts, so an every-day alarm moves to the next day. "expected" is either the full date and time
// or "empty".
struct NextDateCase {
  std::string what;
  std::function<std::unique_ptr<AlarmType>()> kind;
  os::DateTime from;
  bool after;
  std::string expected;
};

// everyday is a plain function while the others return lambdas that capture their value; both
// convert to the same std::function type, so one table holds every kind.
std::unique_ptr<AlarmType> everyday() { return std::make_unique<AlarmTypeEveryday>(); }
std::function<std::unique_ptr<AlarmType>()> weekday(int value) {
  return [value] { return std::make_unique<AlarmTypeDayOfWeek>(value); };
}
std::function<std::unique_ptr<AlarmType>()> month_day(int value) {
  return [value] { return std::make_unique<AlarmTypeDayOfMonth>(value); };
}
std::function<std::unique_ptr<AlarmType>()> once(int year, int month, int day) {
  return [=] { return std::make_unique<AlarmTypeOnce>(year, month, day); };
}

// The cases show that the time of day comes from the start for the repeating kinds (10:15:30 stays
// 10:15:30). A once alarm lands on midnight of its own date. A once alarm already in the past is
// still returned when "after" is false. A once date the calendar lacks gives "empty".
TEST(AlarmTypeTest, next_date_of_every_kind_across_month_ends_leap_years_and_the_after_flag) {
  const std::vector<NextDateCase> cases{
      {"everyday keeps the day", everyday, at(2007, 2, 28, 10, 15, 30), false, "2007-02-28 10:15:30"},
      {"everyday after, into March", everyday, at(2007, 2, 28, 10, 15, 30), true, "2007-03-01 10:15:30"},
      {"everyday after, into 29 February", everyday, at(2008, 2, 28, 6, 0), true, "2008-02-29 06:00:00"},
      {"everyday after, into a new year", everyday, at(2007, 12, 31, 23, 59), true, "2008-01-01 23:59:00"},

      {"Wednesday from a Wednesday", weekday(2), at(2007, 7, 11, 8, 30), false, "2007-07-11 08:30:00"},
      {"Wednesday from a Wednesday, after", weekday(2), at(2007, 7, 11, 8, 30), true, "2007-07-18 08:30:00"},
      {"Wednesday from a Thursday", weekday(2), at(2007, 7, 12, 8, 30), false, "2007-07-18 08:30:00"},
      {"Wednesday from a Thursday, after", weekday(2), at(2007, 7, 12, 8, 30), true, "2007-07-18 08:30:00"},
      {"Monday from a Sunday", weekday(0), at(2007, 7, 15), false, "2007-07-16 00:00:00"},
      {"Sunday from a Monday, across the month end", weekday(6), at(2007, 12, 31, 7, 0), false, "2008-01-06 07:00:00"},
      {"Friday 29 February from the day before", weekday(4), at(2008, 2, 28), false, "2008-02-29 00:00:00"},

      {"31 from 15 April skips April", month_day(31), at(2007, 4, 15, 9, 45), false, "2007-05-31 09:45:00"},
      {"30 from 31 January skips February", month_day(30), at(2007, 1, 31), false, "2007-03-30 00:00:00"},
      {"5 from 20 March", month_day(5), at(2007, 3, 20), false, "2007-04-05 00:00:00"},
      {"20 from 20 March", month_day(20), at(2007, 3, 20, 7, 0), false, "2007-03-20 07:00:00"},
      {"20 from 20 March, after", month_day(20), at(2007, 3, 20, 7, 0), true, "2007-04-20 07:00:00"},
      {"20 from 19 March, after", month_day(20), at(2007, 3, 19), true, "2007-03-20 00:00:00"},
      {"29 in a leap February", month_day(29), at(2008, 2, 1), false, "2008-02-29 00:00:00"},
      {"29 in February 2000", month_day(29), at(2000, 2, 1), false, "2000-02-29 00:00:00"},
      {"29 skips February 2100", month_day(29), at(2100, 2, 1), false, "2100-03-29 00:00:00"},
      {"29 skips February 2007", month_day(29), at(2007, 2, 1), false, "2007-03-29 00:00:00"},
      {"31 from 31 December, after", month_day(31), at(2007, 12, 31, 12, 0), true, "2008-01-31 12:00:00"},
      {"31 from 31 January, after, skips February", month_day(31), at(2007, 1, 31), true, "2007-03-31 00:00:00"},
      {"31 from 31 July, after, goes to August", month_day(31), at(2007, 7, 31), true, "2007-08-31 00:00:00"},
      {"1 from 31 December", month_day(1), at(2007, 12, 31, 5, 5), false, "2008-01-01 05:05:00"},

      {"once, from the evening before, after", once(2006, 1, 1), at(2005, 12, 31, 23, 59, 59), true,
       "2006-01-01 00:00:00"},
      {"once, from its own midnight, after", once(2006, 1, 1), at(2006, 1, 1), true, "empty"},
      {"once, later on its own day, after", once(2006, 1, 1), at(2006, 1, 1, 8, 0), true, "empty"},
      {"once in the past without after", once(2006, 1, 1), at(2007, 6, 1, 12, 0), false, "2006-01-01 00:00:00"},
      {"once in the past, after", once(2006, 1, 1), at(2007, 6, 1, 12, 0), true, "empty"},
      {"once on 29 February", once(2008, 2, 29), at(2008, 1, 1, 9, 0), true, "2008-02-29 00:00:00"},
      {"once on a date the calendar lacks", once(2007, 2, 29), at(2007, 1, 1), false, "empty"},
      {"once in month 13", once(2007, 13, 1), at(2007, 1, 1), false, "empty"},
  };
  // Each pass makes its own object, so cases cannot affect one another.
  for (const NextDateCase& c : cases) {
    const std::unique_ptr<AlarmType> kind = c.kind();
    // out starts as the marker date 1999-09-09 09:09:09, so an "empty" expectation proves
    // next_date cleared the target instead of leaving it untouched.
    os::DateTime out = at(1999, 9, 9, 9, 9, 9);
    const os::DateTime& result = kind->next_date(out, c.from, c.after);
    // next_date must hand back a reference to the very object it filled, not to a copy.
    EXPECT_EQ(&result, &out) << c.what;
    EXPECT_EQ(text_of(out), c.expected) << c.what;
  }
}

// occurs_on looks only at the calendar date. A weekday alarm asked about a day that does not
// exist, such as 29 February 2007, answers false.
TEST(AlarmTypeTest, occurs_on_matches_each_kind_rule) {
  struct Case {
    std::string what;
    std::function<std::unique_ptr<AlarmType>()> kind;
    int year, month, day;
    bool expected;
  };
  const std::vector<Case> cases{
      {"everyday", everyday, 2007, 7, 11, true},
      {"Wednesday on a Wednesday", weekday(2), 2007, 7, 11, true},
      {"Wednesday on a Thursday", weekday(2), 2007, 7, 12, false},
      {"Sunday on 1 January 2006", weekday(6), 2006, 1, 1, true},
      {"Tuesday on 29 February 2000", weekday(1), 2000, 2, 29, true},
      {"weekday of a date the calendar lacks", weekday(3), 2007, 2, 29, false},
      {"day 15 in any month", month_day(15), 1999, 12, 15, true},
      {"day 15 on the 16th", month_day(15), 2007, 7, 16, false},
      {"once on its date", once(2007, 7, 9), 2007, 7, 9, true},
      {"once a year later", once(2007, 7, 9), 2008, 7, 9, false},
      {"once a month later", once(2007, 7, 9), 2007, 8, 9, false},
      {"once a day later", once(2007, 7, 9), 2007, 7, 10, false},
  };
  // The object made by c.kind() lives in a temporary unique_ptr until the end of this full
  // expression, which covers the occurs_on call.
  for (const Case& c : cases) EXPECT_EQ(c.kind()->occurs_on(c.year, c.month, c.day), c.expected) << c.what;
}

TEST(AlarmTypeTest, equals_needs_the_same_kind_and_value) {
  struct Case {
    std::string what;
    std::function<std::unique_ptr<AlarmType>()> left, right;
    bool expected;
  };
  const std::vector<Case> cases{
      {"two everyday", everyday, everyday, true},
      {"same weekday", weekday(3), weekday(3), true},
      {"other weekday", weekday(3), weekday(4), false},
      {"same day of month", month_day(3), month_day(3), true},
      {"day of week and day of month of one value", weekday(3), month_day(3), false},
      {"two once of one date", once(2007, 7, 9), once(2007, 7, 9), true},
      {"once of other days", once(2007, 7, 9), once(2007, 7, 10), false},
      {"once of other years", once(2007, 7, 9), once(2008, 7, 9), false},
      {"everyday and once", everyday, once(2007, 7, 9), false},
  };
  // Each pair is compared in both orders, so equals must be symmetric. A day-of-week and a
  // day-of-month with the same number 3 still differ, because the kind counts too.
  for (const Case& c : cases) {
    EXPECT_EQ(c.left()->equals(*c.right()), c.expected) << c.what;
    EXPECT_EQ(c.right()->equals(*c.left()), c.expected) << c.what << " (reversed)";
  }
}

TEST(AlarmTypeTest, clone_is_an_equal_separate_object) {
  // Wrapping everyday in std::function lets the braced list deduce one element type shared with
  // the lambdas' std::function values.
  for (const auto& make : {std::function(everyday), weekday(5), month_day(31), once(2010, 10, 10)}) {
    const std::unique_ptr<AlarmType> kind = make();
    // The clone must be a distinct object of the same kind that compares equal to the original.
    const std::unique_ptr<AlarmType> copy = kind->clone();
    EXPECT_NE(copy.get(), kind.get());
    EXPECT_EQ(copy->kind(), kind->kind());
    EXPECT_TRUE(copy->equals(*kind));
  }
}

// create with a kind number reads the value from the given date. 30 December 2007, a Sunday, gives
// weekday 6, which matches the weekday(6) Sunday cases above. 31 December gives day 31. A once
// alarm keeps the date of 2008-02-29 and drops 13:14. Any kind number outside the known ones, here
// -1, 4 and 7, yields null.
TEST(AlarmTypeTest, create_by_number_takes_its_value_from_the_date) {
  const os::DateTime sunday = at(2007, 12, 30);
  const std::unique_ptr<AlarmType> week = AlarmType::create(AlarmType::kDayOfWeek, sunday);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(static_cast<const AlarmTypeDayOfWeek&>(*week).weekday(), 6);

  const std::unique_ptr<AlarmType> month = AlarmType::create(AlarmType::kDayOfMonth, at(2007, 12, 31));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(static_cast<const AlarmTypeDayOfMonth&>(*month).day(), 31);

  const std::unique_ptr<AlarmType> single = AlarmType::create(AlarmType::kOnce, at(2008, 2, 29, 13, 14));
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(single->equals(AlarmTypeOnce(2008, 2, 29)));

  const std::unique_ptr<AlarmType> daily = AlarmType::create(AlarmType::kEveryday, at(2008, 2, 29));
  ASSERT_NE(daily, nullptr);
  EXPECT_EQ(daily->kind(), AlarmType::kEveryday);

  for (int kind : {-1, 4, 7}) EXPECT_EQ(AlarmType::create(kind, sunday), nullptr) << kind;
}

TEST(AlarmTypeTest, create_by_type_text_gives_the_reader_defaults_and_nothing_for_other_texts) {
  // create with a type text gives fixed defaults: weekday 0, day of month 1, and once on
  // 2006-01-01.
  const std::unique_ptr<AlarmType> week = AlarmType::create(u"dayofweek");
  ASSERT_NE(week, nullptr);
  EXPECT_TRUE(week->equals(AlarmTypeDayOfWeek(0)));
  const std::unique_ptr<AlarmType> month = AlarmType::create(u"dayofmonth");
  ASSERT_NE(month, nullptr);
  EXPECT_TRUE(month->equals(AlarmTypeDayOfMonth(1)));
  const std::unique_ptr<AlarmType> single = AlarmType::create(u"once");
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(single->equals(AlarmTypeOnce(2006, 1, 1)));
  const std::unique_ptr<AlarmType> daily = AlarmType::create(u"everyday");
  ASSERT_NE(daily, nullptr);
  EXPECT_EQ(daily->kind(), AlarmType::kEveryday);

  // Texts must match exactly. A capital letter, an unknown word, a trailing space, an empty text
  // or a number all yield null.
  for (std::u16string_view text : {u"", u"Once", u"daily", u"everyday ", u"3"})
    EXPECT_EQ(AlarmType::create(text), nullptr);
}

}  // namespace
