// The one calendar value of the system: a local date and time kept both as broken-down
// fields (the platform's SYSTEMTIME) and as 100 ns ticks since 1 January 1601 (its
// FILETIME), always describing the same instant. An operation that would leave the
// two disagreeing (an invalid field, a result outside the calendar) is refused: it
// returns false and the value stays as it was. Texts come from the user's locale.
#pragma once

#include <cstdint>
#include <string>

#include "win32/win32.h"

namespace os {

class DateTime final {
 public:
  // 1 January 1601 00:00:00.000, ticks 0: the empty value that means "no moment".
  DateTime();
  // The record's date and time, milliseconds exactly; an invalid record gives the
  // empty value. The record's day of the week is not read.
  explicit DateTime(const SYSTEMTIME& fields);

  // The current local time, milliseconds included.
  static DateTime now();

  bool set_system_time(const SYSTEMTIME& fields);
  bool set_file_time(const FILETIME& file_time);
  bool set_ticks(std::uint64_t ticks);
  // Replaces the date, keeps the time of day.
  bool set_date(int year, int month, int day);
  // Replaces the time of day, keeps the date. The fraction of the seconds becomes
  // milliseconds rounded to the nearest one (5.003 keeps its 3 ms).
  bool set_time(int hour, int minute, double seconds);

  // The fields as the platform carries them; the day of the week counts from Sunday = 0.
  const SYSTEMTIME& system_time() const { return fields_; }
  FILETIME file_time() const;
  std::uint64_t ticks() const { return ticks_; }

  int year() const { return fields_.wYear; }
  int month() const { return fields_.wMonth; }
  int day() const { return fields_.wDay; }
  int hour() const { return fields_.wHour; }
  int minute() const { return fields_.wMinute; }
  // Second plus milliseconds x 0.001.
  double seconds() const;

  bool add_days(int days);
  bool add_minutes(int minutes);
  // Any number of months either way; a day the target month does not have becomes its
  // last day (31 January + 1 month is 28 or 29 February).
  bool add_months(int months);

  bool earlier(const DateTime& other) const;
  bool later(const DateTime& other) const;
  // The same tick.
  bool equal(const DateTime& other) const;
  // Positive when this value is the later one.
  double seconds_between(const DateTime& other) const;

  // 0 = Monday .. 6 = Sunday.
  int day_of_week() const;
  // The locale's first day of the week, 0 = Monday.
  static int first_day_of_week();
  // 0 for a month outside 1..12.
  static int days_in_month(int year, int month);

  // The locale's time format, with or without the seconds.
  std::u16string time_text(bool with_seconds) const;
  // Without locale_format a fixed picture: "dd MMMM", "dd MMM", "MMMM" or "MMM" after
  // show_day and long_month. With it the locale's long date, short date (show_day) or
  // year and month (no show_day).
  std::u16string date_text(bool long_month, bool show_day, bool locale_format) const;
  // index 0 = Monday .. 6 = Sunday; any other index gives the long name of Monday.
  static std::u16string day_name(int index, bool long_name);
  // Appends "2007 07 09 08 05 03" and, when there are milliseconds, ".250": a name
  // that sorts in time order (used for memo files). Always true.
  bool timestamp_text(std::string& text) const;
  // The calendar panel's caption: mode 0 the day name and the short date, mode 1 the
  // week "d MMM - d MMM" from this day, mode 2 "MMMM yyyy"; empty for another mode.
  std::u16string calendar_caption(int mode) const;

 private:
  SYSTEMTIME fields_;
  std::uint64_t ticks_ = 0;

  bool shift(std::int64_t count, std::int64_t unit);
};

}  // namespace os
