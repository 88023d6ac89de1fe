/*
 * Holds a point in time twice over: as SYSTEMTIME fields and as the matching FILETIME tick count.
 * Every setter ends in set_file_time, which writes both together, so after any successful setter
 * the two agree. Comparisons and differences use the ticks, while month arithmetic edits the
 * fields and converts back. Text comes from the user's locale through GetDateFormatW,
 * GetTimeFormatW and GetLocaleInfoW, using fixed 128-character buffers.
 */
#include "base/DateTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/Text.h"

namespace os {
namespace {

// Ticks are FILETIME units of 100 ns, so a minute is 60 × 10^7 ticks and a day is 1440 minutes.
constexpr std::int64_t kTicksPerMinute = 600'000'000;
constexpr std::int64_t kTicksPerDay = 864'000'000'000;
constexpr int kTextCapacity = 128;
constexpr int kCaptionCapacity = 64;

// Gregorian rule: 1900 is not a leap year, but 2000 is.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A field wider than the record's 16 bits must not wrap into a valid value.
bool fits_field(int value) { return value >= 0 && value <= 0xFFFF; }

std::uint64_t ticks_of(const FILETIME& file_time) {
  return (std::uint64_t{file_time.dwHighDateTime} << 32) | file_time.dwLowDateTime;
}

// The platform's length counts the terminator; only the characters before it count.
std::u16string text_of(const WCHAR* buffer, int length) {
  if (length <= 0) return {};
  std::u16string_view text(buffer, static_cast<std::size_t>(length));
  return std::u16string(text.substr(0, text.find(u'\0')));
}

// capacity is held to the buffer's size, so a larger request cannot overrun it.
std::u16string date_format(const SYSTEMTIME& fields, DWORD flags, const char16_t* picture, int capacity) {
  std::array<WCHAR, kTextCapacity> buffer{};
  capacity = std::min(capacity, kTextCapacity);
  return text_of(buffer.data(), GetDateFormatW(LOCALE_USER_DEFAULT, flags, &fields, picture, buffer.data(), capacity));
}

std::u16string locale_info(LCTYPE type) {
  std::array<WCHAR, kTextCapacity> buffer{};
  return text_of(buffer.data(), GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer.data(), kTextCapacity));
}

}  // namespace

// 1 January 1601 was a Monday (day of the week 1 counted from Sunday).
DateTime::DateTime() : fields_{1601, 1, 1, 1, 0, 0, 0, 0} {}

DateTime::DateTime(const SYSTEMTIME& fields) : DateTime() { set_system_time(fields); }

DateTime DateTime::now() {
  SYSTEMTIME fields;
  GetLocalTime(&fields);
  return DateTime(fields);
}

bool DateTime::set_system_time(const SYSTEMTIME& fields) {
  FILETIME file_time;
  if (!SystemTimeToFileTime(&fields, &file_time)) return false;
  // Back through the file time, so the day of the week matches the date too.
  return set_file_time(file_time);
}

// On failure neither fields_ nor ticks_ changes, which is what lets every setter return false and
// leave the value as it was.
bool DateTime::set_file_time(const FILETIME& file_time) {
  SYSTEMTIME fields;
  if (!FileTimeToSystemTime(&file_time, &fields)) return false;
  fields_ = fields;
  ticks_ = ticks_of(file_time);
  return true;
}

bool DateTime::set_ticks(std::uint64_t ticks) {
  FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return set_file_time(file_time);
}

// The fields are checked only against 16 bits here. A month of 13, or day 30 in month 2, passes
// this check and is then refused by SystemTimeToFileTime.
bool DateTime::set_date(int year, int month, int day) {
  if (!fits_field(year) || !fits_field(month) || !fits_field(day)) return false;
  SYSTEMTIME fields = fields_;
  fields.wYear = static_cast<WORD>(year);
  fields.wMonth = static_cast<WORD>(month);
  fields.wDay = static_cast<WORD>(day);
  return set_system_time(fields);
}

