/*
 * Tests os::DateTime, a calendar value kept both as SYSTEMTIME fields and as 64-bit ticks of 100
 * ns from 1601-01-01, the count a FILETIME holds. The helpers rebuild values from the fields alone
 * to check that both forms agree, and they compare every field, weekday included. Weekdays are
 * also checked against an independent civil-calendar computation. Setters and shifts either
 * succeed or return false and leave the value unchanged. Texts follow the locale of the
 * TempDevice's profile, which the DateTimeTexts fixture can change mid-test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "base/DateTime.h"
#include "platform/device/Device.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"

namespace {

using os::DateTime;

// The day of the week is left at 0 because the value works it out itself. An invalid date would
// give the empty value, whose year is 1601, so the year check flags a mistyped test date.
DateTime make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int milliseconds = 0) {
  const SYSTEMTIME fields{static_cast<WORD>(year),   static_cast<WORD>(month),       0,
                          static_cast<WORD>(day),    static_cast<WORD>(hour),        static_cast<WORD>(minute),
                          static_cast<WORD>(second), static_cast<WORD>(milliseconds)};
  DateTime value(fields);
  EXPECT_EQ(value.year(), year) << "test date " << year << "-" << month << "-" << day << " is invalid";
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date, by era arithmetic rather than
// by counting years.
std::int64_t days_from_civil(int year, int month, int day) {
  // Years are counted from March, which puts the leap day at the end of the year; January and
  // February belong to the year before.
  year -= month <= 2;
  // Floors the era for negative years; every 400-year era has 146097 days.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = static_cast<int>(year - era * 400);
  // (153 × m + 2) / 5 gives the days before month m, counted from March; for January, m is 10 and
  // the result is 306.
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For 1970-01-01 the year
  // becomes 1969, era 4, year of era 369 and day of year 306, so day of era is 134685 + 92 − 3 +
  // 306 = 135080, and 4 × 146097 + 135080 − 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// 1970-01-01 was a Thursday: 3 counted from Monday.
int civil_weekday(int year, int month, int day) {
  const std::int64_t days = days_from_civil(year, month, day);
  // C++ % keeps the sign of a negative day count before 1970, so adding 7 and taking % 7 again
  // maps the result into 0 to 6.
  return static_cast<int>(((days + 3) % 7 + 7) % 7);
}

void expect_fields(const DateTime& value, int year, int month, int day, int hour, int minute, int second,
                   int milliseconds) {
  const SYSTEMTIME& fields = value.system_time();
  EXPECT_EQ(fields.wYear, year);
  EXPECT_EQ(fields.wMonth, month);
  EXPECT_EQ(fields.wDay, day);
  EXPECT_EQ(fields.wHour, hour);
  EXPECT_EQ(fields.wMinute, minute);
  EXPECT_EQ(fields.wSecond, second);
  EXPECT_EQ(fields.wMilliseconds, milliseconds);
}

// The fields and the ticks describe one instant: building a value from the fields
// alone gives the same ticks.
void expect_in_step(const DateTime& value) {
  // Only the fields go in, so this catches ticks that no longer match the fields.
  DateTime rebuilt;
  ASSERT_TRUE(rebuilt.set_system_time(value.system_time()));
  EXPECT_EQ(rebuilt.ticks(), value.ticks());
  const FILETIME file_time = value.file_time();
  // The FILETIME's two halves, with the high 32 bits on top, must spell out the ticks.
  EXPECT_EQ((std::uint64_t{file_time.dwHighDateTime} << 32) | file_time.dwLowDateTime, value.ticks());
}

bool same_value(const DateTime& a, const DateTime& b) {
  const SYSTEMTIME& x = a.system_time();
  const SYSTEMTIME& y = b.system_time();
  // wDayOfWeek is compared too, so the derived weekday must follow every change of the value.
  return a.ticks() == b.ticks() && x.wYear == y.wYear && x.wMonth == y.wMonth && x.wDayOfWeek == y.wDayOfWeek &&
         x.wDay == y.wDay && x.wHour == y.wHour && x.wMinute == y.wMinute && x.wSecond == y.wSecond &&
         x.wMilliseconds == y.wMilliseconds;
}

TEST(DateTime, default_value_is_1_january_1601_at_tick_zero) {
  const DateTime empty;
  EXPECT_EQ(empty.ticks(), 0u);
  expect_fields(empty, 1601, 1, 1, 0, 0, 0, 0);
  DateTime from_ticks = make(2007, 7, 9);
  // Setting tick 0 on a different value must give exactly the default value, weekday included.
  ASSERT_TRUE(from_ticks.set_ticks(0));
  EXPECT_TRUE(same_value(empty, from_ticks));
}

TEST(DateTime, days_in_month_follows_the_leap_rule) {
  struct Case {
    int year, month, days;
  };
  // 1900 and 2100 are century years and not leap years, while 2000 is divisible by 400 and is one;
  // months outside 1 to 12 give 0 days.
  const Case cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2008, 2, 29},  {2007, 2, 28}, {2100, 2, 28},
                        {2007, 1, 31}, {2007, 4, 30}, {2007, 12, 31}, {2007, 0, 0},  {2007, 13, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DateTime::days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
}

TEST(DateTime, day_of_week_has_its_fixed_points) {
  struct Case {
    int year, month, day, weekday;
  };
  // day_of_week counts Monday as 0: 2006-01-01, a Sunday, is 6, and 1601-01-01, a Monday, is 0.
  const Case cases[] = {{2006, 1, 1, 6}, {2006, 1, 2, 0}, {2005, 12, 31, 5}, {2008, 2, 29, 4}, {1601, 1, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(make(c.year, c.month, c.day).day_of_week(), c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DateTime, day_of_week_agrees_with_the_civil_calendar_from_1601_to_3000) {
  DateTime value;
  // About 511,000 dates; ASSERT stops at the first mismatch instead of reporting thousands.
  for (int year = 1601; year <= 3000; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DateTime::days_in_month(year, month); ++day) {
        ASSERT_TRUE(value.set_date(year, month, day)) << year << "-" << month << "-" << day;
        const int expected = civil_weekday(year, month, day);
        ASSERT_EQ(value.day_of_week(), expected) << year << "-" << month << "-" << day;
        // The platform's record counts from Sunday.
        ASSERT_EQ(value.system_time().wDayOfWeek, (expected + 1) % 7) << year << "-" << month << "-" << day;
      }
    }
  }
}

TEST(DateTime, add_months_moves_across_years_and_clamps_the_day) {
  struct Case {
    int year, month, day, months;
    int expected_year, expected_month, expected_day;
  };
  // The day is clamped to the target month: 31 May 2007 plus 25 months is June 2009, which has 30
  // days. −4800 months is exactly 400 years back.
  const Case cases[] = {
      {2007, 1, 15, -1, 2006, 12, 15},  {2007, 12, 15, 1, 2008, 1, 15},    {2008, 1, 31, 1, 2008, 2, 29},
      {2007, 1, 31, 1, 2007, 2, 28},    {2007, 3, 31, -1, 2007, 2, 28},    {2007, 5, 31, 25, 2009, 6, 30},
      {2007, 5, 10, -17, 2005, 12, 10}, {2007, 5, 10, -4800, 1607, 5, 10}, {2007, 5, 10, 0, 2007, 5, 10},
      {2007, 12, 31, 12, 2008, 12, 31},
  };
  for (const Case& c : cases) {
    // A time with milliseconds checks that month shifts leave the time of day alone.
    DateTime value = make(c.year, c.month, c.day, 13, 45, 10, 123);
    ASSERT_TRUE(value.add_months(c.months)) << c.year << "-" << c.month << "-" << c.day << " + " << c.months;
    expect_fields(value, c.expected_year, c.expected_month, c.expected_day, 13, 45, 10, 123);
    expect_in_step(value);
  }
}

TEST(DateTime, shifts_cross_month_and_year_ends) {
  struct Case {
    DateTime start;
    bool days;  // else minutes
    int count;
    DateTime expected;
  };
  // Shifts carry through month and year ends, leap February included; 24 × 60 × 3 = 4320 minutes
  // is exactly three days.
  const Case cases[] = {
      {make(2008, 3, 1), true, -1, make(2008, 2, 29)},
      {make(2007, 3, 1), true, -1, make(2007, 2, 28)},
      {make(2008, 12, 31, 22, 30), true, 1, make(2009, 1, 1, 22, 30)},
      {make(2008, 1, 1, 0, 0, 5, 7), false, -1, make(2007, 12, 31, 23, 59, 5, 7)},
      {make(2007, 7, 9, 8, 5), false, 24 * 60 * 3, make(2007, 7, 12, 8, 5)},
  };
  for (const Case& c : cases) {
    DateTime value = c.start;
    ASSERT_TRUE(c.days ? value.add_days(c.count) : value.add_minutes(c.count));
    EXPECT_TRUE(same_value(value, c.expected)) << value.year() << "-" << value.month() << "-" << value.day();
  }
}

TEST(DateTime, shifts_outside_the_calendar_are_refused_and_change_nothing) {
  const DateTime start = make(2007, 7, 9, 8, 5, 3, 3);
  struct Case {
    const char* what;
    DateTime value;
    bool (*shift)(DateTime&);
  };
  // Tick zero is the lowest value, so any step back from the default is refused; the INT_MAX and
  // INT_MIN steps reach far outside the calendar.
  const Case cases[] = {
      {"a day before 1601", DateTime(), [](DateTime& v) { return v.add_days(-1); }},
      {"a minute before 1601", DateTime(), [](DateTime& v) { return v.add_minutes(-1); }},
      {"a month before 1601", DateTime(), [](DateTime& v) { return v.add_months(-1); }},
      {"INT_MAX days", start, [](DateTime& v) { return v.add_days(INT_MAX); }},
      {"INT_MIN days", start, [](DateTime& v) { return v.add_days(INT_MIN); }},
      {"INT_MAX months", start, [](DateTime& v) { return v.add_months(INT_MAX); }},
      {"INT_MIN months", start, [](DateTime& v) { return v.add_months(INT_MIN); }},
  };
  for (const Case& c : cases) {
    DateTime value = c.value;
    EXPECT_FALSE(c.shift(value)) << c.what;
    // A refused shift must leave the ticks and every field as they were.
    EXPECT_TRUE(same_value(value, c.value)) << c.what;
  }
}

TEST(DateTime, values_one_millisecond_apart_are_not_equal) {
  const DateTime first = make(2007, 7, 9, 8, 5, 3, 0);
  const DateTime second = make(2007, 7, 9, 8, 5, 3, 1);
  EXPECT_FALSE(first.equal(second));
  EXPECT_TRUE(first.equal(make(2007, 7, 9, 8, 5, 3, 0)));
  EXPECT_TRUE(first.earlier(second));
  EXPECT_FALSE(first.later(second));
  EXPECT_TRUE(second.later(first));
  EXPECT_FALSE(first.earlier(first));
  // seconds_between gives this value minus the argument, in seconds, as a double that keeps
  // milliseconds.
  EXPECT_DOUBLE_EQ(second.seconds_between(first), 0.001);
  // Signed: the earlier value gives a negative count, not a huge one.
  EXPECT_DOUBLE_EQ(first.seconds_between(second), -0.001);
  // The default value lies one day, 86400 seconds, before 1601-01-02.
  EXPECT_DOUBLE_EQ(DateTime().seconds_between(make(1601, 1, 2)), -86400.0);
}

TEST(DateTime, invalid_sets_are_refused_and_change_nothing) {
  const DateTime start = make(2007, 7, 9, 8, 5, 3, 3);
  struct Case {
    const char* what;
    bool (*set)(DateTime&);
  };
  // The 16-bit cases add 65536 to a valid number, which cutting to the record's WORD fields would
  // turn back into a valid one, so the range must be checked before narrowing.
  const Case cases[] = {
      {"29 February 2007", [](DateTime& v) { return v.set_date(2007, 2, 29); }},
      {"31 April", [](DateTime& v) { return v.set_date(2007, 4, 31); }},
      {"month 13", [](DateTime& v) { return v.set_date(2007, 13, 1); }},
      {"month 0", [](DateTime& v) { return v.set_date(2007, 0, 1); }},
      {"day 0", [](DateTime& v) { return v.set_date(2007, 1, 0); }},
      {"year 1600", [](DateTime& v) { return v.set_date(1600, 12, 31); }},
      {"year that wraps 16 bits", [](DateTime& v) { return v.set_date(65536 + 2007, 1, 1); }},
      {"day that wraps 16 bits", [](DateTime& v) { return v.set_date(2007, 1, 65536 + 5); }},
      {"negative year", [](DateTime& v) { return v.set_date(-1, 1, 1); }},
      {"hour 24", [](DateTime& v) { return v.set_time(24, 0, 0.0); }},
      {"minute 60", [](DateTime& v) { return v.set_time(0, 60, 0.0); }},
      {"hour that wraps 16 bits", [](DateTime& v) { return v.set_time(65536 + 1, 0, 0.0); }},
      {"60 seconds", [](DateTime& v) { return v.set_time(0, 0, 60.0); }},
      {"negative seconds", [](DateTime& v) { return v.set_time(0, 0, -0.5); }},
      {"NaN seconds", [](DateTime& v) { return v.set_time(0, 0, std::nan("")); }},
      {"infinite seconds", [](DateTime& v) { return v.set_time(0, 0, std::numeric_limits<double>::infinity()); }},
      {"record with 1000 ms",
       [](DateTime& v) {
         // A wMilliseconds of 1000 is out of range, although every other field is valid.
         return v.set_system_time(SYSTEMTIME{2007, 7, 0, 9, 8, 5, 3, 1000});
       }},
      {"record of 31 February",
       [](DateTime& v) {
         return v.set_system_time(SYSTEMTIME{2007, 2, 0, 31, 0, 0, 0, 0});
       }},
      {"ticks from 2^63", [](DateTime& v) { return v.set_ticks(std::uint64_t{1} << 63); }},
      {"file time from 2^63",
       [](DateTime& v) {
         // A dwHighDateTime of 0x80000000 makes the same 2^63 ticks as the case above.
         return v.set_file_time(FILETIME{0, 0x80000000u});
       }},
  };
  for (const Case& c : cases) {
    DateTime value = start;
    EXPECT_FALSE(c.set(value)) << c.what;
    EXPECT_TRUE(same_value(value, start)) << c.what;
  }
}

TEST(DateTime, an_invalid_record_gives_the_empty_value) {
  // A value built from a record like this falls back to tick zero: 30 February and hour 25 both
  // give the empty value.
  EXPECT_TRUE(same_value(DateTime(SYSTEMTIME{2007, 2, 0, 30, 0, 0, 0, 0}), DateTime()));
  EXPECT_TRUE(same_value(DateTime(SYSTEMTIME{2007, 7, 0, 9, 25, 0, 0, 0}), DateTime()));
}

TEST(DateTime, set_date_and_set_time_keep_the_other_half) {
  DateTime value = make(2007, 7, 9, 8, 5, 3, 3);
  ASSERT_TRUE(value.set_date(2008, 2, 29));
  expect_fields(value, 2008, 2, 29, 8, 5, 3, 3);
  ASSERT_TRUE(value.set_time(23, 59, 59.999));
  expect_fields(value, 2008, 2, 29, 23, 59, 59, 999);
  // seconds() joins wSecond and wMilliseconds into one double.
  EXPECT_DOUBLE_EQ(value.seconds(), 59.999);
  expect_in_step(value);
}

TEST(DateTime, fractional_seconds_keep_their_milliseconds) {
  struct Case {
    double seconds;
    int second, milliseconds;
  };
  // Each fraction is what second + ms x 0.001 produces; truncation would lose one ms.
  const Case cases[] = {{3.003, 3, 3},     {5 + 7 * 0.001, 5, 7}, {0.001, 0, 1}, {59 + 999 * 0.001, 59, 999},
                        {4.9999999, 5, 0}, {12.0, 12, 0}};
  // Seconds are rounded to the nearest millisecond, which can carry over: 4.9999999 becomes 5 s
  // and 0 ms.
  for (const Case& c : cases) {
    DateTime value = make(2007, 7, 9);
    ASSERT_TRUE(value.set_time(8, 5, c.seconds)) << c.seconds;
    EXPECT_EQ(value.system_time().wSecond, c.second) << c.seconds;
    EXPECT_EQ(value.system_time().wMilliseconds, c.milliseconds) << c.seconds;
  }
}

TEST(DateTime, a_value_round_trips_through_the_record_and_the_ticks) {
  // The record's day of the week is ignored on the way in and right on the way out.
  const SYSTEMTIME fields{2007, 7, 5, 9, 8, 5, 3, 3};
  const DateTime value(fields);
  expect_fields(value, 2007, 7, 9, 8, 5, 3, 3);
  // 9 July 2007 was a Monday, which the record, counting from Sunday, holds as 1; the 5 passed in
  // is not kept.
  EXPECT_EQ(value.system_time().wDayOfWeek, 1);

  DateTime from_ticks;
  ASSERT_TRUE(from_ticks.set_ticks(value.ticks()));
  EXPECT_TRUE(same_value(from_ticks, value));

  DateTime from_file_time;
  ASSERT_TRUE(from_file_time.set_file_time(value.file_time()));
  EXPECT_TRUE(same_value(from_file_time, value));

  DateTime from_record;
  ASSERT_TRUE(from_record.set_system_time(from_ticks.system_time()));
  EXPECT_TRUE(same_value(from_record, value));

  const DateTime copy = value;
  EXPECT_TRUE(same_value(copy, value));
  // Values 3 ms apart differ by 30,000 ticks, so one tick is 100 ns.
  EXPECT_EQ(value.ticks() - make(2007, 7, 9, 8, 5, 3, 0).ticks(), 30'000u);
}

TEST(DateTime, now_is_the_local_time_with_its_milliseconds) {
  platform::testing::TempDevice device;
  platform::testing::VirtualClock clock(SYSTEMTIME{2007, 7, 1, 9, 8, 5, 3, 3});
  // The virtual clock fixes the local time the device reports, milliseconds included.
  const DateTime now = DateTime::now();
  expect_fields(now, 2007, 7, 9, 8, 5, 3, 3);
  expect_in_step(now);
}

TEST(DateTime, timestamp_text_has_milliseconds_only_when_there_are_some) {
  struct Case {
    int milliseconds;
    const char* text;
  };
  const Case cases[] = {{0, "2007 07 09 08 05 03"},
                        {3, "2007 07 09 08 05 03.003"},
                        {250, "2007 07 09 08 05 03.250"},
                        {999, "2007 07 09 08 05 03.999"}};
  for (const Case& c : cases) {
    std::string text = "memo-";
    // timestamp_text appends to the string it is given, so the prefix stays in front.
    EXPECT_TRUE(make(2007, 7, 9, 8, 5, 3, c.milliseconds).timestamp_text(text));
    EXPECT_EQ(text, std::string("memo-") + c.text);
  }
  DateTime through_seconds = make(2007, 7, 9);
  // Seconds given as a fraction must yield the same text as a record with 3 ms.
  ASSERT_TRUE(through_seconds.set_time(8, 5, 3 + 3 * 0.001));
  std::string text;
  through_seconds.timestamp_text(text);
  EXPECT_EQ(text, "2007 07 09 08 05 03.003");
}

class DateTimeTexts : public ::testing::Test {
 protected:
  // The device's profile names another locale from now on.
  void use_locale(const std::string& name) {
    // Appends a locale line to the profile and calls set_root again; after that the tests see the
    // new locale's formats.
    std::ofstream(device_.root() / "profile.ini", std::ios::app) << "locale = " << name << "\n";
    platform::device::set_root(device_.root());
  }

  platform::testing::TempDevice device_;  // the English (en-GB) profile
};

TEST_F(DateTimeTexts, time_text_with_and_without_seconds) {
  const DateTime value = make(2007, 7, 9, 7, 5, 9);
  EXPECT_EQ(value.time_text(true), u"07:05:09");
  EXPECT_EQ(value.time_text(false), u"07:05");
  EXPECT_EQ(make(2007, 12, 12, 23, 0).time_text(false), u"23:00");
}

TEST_F(DateTimeTexts, date_text_pictures_and_locale_formats) {
  struct Case {
    bool long_month, show_day, locale_format;
    const char16_t* text;
  };
  // With the locale format, a date without its day is month and year whatever the month flag says.
  // The pictures without the locale format leave out the year.
  const Case cases[] = {
      {true, true, false, u"09 July"},   {false, true, false, u"09 Jul"},     {true, false, false, u"July"},
      {false, false, false, u"Jul"},     {true, true, true, u"09 July 2007"}, {false, true, true, u"09/07/2007"},
      {true, false, true, u"July 2007"}, {false, false, true, u"July 2007"},
  };
  const DateTime value = make(2007, 7, 9, 8, 5);
  for (const Case& c : cases) {
    EXPECT_EQ(value.date_text(c.long_month, c.show_day, c.locale_format), c.text)
        << c.long_month << c.show_day << c.locale_format;
  }
}

TEST_F(DateTimeTexts, status_line_time_and_date) {
  const DateTime value = make(2007, 12, 12, 7, 0);
  EXPECT_EQ(value.time_text(false) + u" " + value.date_text(true, true, false), u"07:00 12 December");
}

TEST_F(DateTimeTexts, day_names_count_from_monday) {
  const char16_t* long_names[] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"};
  const char16_t* short_names[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
  for (int index = 0; index < 7; ++index) {
    EXPECT_EQ(DateTime::day_name(index, true), long_names[index]) << index;
    EXPECT_EQ(DateTime::day_name(index, false), short_names[index]) << index;
  }
  for (int index : {-1, 7, INT_MIN, INT_MAX}) {
    // Any index outside 0 to 6 gives the long Monday name, even when the short name is asked for.
    EXPECT_EQ(DateTime::day_name(index, false), u"Monday") << index;
  }
}

TEST_F(DateTimeTexts, texts_and_first_day_of_week_follow_the_device_locale) {
  const DateTime value = make(2007, 7, 9, 7, 5, 9);
  // first_day_of_week counts from Monday as day_of_week does: 0 for the default en-GB profile, 6
  // (Sunday) for en-US.
  EXPECT_EQ(DateTime::first_day_of_week(), 0);
  use_locale("en-US");
  EXPECT_EQ(DateTime::first_day_of_week(), 6);
  EXPECT_EQ(value.time_text(true), u"7:05:09 AM");
  EXPECT_EQ(value.time_text(false), u"7:05 AM");
  EXPECT_EQ(make(2007, 7, 9, 19, 5).time_text(false), u"7:05 PM");
  EXPECT_EQ(value.date_text(false, true, true), u"7/9/2007");
  EXPECT_EQ(value.calendar_caption(0), u"Monday 7/9/2007");
}

TEST_F(DateTimeTexts, calendar_caption_modes) {
  struct Case {
    DateTime value;
    int mode;
    const char16_t* text;
  };
  // Mode 1 covers the seven days from the given day, whatever its weekday and time. 28 July 2007,
  // a Saturday at 23:59, runs to 28 + 6 = 34, which is 3 August. 2008 is a leap year, so 25
  // February runs to 2 March. Modes 3 and −1 give an empty text.
  const Case cases[] = {
      {make(2007, 7, 9), 0, u"Monday 09/07/2007"},
      {make(2007, 7, 9), 1, u"9 Jul - 15 Jul"},
      {make(2007, 7, 28, 23, 59), 1, u"28 Jul - 3 Aug"},
      {make(2007, 12, 28), 1, u"28 Dec - 3 Jan"},
      {make(2008, 2, 25), 1, u"25 Feb - 2 Mar"},
      {make(2007, 7, 9), 2, u"July 2007"},
      {make(2007, 7, 9), 3, u""},
      {make(2007, 7, 9), -1, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.calendar_caption(c.mode), c.text)
        << c.value.year() << "-" << c.value.month() << " mode " << c.mode;
  }
}

}  // namespace
