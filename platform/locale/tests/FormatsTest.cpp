/*
 * Checks GetTimeFormatW, GetDateFormatW and GetLocaleInfoW against the en-GB and en-US profiles.
 * It covers default and custom pictures, flags, quoting, weekdays worked out from the date, and
 * rejected inputs. It also checks that a null time means the virtual clock's current time, and how
 * size queries and buffers that are too small behave. Table tests make a fresh TempDevice for each
 * case and append its locale key, so no case sees another's profile. The helpers turn each result
 * into UTF-8 text or a failure marker that carries the last error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Times.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace {

using platform::testing::TempDevice;

// Appends a key line to profile.ini and resets the root so the device rereads the profile before
// the next call.
void set_profile_value(const TempDevice& device, const std::string& key, const std::string& value) {
  std::ofstream(device.root() / "profile.ini", std::ios::app) << key << " = " << value << "\n";
  platform::device::set_root(device.root());
}

// The formats work out the weekday themselves, so every time here carries a wrong one.
SYSTEMTIME make_time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SYSTEMTIME time = platform::testing::system_time(year, month, day, hour, minute, second);
  time.wDayOfWeek = 3;
  return time;
}

// The whole text, or "<fail N>" with the last error.
std::string time_text(DWORD flags, const SYSTEMTIME& time, const char16_t* format = nullptr) {
  // The returned length counts the terminator, so the text is length - 1 units. A 0 return becomes
  // a marker holding GetLastError, so failing cases can be compared as strings.
  WCHAR buffer[128];
  int length = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, format, buffer, 128);
  if (length == 0) return "<fail " + std::to_string(GetLastError()) + ">";
  EXPECT_EQ(buffer[length - 1], u'\0');
  return platform::utf16_to_utf8(std::u16string_view(buffer, static_cast<std::size_t>(length - 1)));
}

std::string date_text(DWORD flags, const SYSTEMTIME& date, const char16_t* format = nullptr) {
  WCHAR buffer[128];
  int length = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &date, format, buffer, 128);
  if (length == 0) return "<fail " + std::to_string(GetLastError()) + ">";
  EXPECT_EQ(buffer[length - 1], u'\0');
  return platform::utf16_to_utf8(std::u16string_view(buffer, static_cast<std::size_t>(length - 1)));
}

// No terminator check is made here; a returned length of N still means N - 1 characters of text.
std::string locale_info(LCTYPE type) {
  WCHAR buffer[128];
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  if (length == 0) return "<fail " + std::to_string(GetLastError()) + ">";
  return platform::utf16_to_utf8(std::u16string_view(buffer, static_cast<std::size_t>(length - 1)));
}

// No locale key is written, so the default en-GB applies. HH gives "07", TIME_NOSECONDS drops
// ":42", and the picture "dd MMMM" gives "12 December".
TEST(Formats, status_file_time_text_is_07_00_12_december_in_en_gb) {
  TempDevice device;
  SYSTEMTIME alarm = make_time(2008, 12, 12, 7, 0, 42);
  EXPECT_EQ(time_text(TIME_NOSECONDS, alarm) + " " + date_text(0, alarm, u"dd MMMM"), "07:00 12 December");
}

// In en-US's "h:mm:ss tt", hour 0 shows as 12 AM, hour 12 as 12 PM, and hour 13 as 1 PM. Inside
// quotes, 'o''clock' gives one quote, and '' outside quotes also gives one. With TIME_NOSECONDS,
// "ss:mm" drops the seconds together with the separator after them, leaving "03".
TEST(Formats, time_texts_in_both_locales) {
  struct Case {
    const char* locale;
    DWORD flags;
    SYSTEMTIME time;
    const char16_t* format;
    const char* expected;
  } cases[] = {
      {"en-GB", 0, make_time(2008, 1, 1, 7, 5, 9), nullptr, "07:05:09"},
      {"en-GB", TIME_NOSECONDS, make_time(2008, 1, 1, 23, 59, 59), nullptr, "23:59"},
      {"en-GB", TIME_NOMINUTESORSECONDS, make_time(2008, 1, 1, 7, 5, 9), nullptr, "07"},
      {"en-US", 0, make_time(2008, 1, 1, 0, 5, 9), nullptr, "12:05:09 AM"},
      {"en-US", 0, make_time(2008, 1, 1, 12, 0, 0), nullptr, "12:00:00 PM"},
      {"en-US", TIME_NOSECONDS, make_time(2008, 1, 1, 13, 0, 30), nullptr, "1:00 PM"},
      {"en-US", TIME_NOMINUTESORSECONDS, make_time(2008, 1, 1, 13, 0, 30), nullptr, "1 PM"},
      {"en-US", TIME_NOTIMEMARKER, make_time(2008, 1, 1, 13, 0, 30), nullptr, "1:00:30"},
      {"en-US", TIME_FORCE24HOURFORMAT, make_time(2008, 1, 1, 13, 0, 30), nullptr, "13:00:30"},
      {"en-US", 0, make_time(2008, 1, 1, 9, 3, 4), u"hh:m:s t", "09:3:4 A"},
      {"en-GB", 0, make_time(2008, 1, 1, 9, 3, 4), u"H.mm", "9.03"},
      {"en-GB", 0, make_time(2008, 1, 1, 21, 3, 4), u"'at' HH 'o''clock'", "at 21 o'clock"},
      {"en-GB", 0, make_time(2008, 1, 1, 21, 3, 4), u"''HH''", "'21'"},
      {"en-GB", TIME_NOSECONDS, make_time(2008, 1, 1, 21, 3, 4), u"ss:mm", "03"},
      {"en-GB", 0, make_time(2008, 1, 1, 21, 3, 4), u"HH dd", "21 dd"},  // a date letter is text here
  };
  // A new TempDevice for each case means the appended locale line is the only one in that profile.
  for (const Case& c : cases) {
    TempDevice device;
    set_profile_value(device, "locale", c.locale);
    EXPECT_EQ(time_text(c.flags, c.time, c.format), c.expected) << c.locale << " " << c.expected;
  }
}

// DATE_SHORTDATE and flags 0 give the same short date. y prints the year without century and
// without padding (2005 gives "5"), while yy pads it ("05"). Weekday names come from the date
// itself, even though make_time sets wDayOfWeek to 3: 2005-07-03 gives Sunday and 2006-01-02 gives
// Monday.
TEST(Formats, date_texts_in_both_locales) {
  SYSTEMTIME leap_day = make_time(2008, 2, 29);  // a Friday
  struct Case {
    const char* locale;
    DWORD flags;
    SYSTEMTIME date;
    const char16_t* format;
    const char* expected;
  } cases[] = {
      {"en-GB", DATE_SHORTDATE, leap_day, nullptr, "29/02/2008"},
      {"en-GB", 0, leap_day, nullptr, "29/02/2008"},
      {"en-GB", DATE_LONGDATE, leap_day, nullptr, "29 February 2008"},
      {"en-GB", DATE_YEARMONTH, leap_day, nullptr, "February 2008"},
      {"en-US", DATE_SHORTDATE, leap_day, nullptr, "2/29/2008"},
      {"en-US", DATE_LONGDATE, leap_day, nullptr, "Friday, February 29, 2008"},
      {"en-US", DATE_YEARMONTH, leap_day, nullptr, "February, 2008"},
      {"en-GB", 0, leap_day, u"ddd d MMM yy", "Fri 29 Feb 08"},
      {"en-GB", 0, make_time(2005, 7, 3), u"dddd d M y", "Sunday 3 7 5"},
      {"en-GB", 0, make_time(2005, 7, 3), u"dd MM yy yyyy", "03 07 05 2005"},
      {"en-GB", 0, make_time(2006, 1, 2), u"dddd", "Monday"},
      {"en-GB", 0, make_time(2005, 12, 31), u"dddd", "Saturday"},
      {"en-GB", 0, leap_day, u"d 'of' MMMM", "29 of February"},
      {"en-GB", 0, leap_day, u"d hh:mm", "29 hh:mm"},  // a time letter is text here
  };
  for (const Case& c : cases) {
    TempDevice device;
    set_profile_value(device, "locale", c.locale);
    EXPECT_EQ(date_text(c.flags, c.date, c.format), c.expected) << c.locale << " " << c.expected;
  }
}

// 2007 is not a leap year, so 29 February fails, as do month 13 and day 0. The year 1600 fails.
// Two date flags together fail, and a flag combined with a picture fails. Hour 24, minute 60 and
// second 60 each fail.
TEST(Formats, invalid_dates_times_and_flags_fail) {
  TempDevice device;
  std::string invalid = "<fail " + std::to_string(ERROR_INVALID_PARAMETER) + ">";
  EXPECT_EQ(date_text(0, make_time(2007, 2, 29), u"dd MMMM"), invalid);
  EXPECT_EQ(date_text(0, make_time(2007, 13, 1), u"dd MMMM"), invalid);
  EXPECT_EQ(date_text(0, make_time(2007, 1, 0), u"dd MMMM"), invalid);
  EXPECT_EQ(date_text(DATE_SHORTDATE, make_time(1600, 1, 1)), invalid);
  EXPECT_EQ(date_text(DATE_SHORTDATE | DATE_LONGDATE, make_time(2007, 1, 1)), invalid);
  EXPECT_EQ(date_text(DATE_SHORTDATE, make_time(2007, 1, 1), u"dd"), invalid);
  EXPECT_EQ(time_text(0, make_time(2007, 1, 1, 24, 0, 0)), invalid);
  EXPECT_EQ(time_text(0, make_time(2007, 1, 1, 23, 60, 0)), invalid);
  EXPECT_EQ(time_text(0, make_time(2007, 1, 1, 23, 0, 60)), invalid);
  // The time of a date and the date of a time are not looked at.
  EXPECT_EQ(date_text(0, make_time(2007, 1, 1, 99, 99, 99), u"d"), "1");
  EXPECT_EQ(time_text(0, make_time(2007, 2, 31, 1, 2, 3)), "01:02:03");

  // The explicit locale id 0x409 is refused, and so is an unknown LCTYPE; both return 0.
  WCHAR buffer[16];
  SYSTEMTIME valid = make_time(2007, 1, 1);
  EXPECT_EQ(GetDateFormatW(0x409, 0, &valid, u"d", buffer, 16), 0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x9999, buffer, 16), 0);
}

// A null time uses the virtual clock's 2024-06-01 18:45:10. The returned lengths count the
// terminator: "18:45" is 5 + 1 = 6, and "Saturday 01 June" is 16 + 1 = 17.
TEST(Formats, no_time_or_date_means_now) {
  TempDevice device;
  platform::testing::VirtualClock clock(make_time(2024, 6, 1, 18, 45, 10));
  WCHAR buffer[32];
  ASSERT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, buffer, 32), 6);
  EXPECT_EQ(std::u16string(buffer), u"18:45");
  ASSERT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, u"dddd dd MMMM", buffer, 32), 17);
  EXPECT_EQ(std::u16string(buffer), u"Saturday 01 June");
}

// For each call, size 0 with a null buffer returns the needed length including the terminator,
// needed - 1 fails, and exactly needed fits. LOCALE_SDAYNAME1 + 4 is the fifth Monday-first name,
// Friday, which is 6 + 1 = 7 units.
TEST(Formats, size_zero_asks_for_the_size_and_too_small_a_buffer_fails) {
  TempDevice device;
  SYSTEMTIME time = make_time(2008, 12, 12, 7, 0, 0);
  using Call = int (*)(const SYSTEMTIME&, LPWSTR, int);
  struct Case {
    const char* name;
    Call call;
    int needed;  // "07:00:00", "12 December", "Friday" with their terminators
  } cases[] = {
      {"time", [](const SYSTEMTIME& t, LPWSTR b, int n) { return GetTimeFormatW(0x400, 0, &t, nullptr, b, n); }, 9},
      {"date", [](const SYSTEMTIME& t, LPWSTR b, int n) { return GetDateFormatW(0x400, 0, &t, u"dd MMMM", b, n); }, 12},
      {"info", [](const SYSTEMTIME&, LPWSTR b, int n) { return GetLocaleInfoW(0x400, LOCALE_SDAYNAME1 + 4, b, n); }, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(time, nullptr, 0), c.needed) << c.name;
    WCHAR buffer[32];
    // The '#' fill makes the untouched-buffer check meaningful after the failing call.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    SetLastError(0);
    EXPECT_EQ(c.call(time, buffer, c.needed - 1), 0) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << c.name;
    EXPECT_EQ(buffer[0], u'#') << c.name;
    EXPECT_EQ(c.call(time, buffer, c.needed), c.needed) << c.name;
    EXPECT_EQ(buffer[c.needed - 1], u'\0') << c.name;
  }
}

// An offset from LOCALE_SDAYNAME1, LOCALE_SABBREVDAYNAME1 or LOCALE_SMONTHNAME1 indexes the
// Monday-first and January-first arrays: +6 gives Sunday, +2 gives Wed, and +11 gives December.
// The unknown fr-FR falls back to en-GB's values, and "EN-us" matches en-US with case ignored.
TEST(Formats, locale_information_of_both_locales) {
  struct Case {
    const char* locale;
    LCTYPE type;
    const char* expected;
  } cases[] = {
      {"en-GB", LOCALE_SDAYNAME1, "Monday"},
      {"en-GB", LOCALE_SDAYNAME1 + 6, "Sunday"},
      {"en-GB", LOCALE_SABBREVDAYNAME1 + 2, "Wed"},
      {"en-GB", LOCALE_SMONTHNAME1, "January"},
      {"en-GB", LOCALE_SMONTHNAME1 + 11, "December"},
      {"en-GB", LOCALE_SABBREVMONTHNAME1 + 8, "Sep"},
      {"en-GB", LOCALE_IFIRSTDAYOFWEEK, "0"},
      {"en-GB", LOCALE_STIMEFORMAT, "HH:mm:ss"},
      {"en-GB", LOCALE_SSHORTDATE, "dd/MM/yyyy"},
      {"en-GB", LOCALE_SLONGDATE, "dd MMMM yyyy"},
      {"en-GB", LOCALE_SYEARMONTH, "MMMM yyyy"},
      {"en-GB", LOCALE_S1159, "AM"},
      {"en-GB", LOCALE_S2359, "PM"},
      {"en-US", LOCALE_IFIRSTDAYOFWEEK, "6"},
      {"en-US", LOCALE_STIMEFORMAT, "h:mm:ss tt"},
      {"en-US", LOCALE_SLONGDATE, "dddd, MMMM dd, yyyy"},
      {"en-US", LOCALE_SDAYNAME1 + 3, "Thursday"},
      {"fr-FR", LOCALE_IFIRSTDAYOFWEEK, "0"},  // an unknown locale is en-GB
      {"fr-FR", LOCALE_STIMEFORMAT, "HH:mm:ss"},
      {"EN-us", LOCALE_IFIRSTDAYOFWEEK, "6"},
  };
  for (const Case& c : cases) {
    TempDevice device;
    set_profile_value(device, "locale", c.locale);
    EXPECT_EQ(locale_info(c.type), c.expected) << c.locale << " " << std::hex << c.type;
  }
}

}  // namespace
