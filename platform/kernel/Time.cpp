// Serves: GetLocalTime, SetLocalTime, SystemTimeToFileTime, FileTimeToSystemTime,
// FileTimeToLocalFileTime, GetTickCount, Sleep.
// Calendar conversion is proleptic Gregorian arithmetic from 1 January 1601; no daylight-saving rule
// of the host ever shifts a converted value. SetLocalTime sets the device clock, which every process
// of the device follows, and posts WM_TIMECHANGE to every top-level window of the device. Not
// supported: SetSystemTime, time zone information calls.
#include <cstdint>
#include <limits>

#include "platform/device/Hardware.h"
#include "platform/kernel/Clock.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

// A tick is 100 ns, as in FILETIME, so a day is 86,400 seconds times 10^7 ticks.
constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::uint64_t kTicksPerDay = 864'000'000'000;
// File times at or above 2^63 are refused throughout, so every accepted value also fits in a
// non-negative int64.
constexpr std::uint64_t kFirstInvalidTick = std::uint64_t{1} << 63;

// These are the days before each month in a common year. Callers add the leap day themselves for
// months after February.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysPerQuad = 4 * 365 + 1;
// A century has one leap day fewer than 25 quads because its hundredth year is not leap. The
// 400-year cycle gets that day back in its last year.
constexpr int kDaysPerCentury = 25 * kDaysPerQuad - 1;
constexpr int kDaysPerCycle = 4 * kDaysPerCentury + 1;  // 400 years; 1601 starts one

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : lengths[month - 1];
}

bool valid(const SYSTEMTIME& time) {
  return time.wYear >= 1601 && time.wYear <= 30827 && time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1 &&
         time.wDay <= days_in_month(time.wYear, time.wMonth) && time.wHour < 24 && time.wMinute < 60 &&
         time.wSecond < 60 && time.wMilliseconds < 1000;
}

std::uint64_t to_ticks(const SYSTEMTIME& time) {
  // Because 1601 opens a cycle, years/4 - years/100 + years/400 counts the leap days already
  // passed. For 1 March 2000, years is 399, giving 399*365 + 96 days, then 59 for January and
  // February plus 1 for the leap day.
  std::uint64_t years = time.wYear - 1601u;
  std::uint64_t days = years * 365 + years / 4 - years / 100 + years / 400 + kDaysBeforeMonth[time.wMonth - 1] +
                       (time.wMonth > 2 && is_leap(time.wYear) ? 1 : 0) + (time.wDay - 1u);
  std::uint64_t milliseconds = ((time.wHour * 60u + time.wMinute) * 60u + time.wSecond) * 1000u + time.wMilliseconds;
  return days * kTicksPerDay + milliseconds * kTicksPerMillisecond;
}

// ticks below 2^63.
SYSTEMTIME from_ticks(std::uint64_t ticks) {
  SYSTEMTIME time{};
  std::uint64_t all_days = ticks / kTicksPerDay;
  std::uint64_t milliseconds = ticks % kTicksPerDay / kTicksPerMillisecond;
  time.wDayOfWeek = static_cast<WORD>((all_days + 1) % 7);  // 1 January 1601 was a Monday

  std::uint64_t cycles = all_days / kDaysPerCycle;
  int day = static_cast<int>(all_days % kDaysPerCycle);
  // Day 146096, the last of a cycle, divides to 4 centuries. Clamped to 3, it becomes day 36524 of
  // the fourth century, which has 36525 days.
  int centuries = day / kDaysPerCentury;
  if (centuries == 4) centuries = 3;  // the last day of the cycle's leap year 400
  day -= centuries * kDaysPerCentury;
  int quads = day / kDaysPerQuad;
  day -= quads * kDaysPerQuad;
  // Day 1460 of a quad divides to 4 years. Clamped to 3, it becomes day 365 of the leap year.
  int years = day / 365;
  if (years == 4) years = 3;  // 31 December of a leap year
  day -= years * 365;
  int year = static_cast<int>(1601 + cycles * 400 + centuries * 100 + quads * 4 + years);

  // The loop walks back from December to the first month that starts on or before the day. For day
  // 59 of a leap year, March starts at 60 and February at 31, so the result is 29 February.
  int month = 12;
  while (month > 1 && day < kDaysBeforeMonth[month - 1] + (month > 2 && is_leap(year) ? 1 : 0)) --month;
  day -= kDaysBeforeMonth[month - 1] + (month > 2 && is_leap(year) ? 1 : 0);

  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day + 1);
  time.wHour = static_cast<WORD>(milliseconds / 3'600'000);
  time.wMinute = static_cast<WORD>(milliseconds / 60'000 % 60);
  time.wSecond = static_cast<WORD>(milliseconds / 1000 % 60);
  time.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
  return time;
}

std::uint64_t ticks_of(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME file_time_of(std::uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// ticks + delta when it stays a valid file time.
bool shift(std::uint64_t ticks, std::int64_t delta, std::uint64_t& out) {
  // Checking the tick first lets it be read as an int64. Each bound is tested before adding, so
  // the sum never overflows, and a negative result is refused: for example, 5 ticks shifted by
  // -10.
  if (ticks >= kFirstInvalidTick) return false;
  std::int64_t value = static_cast<std::int64_t>(ticks);
  if (delta > 0 && value > std::numeric_limits<std::int64_t>::max() - delta) return false;
  if (delta < 0 && value < -delta) return false;
  out = static_cast<std::uint64_t>(value + delta);
  return true;
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME time) {
  if (time) *time = from_ticks(platform::clock::local_now());
}

BOOL SetLocalTime(const SYSTEMTIME* time) {
  if (!time || !valid(*time)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The broadcast below is posted only after the device clock has actually been changed.
  if (!platform::clock::set_local_now(to_ticks(*time))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Programs that keep moments of their own (alarms, reminders) plan them again.
  PostMessageW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (!systemTime || !fileTime || !valid(*systemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = file_time_of(to_ticks(*systemTime));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  // Values from 2^63 up fail here because from_ticks handles only ticks below that.
  if (!fileTime || !systemTime || ticks_of(*fileTime) >= kFirstInvalidTick) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *systemTime = from_ticks(ticks_of(*fileTime));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  // The offset is asked for the instant being converted, not for the present. A result outside the
  // valid range fails as an invalid parameter.
  std::uint64_t local = 0;
  if (!fileTime || !localFileTime ||
      !shift(ticks_of(*fileTime), platform::clock::local_offset(ticks_of(*fileTime)), local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = file_time_of(local);
  return TRUE;
}

DWORD GetTickCount() { return platform::clock::tick_count(); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) platform::device::note_yield();  // drivers' busy waits are counted
  platform::clock::sleep(milliseconds);
}
