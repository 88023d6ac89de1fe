// SYSTEMTIME values for tests, written as the calendar fields they hold.
#pragma once

#include "win32/types.h"

namespace platform::testing {

// The weekday stays 0: the calls that take a SYSTEMTIME work it out themselves.
inline SYSTEMTIME system_time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(ms);
  return time;
}

}  // namespace platform::testing
