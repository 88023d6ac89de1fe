/*
 * Tests that a VirtualClock holds the process's time: local time and the tick count move only
 * through advance, set_local and Sleep, the tick count wraps at 32 bits, Sleep returns at once,
 * concurrent sleeps add up exactly, and the device clock offset comes back once the clock is
 * destroyed. Each test makes its TempDevice before the clock, whose UTC offset comes from the
 * profile's time zone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Times.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/kernel.h"

namespace {

using platform::testing::system_time;
using platform::testing::TempDevice;
using platform::testing::VirtualClock;

// Every field of GetLocalTime, the day of the week included, goes into one string, so one
// comparison checks the date and the weekday the clock derived.
std::string local_text() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
  return buffer;
}

TEST(VirtualClock, time_stands_still_until_advanced_and_then_crosses_midnight) {
  TempDevice device;
  VirtualClock clock(system_time(2024, 2, 28, 23, 59, 59, 500));
  EXPECT_EQ(local_text(), "2024-02-28 23:59:59.500 dow 3");
  EXPECT_EQ(local_text(), "2024-02-28 23:59:59.500 dow 3");
  // 23:59:59.500 plus 1000 ms crosses midnight into the leap day 2024-02-29; one more day then
  // lands on March 1.
  clock.advance(1000);
  EXPECT_EQ(local_text(), "2024-02-29 00:00:00.500 dow 4");
  clock.advance(24 * 3600 * 1000);
  EXPECT_EQ(local_text(), "2024-03-01 00:00:00.500 dow 5");
}

TEST(VirtualClock, tick_count_wraps_at_32_bits) {
  TempDevice device;
  // Traced: 0xFFFFFF00 + 0xFF = 0xFFFFFFFF, + 1 wraps to 0, and Sleep(0x105) gives 0x105; the
  // total elapsed is 0x205.
  VirtualClock clock(system_time(2024, 1, 1, 0, 0), 0xFFFFFF00u);
  std::uint32_t before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFF00u);
  clock.advance(0xFF);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  clock.advance(1);
  EXPECT_EQ(GetTickCount(), 0u);
  Sleep(0x105);
  EXPECT_EQ(GetTickCount(), 0x105u);
  // Elapsed time across the wrap is the unsigned difference.
  EXPECT_EQ(GetTickCount() - before, 0x205u);
}

TEST(VirtualClock, sleep_advances_virtual_time_and_returns_at_once) {
  TempDevice device;
  VirtualClock clock(system_time(2024, 6, 1, 7, 0), 1000);
  auto start = std::chrono::steady_clock::now();
  // One virtual hour: the tick count goes from 1000 to 3,601,000.
  Sleep(3'600'000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(local_text(), "2024-06-01 08:00:00.000 dow 6");
  EXPECT_EQ(GetTickCount(), 3'601'000u);
}

TEST(VirtualClock, set_local_jumps_the_date_but_not_the_tick_count) {
  TempDevice device;
  VirtualClock clock(system_time(2024, 6, 1, 7, 0), 500);
  EXPECT_TRUE(clock.set_local(system_time(2031, 12, 31, 23, 0)));
  EXPECT_EQ(local_text(), "2031-12-31 23:00:00.000 dow 3");
  EXPECT_EQ(GetTickCount(), 500u);
  // 2031 is not a leap year, so February 29 is refused and the time stays as it was.
  EXPECT_FALSE(clock.set_local(system_time(2031, 2, 29, 0, 0)));
  EXPECT_EQ(local_text(), "2031-12-31 23:00:00.000 dow 3");
  EXPECT_THROW(VirtualClock(system_time(2024, 1, 1, 24, 0)), std::invalid_argument);
}

TEST(VirtualClock, the_device_offset_applies_again_only_after_the_clock_is_gone) {
  TempDevice device;
  SYSTEMTIME far = system_time(2040, 1, 1, 0, 0);
  FILETIME far_ticks{};
  ASSERT_TRUE(SystemTimeToFileTime(&far, &far_ticks));
  // The device clock is set to 2040 first; it is hidden while the clock lives and seen again after
  // its scope ends.
  ASSERT_TRUE(
      platform::clock::set_local_now((std::uint64_t{far_ticks.dwHighDateTime} << 32) | far_ticks.dwLowDateTime));
  {
    VirtualClock clock(system_time(2024, 6, 1, 7, 0));
    EXPECT_EQ(local_text(), "2024-06-01 07:00:00.000 dow 6");
  }
  EXPECT_EQ(local_text().substr(0, 10), "2040-01-01");
}

TEST(VirtualClock, threads_sleeping_at_once_lose_no_time) {
  TempDevice device;
  VirtualClock clock(system_time(2024, 1, 1, 0, 0));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i) Sleep(1);
    });
  for (std::thread& thread : threads) thread.join();
  // 8 threads × 1000 sleeps of 1 ms give 8000; an advance lost between threads would leave less.
  EXPECT_EQ(GetTickCount(), 8000u);
  EXPECT_EQ(local_text(), "2024-01-01 00:00:08.000 dow 1");
}

}  // namespace