bool DateTime::set_time(int hour, int minute, double seconds) {
  if (!fits_field(hour) || !fits_field(minute) || !(seconds >= 0.0 && seconds < 60.0)) return false;
  // Rounded, not truncated: 3 ms arrives as 2.9999... ms.
  const long long milliseconds = std::min(std::llround(seconds * 1000.0), 59'999LL);
  SYSTEMTIME fields = fields_;
  fields.wHour = static_cast<WORD>(hour);
  fields.wMinute = static_cast<WORD>(minute);
  fields.wSecond = static_cast<WORD>(milliseconds / 1000);
  fields.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
  return set_system_time(fields);
}

FILETIME DateTime::file_time() const { return FILETIME{static_cast<DWORD>(ticks_), static_cast<DWORD>(ticks_ >> 32)}; }

double DateTime::seconds() const { return fields_.wSecond + fields_.wMilliseconds * 0.001; }

// Returns false, with the value unchanged, when count × unit overflows, when adding it to ticks_
// overflows, or when the result falls before tick 0.
bool DateTime::shift(std::int64_t count, std::int64_t unit) {
  std::int64_t delta = 0;
  std::int64_t moved = 0;
  // ticks_ is below 2^63: the platform refuses any file time from there on.
  if (__builtin_mul_overflow(count, unit, &delta) ||
      __builtin_add_overflow(static_cast<std::int64_t>(ticks_), delta, &moved) || moved < 0) {
    return false;
  }
  return set_ticks(static_cast<std::uint64_t>(moved));
}

bool DateTime::add_days(int days) { return shift(days, kTicksPerDay); }

bool DateTime::add_minutes(int minutes) { return shift(minutes, kTicksPerMinute); }

bool DateTime::add_months(int months) {
  // Months are counted as one number, year × 12 plus the zero-based month, so the year carries
  // either way: month 1 minus one month gives month 12 of the year before. The day is then held to
  // the new month's length, so day 31 of month 1 plus one month becomes day 28 or 29 of month 2.
  const std::int64_t total = std::int64_t{fields_.wYear} * 12 + (fields_.wMonth - 1) + months;
  if (total < 0 || total / 12 > 0xFFFF) return false;
  const int year = static_cast<int>(total / 12);
  const int month = static_cast<int>(total % 12) + 1;
  SYSTEMTIME fields = fields_;
  fields.wYear = static_cast<WORD>(year);
  fields.wMonth = static_cast<WORD>(month);
  fields.wDay = static_cast<WORD>(std::min<int>(fields.wDay, days_in_month(year, month)));
  return set_system_time(fields);
}

bool DateTime::earlier(const DateTime& other) const { return ticks_ < other.ticks_; }

bool DateTime::later(const DateTime& other) const { return ticks_ > other.ticks_; }

bool DateTime::equal(const DateTime& other) const { return ticks_ == other.ticks_; }

// Positive when this value is the later one.
double DateTime::seconds_between(const DateTime& other) const {
  // Both are below 2^63, so the signed difference cannot overflow.
  return static_cast<double>(static_cast<std::int64_t>(ticks_) - static_cast<std::int64_t>(other.ticks_)) * 1e-7;
}

// Counted from Sunday, 1 January 2006, whole years at a time towards the value's year.
int DateTime::day_of_week() const {
  const int year = fields_.wYear;
  std::int64_t days = 0;
  for (int y = 2006; y < year; ++y) days += is_leap_year(y) ? 366 : 365;
  for (int y = 2005; y >= year; --y) days -= is_leap_year(y) ? 366 : 365;
  for (int m = 1; m < fields_.wMonth; ++m) days += days_in_month(year, m);
  // The + 5 makes the reference day itself 6: 1 January 2006 gives (0 + 1 + 5) % 7 = 6, and the
  // next day gives 0. For years before 2006, days goes negative, and C++ keeps the sign on %,
  // hence the correction below.
  const int weekday = static_cast<int>((days + fields_.wDay + 5) % 7);
  return weekday < 0 ? weekday + 7 : weekday;
}

// The locale gives this value as text; day starts at 0 before the parse.
int DateTime::first_day_of_week() {
  int day = 0;
  liba::parse_int(locale_info(LOCALE_IFIRSTDAYOFWEEK), day);
  return day;
}

int DateTime::days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero for a month outside 1 to 12.
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kLengths[month - 1];
}

std::u16string DateTime::time_text(bool with_seconds) const {
  std::array<WCHAR, kTextCapacity> buffer{};
  return text_of(buffer.data(), GetTimeFormatW(LOCALE_USER_DEFAULT, with_seconds ? 0 : TIME_NOSECONDS, &fields_,
                                               nullptr, buffer.data(), kTextCapacity));
}

std::u16string DateTime::date_text(bool long_month, bool show_day, bool locale_format) const {
  if (locale_format) {
    const DWORD flags = show_day ? (long_month ? DATE_LONGDATE : DATE_SHORTDATE) : DATE_YEARMONTH;
    return date_format(fields_, flags, nullptr, kTextCapacity);
  }
  // Without locale_format, the picture shows only the day and the month, never the year.
  const char16_t* picture = show_day ? (long_month ? u"dd MMMM" : u"dd MMM") : (long_month ? u"MMMM" : u"MMM");
  return date_format(fields_, 0, picture, kTextCapacity);
}

std::u16string DateTime::day_name(int index, bool long_name) {
  // LOCALE_SDAYNAME1 is Monday, and the constants that follow run in order to Sunday. So indexes 0
  // to 6 run from Monday to Sunday, the same numbering day_of_week returns, and any other index
  // gives Monday's name.
  if (index < 0 || index > 6) return locale_info(LOCALE_SDAYNAME1);
  return locale_info((long_name ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1) + static_cast<LCTYPE>(index));
}

// Appends to text without clearing it, and always returns true. Example: month 3, day 5, hour 14,
// minute 7, second 9 and 45 ms append the year and then " 03 05 14 07 09.045". A millisecond count
// of zero adds no fraction.
bool DateTime::timestamp_text(std::string& text) const {
  const auto two_digits = [&text](int value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
  };
  text += liba::int_to_text(fields_.wYear);
  for (int field : {fields_.wMonth, fields_.wDay, fields_.wHour, fields_.wMinute, fields_.wSecond}) {
    text += ' ';
    two_digits(field);
  }
  if (const int milliseconds = fields_.wMilliseconds; milliseconds != 0) {
    text += '.';
    text += static_cast<char>('0' + milliseconds / 100 % 10);
    two_digits(milliseconds % 100);
  }
  return true;
}

std::u16string DateTime::calendar_caption(int mode) const {
  // Mode 0 gives the weekday's name and the short date, mode 1 a week from this day to six days
  // later, and mode 2 the month and year. Any other mode gives an empty string.
  switch (mode) {
    case 0:
      return date_format(fields_, 0, u"dddd", kCaptionCapacity) + u" " +
             date_format(fields_, DATE_SHORTDATE, nullptr, kCaptionCapacity);
    case 1: {
      // Works on a copy; when add_days fails, nothing follows the dash.
      DateTime week_end = *this;
      const std::u16string end_text =
          week_end.add_days(6) ? date_format(week_end.fields_, 0, u"d MMM", kCaptionCapacity) : std::u16string();
      return date_format(fields_, 0, u"d MMM", kCaptionCapacity) + u" - " + end_text;
    }
    case 2:
      return date_format(fields_, 0, u"MMMM yyyy", kCaptionCapacity);
    default:
      return {};
  }
}

}  // namespace os
