/*
 * Tests the FILETIME and SYSTEMTIME conversions against an independent day-by-day calendar, checks
 * field validation and the upper bound of 2^63 ticks, and checks that local-time conversion
 * follows the time_zone value written into a temporary device's profile. The helpers pack and
 * unpack a FILETIME's 64-bit tick count and render a SYSTEMTIME as text, so failed assertions
 * print readable dates. Each zone test builds its own TempDevice and writes the profile before
 * converting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Times.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/kernel.h"

namespace {

using platform::testing::system_time;

constexpr std::uint64_t kTicksPerMillisecond = 10'000;
// 86,400 seconds times 10,000,000 ticks per second; a millisecond is 10,000 ticks, so one tick is
// 100 ns.
constexpr std::uint64_t kTicksPerDay = 864'000'000'000;
constexpr std::uint64_t kTicksPerHour = 36'000'000'000;

// The high half goes above bit 32 and the low half fills bits 0 to 31; file_time below splits the
// value back the same way.
std::uint64_t ticks_of(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME file_time(std::uint64_t ticks) { return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

std::string text(const SYSTEMTIME& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
  return buffer;
}

void set_profile_value(const platform::testing::TempDevice& device, const std::string& key, const std::string& value) {
  std::ofstream(device.root() / "profile.ini", std::ios::app) << key << " = " << value << "\n";
  platform::device::set_root(device.root());  // the profile is read again
}

// The calendar walked one day at a time, independent of any formula: 1 January 1601 was a Monday.
TEST(Time, file_times_agree_with_a_day_by_day_calendar_walk_from_1601_to_3000) {
  auto leap = [](int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); };
  int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 1601, month = 1, day = 1, weekday = 1;
  // index counts the days since 1 January 1601, so it also gives the day's whole-day tick offset;
  // the loop ends after 31 December 3000.
  for (std::uint64_t index = 0; year <= 3000; ++index) {
    // A different time of day on every day, so hours, minutes, seconds and milliseconds all vary.
    std::uint64_t ms_of_day = (index * 7'919'993) % 86'400'000;
    // For example, index 1 gives ms_of_day 7,919,993, which is 02:11:59.993.
    SYSTEMTIME expected = system_time(year, month, day, static_cast<int>(ms_of_day / 3'600'000),
                                      static_cast<int>(ms_of_day / 60'000 % 60),
                                      static_cast<int>(ms_of_day / 1000 % 60), static_cast<int>(ms_of_day % 1000));
    expected.wDayOfWeek = static_cast<WORD>(weekday);
    // For index 1 this is 864,000,000,000 plus 79,199,930,000 ticks.
    std::uint64_t ticks = index * kTicksPerDay + ms_of_day * kTicksPerMillisecond;

    FILETIME converted{};
    ASSERT_TRUE(SystemTimeToFileTime(&expected, &converted)) << text(expected);
    ASSERT_EQ(ticks_of(converted), ticks) << text(expected);
    FILETIME source = file_time(ticks);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&source, &back));
    ASSERT_EQ(text(back), text(expected));

    // 0 is Sunday, so Saturday (6) wraps to 0.
    weekday = (weekday + 1) % 7;
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    int length = month == 2 && leap(year) ? 29 : lengths[month - 1];
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

TEST(Time, known_dates_have_their_weekday) {
  struct Case {
    int year, month, day;
    WORD weekday;  // 0 = Sunday
  } cases[] = {{2006, 1, 1, 0}, {2006, 1, 2, 1}, {2005, 12, 31, 6}, {2008, 2, 29, 5}, {2000, 1, 1, 6}, {1601, 1, 1, 1}};
  for (const Case& c : cases) {
    SYSTEMTIME in = system_time(c.year, c.month, c.day);
    in.wDayOfWeek = 3;  // ignored
    FILETIME ft{};
    SYSTEMTIME out{};
    ASSERT_TRUE(SystemTimeToFileTime(&in, &ft));
    // The weekday read back comes only from the tick count, since the input's wDayOfWeek was set
    // to 3 for every case.
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
    EXPECT_EQ(out.wDayOfWeek, c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Time, system_time_to_file_time_rejects_invalid_fields_and_ignores_the_weekday) {
  struct Case {
    SYSTEMTIME time;
    bool valid;
  } cases[] = {
      {system_time(1601, 1, 1), true},
      {system_time(30827, 12, 31, 23, 59, 59, 999), true},
      {system_time(2000, 2, 29), true},
      {system_time(2008, 4, 30), true},
      {system_time(1600, 12, 31), false},
      {system_time(30828, 1, 1), false},
      {system_time(2008, 0, 1), false},
      {system_time(2008, 13, 1), false},
      {system_time(2008, 1, 0), false},
      {system_time(2008, 4, 31), false},
      {system_time(2007, 2, 29), false},
      {system_time(1900, 2, 29), false},
      {system_time(2000, 2, 30), false},
      {system_time(2008, 1, 1, 24), false},
      {system_time(2008, 1, 1, 0, 60), false},
      {system_time(2008, 1, 1, 0, 0, 60), false},
      {system_time(2008, 1, 1, 0, 0, 0, 1000), false},
  };
  for (Case& c : cases) {
    c.time.wDayOfWeek = 77;
    // A sentinel value, so the test can see whether a failing call wrote to the output.
    FILETIME out{0x1234, 0x5678};
    // Clears the error first, so a stale ERROR_INVALID_PARAMETER cannot satisfy the check below.
    SetLastError(0);
    BOOL result = SystemTimeToFileTime(&c.time, &out);
    EXPECT_EQ(result, c.valid ? TRUE : FALSE) << text(c.time);
    if (!c.valid) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << text(c.time);
      EXPECT_EQ(ticks_of(out), 0x567800001234u) << "output untouched for " << text(c.time);
    }
  }
  FILETIME out{};
  EXPECT_FALSE(SystemTimeToFileTime(nullptr, &out));
}

TEST(Time, file_time_to_system_time_stops_below_2_pow_63) {
  // 2^63 - 1 is the largest tick count the conversion accepts; it falls on a Thursday in 30828.
  FILETIME last = file_time((std::uint64_t{1} << 63) - 1);
  SYSTEMTIME out{};
  ASSERT_TRUE(FileTimeToSystemTime(&last, &out));
  EXPECT_EQ(text(out), "30828-09-14 02:48:05.477 dow 4");

  // Both 2^63 and all bits set lie past that limit.
  for (std::uint64_t ticks : {std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    FILETIME beyond = file_time(ticks);
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&beyond, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(Time, local_file_times_follow_the_profile_time_zone) {
  struct Case {
    const char* zone;
    std::int64_t offset_minutes;
  } cases[] = {{"UTC", 0}, {"+05:30", 330}, {"-08:00", -480}, {"+14:00", 840}, {"garbage", 0}};
  // 150,000 hours is about 17 years after 1601, far from both ends, so every offset listed stays
  // in range.
  const std::uint64_t utc = 150'000 * kTicksPerHour;
  for (const Case& c : cases) {
    platform::testing::TempDevice device;
    set_profile_value(device, "time_zone", c.zone);
    FILETIME in = file_time(utc), local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&in, &local)) << c.zone;
    // One minute is 600,000,000 ticks, so +05:30 is 330 minutes, or 198,000,000,000 ticks; for
    // "garbage" the test expects no offset.
    EXPECT_EQ(static_cast<std::int64_t>(ticks_of(local) - utc), c.offset_minutes * 600'000'000) << c.zone;
  }
}

TEST(Time, local_file_time_conversion_fails_instead_of_leaving_the_valid_range) {
  platform::testing::TempDevice device;
  set_profile_value(device, "time_zone", "+05:30");
  FILETIME out{};
  FILETIME near_end = file_time((std::uint64_t{1} << 63) - 1);
  // Adding 5.5 hours to the last valid tick would pass 2^63 - 1, so the call must fail.
  EXPECT_FALSE(FileTimeToLocalFileTime(&near_end, &out));
  set_profile_value(device, "time_zone", "-05:30");
  FILETIME start = file_time(0);
  // Subtracting 5.5 hours from tick 0 would go below zero.
  EXPECT_FALSE(FileTimeToLocalFileTime(&start, &out));
}

TEST(Time, the_virtual_clock_gives_local_time_and_utc_that_is_local_minus_the_zone_offset) {
  platform::testing::TempDevice device;
  set_profile_value(device, "time_zone", "+05:30");
  // The virtual clock is set in local time; UTC should then be 5.5 hours earlier.
  platform::testing::VirtualClock clock(system_time(2024, 3, 1, 2, 0, 0, 250));
  SYSTEMTIME local{}, utc{};
  GetLocalTime(&local);
  FILETIME utc_now = file_time(platform::clock::utc_now());
  ASSERT_TRUE(FileTimeToSystemTime(&utc_now, &utc));
  EXPECT_EQ(text(local), "2024-03-01 02:00:00.250 dow 5");
  // Going back 5.5 hours crosses midnight into 29 February (2024 is a leap year), and the weekday
  // goes from Friday to Thursday.
  EXPECT_EQ(text(utc), "2024-02-29 20:30:00.250 dow 4");
}

}  // namespace
