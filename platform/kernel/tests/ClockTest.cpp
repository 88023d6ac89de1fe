/*
 * Tests the device clock across processes and time zones. An offset set here must reach a child
 * process and go away on reset, and a failed write must leave no clock file behind. An offset file
 * swapped in by another writer must apply on the next read. Local time must follow the profile's
 * zone, including a host rule with daylight saving. The profile's tick offset must shift the tick
 * count with 32-bit wrap-around, and Sleep must wait at least the time asked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Times.h"
#include "win32/kernel.h"

namespace {

namespace clock = platform::clock;
using platform::testing::run_for_output;
using platform::testing::system_time;
using platform::testing::TempDevice;
using platform::testing::test_program;

constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerHour = 3600 * kTicksPerSecond;

// Returns the host's real time in file-time ticks. The constant is the tick count from 1 January
// 1601 to the Unix epoch, and nanoseconds are cut to 100 ns units.
std::int64_t host_utc_ticks() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return 116'444'736'000'000'000 + now.tv_sec * kTicksPerSecond + now.tv_nsec / 100;
}

std::uint64_t ticks_of(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::uint64_t ticks_of(const SYSTEMTIME& time) {
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &ft));
  return ticks_of(ft);
}

// Appends, so earlier profile lines stay, and calls set_root again after writing and before the
// value is used.
void set_profile_value(const TempDevice& device, const std::string& key, const std::string& value) {
  std::ofstream(device.root() / "profile.ini", std::ios::app) << key << " = " << value << "\n";
  platform::device::set_root(device.root());
}

// Writes state/clock the way another process does: a temporary file renamed over it.
void write_clock_file(const TempDevice& device, const std::string& content) {
  std::filesystem::path temporary = device.state() / "clock.writer.tmp";
  std::ofstream(temporary) << content;
  // The rename replaces the old file in one step, so a reader sees either the old content or the
  // new, never a partial file.
  std::filesystem::rename(temporary, device.state() / "clock");
}

// The child prints whole seconds only, so callers compare with a tolerance.
std::int64_t printed_ticks(const std::string& output) {
  SYSTEMTIME t{};
  unsigned y, mo, d, h, mi, s;
  EXPECT_EQ(std::sscanf(output.c_str(), "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s), 6) << output;
  t = system_time(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), static_cast<int>(h),
                  static_cast<int>(mi), static_cast<int>(s));
  return static_cast<std::int64_t>(ticks_of(t));
}

TEST(Clock, a_device_offset_set_here_is_seen_by_a_second_process) {
  TempDevice device;
  std::int64_t target = static_cast<std::int64_t>(ticks_of(system_time(2031, 5, 17, 6, 30)));
  ASSERT_TRUE(clock::set_local_now(static_cast<std::uint64_t>(target)));
  EXPECT_NE(clock::device_offset_ms(), 0);

  std::optional<std::string> output = run_for_output({test_program("clock_print")});
  ASSERT_TRUE(output);
  std::int64_t seen = printed_ticks(*output);
  // The seen time may trail the target by under a second because of truncation, and lead it by up
  // to 10 seconds for the child's start-up.
  EXPECT_GE(seen, target - kTicksPerSecond) << *output;
  EXPECT_LE(seen, target + 10 * kTicksPerSecond) << *output;

  ASSERT_TRUE(clock::reset_device_offset());
  output = run_for_output({test_program("clock_print")});
  ASSERT_TRUE(output);
  // After the reset the child must report more than a year before the 2031 target, which holds
  // only while the host clock reads earlier than May 2030.
  EXPECT_LT(printed_ticks(*output), target - 365 * 24 * kTicksPerHour) << "back to host time: " << *output;
}

TEST(Clock, setting_the_clock_fails_when_the_state_folder_cannot_take_the_file) {
  TempDevice device;
  // A folder where the clock file should be: the rename over it fails.
  std::filesystem::create_directories(device.state() / "clock" / "blocker");
  EXPECT_FALSE(clock::set_local_now(ticks_of(system_time(2031, 5, 17, 6, 30))));
  EXPECT_EQ(clock::device_offset_ms(), 0);
  // rfind at position 0 tests for a prefix: no entry whose name starts with "clock." may remain in
  // the state folder.
  for (const auto& entry : std::filesystem::directory_iterator(device.state()))
    EXPECT_NE(entry.path().filename().string().rfind("clock.", 0), 0u) << "left behind: " << entry.path();
}

TEST(Clock, an_offset_file_replaced_by_another_writer_applies_at_once) {
  TempDevice device;
  // A file without a trailing newline still parses, and content that is not a number reads as no
  // offset.
  struct Case {
    const char* content;
    std::int64_t offset_ms;
  } cases[] = {{"86400000\n", 86'400'000},
               {"-3600000\n", -3'600'000},
               {"86400001", 86'400'001},
               {"not a number\n", 0},
               {"5000", 5000}};
  for (const Case& c : cases) {
    write_clock_file(device, c.content);
    EXPECT_EQ(clock::device_offset_ms(), c.offset_ms) << c.content;
    // utc_now minus the host's real time must equal the file's offset to within one second.
    std::int64_t difference = static_cast<std::int64_t>(clock::utc_now()) - host_utc_ticks();
    EXPECT_NEAR(static_cast<double>(difference), static_cast<double>(c.offset_ms * kTicksPerMillisecond),
                static_cast<double>(kTicksPerSecond))
        << c.content;
  }
  std::filesystem::remove(device.state() / "clock");
  EXPECT_EQ(clock::device_offset_ms(), 0);
}

// Sets TZ for the object's lifetime, then restores the previous value or unsets it. tzset runs
// each time so the C library rereads the zone.
class HostZone {
 public:
  explicit HostZone(const char* rule) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~HostZone() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(Clock, set_local_now_gives_that_local_time_in_every_zone) {
  HostZone host_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 01:30 CEST, an hour before the change back to CET: the offset at the first guess of the UTC
  // instant (01:30 UTC, after the change) is not the one of the answer (23:30 UTC the day before).
  std::uint64_t target = ticks_of(system_time(2030, 10, 27, 1, 30));
  // "host" uses the HostZone rule above, and each zone gets a fresh device.
  for (const char* zone : {"UTC", "+05:30", "-08:00", "host"}) {
    TempDevice device;
    set_profile_value(device, "time_zone", zone);
    ASSERT_TRUE(clock::set_local_now(target)) << zone;
    // local_now is read after the set, so the error can only be a small positive delay.
    std::int64_t error = static_cast<std::int64_t>(clock::local_now() - target);
    EXPECT_GE(error, 0) << zone;
    EXPECT_LT(error, kTicksPerSecond) << zone;
  }
}

TEST(Clock, the_host_zone_takes_the_host_offset_of_each_instant) {
  TempDevice device;
  HostZone zone("CET-1CEST,M3.5.0,M10.5.0/3");  // a rule string: no zone database needed
  // M3.5.0 with no time means 02:00 local on the last Sunday of March, which is 01:00 UTC under
  // CET. So 00:59 UTC is still +1 and 01:00 UTC is already +2.
  struct Case {
    SYSTEMTIME utc;
    std::int64_t hours;
  } cases[] = {{system_time(2030, 1, 15, 12, 0), 1},
               {system_time(2030, 7, 15, 12, 0), 2},
               {system_time(2030, 3, 31, 0, 59), 1},  // the minute before the change
               {system_time(2030, 3, 31, 1, 0), 2}};  // the change (01:00 UTC)
  for (const Case& c : cases) {
    // Both local_offset and FileTimeToLocalFileTime must use the offset of the instant itself.
    EXPECT_EQ(clock::local_offset(ticks_of(c.utc)), c.hours * kTicksPerHour) << c.utc.wMonth << "/" << c.utc.wDay;
    FILETIME utc{}, local{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(static_cast<std::int64_t>(ticks_of(local) - ticks_of(utc)), c.hours * kTicksPerHour)
        << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
  }
}

TEST(Clock, the_profile_tick_offset_shifts_the_tick_count_modulo_2_pow_32) {
  for (const char* offset : {"4294967000", "-5000", "123456789012"}) {
    TempDevice device;
    std::uint32_t before = clock::tick_count();
    set_profile_value(device, "tick_offset", offset);
    std::uint32_t after = GetTickCount();
    // The expected shift is the offset cut to 32 bits: -5000 becomes 2^32 - 5000, and 123456789012
    // loses its high bits.
    std::uint32_t shift = static_cast<std::uint32_t>(std::stoll(offset));
    // Unsigned subtraction wraps around. With before at 100000, the -5000 offset and no delay,
    // after is 95000 and the difference is 0; any delay under a second passes.
    EXPECT_LT(static_cast<std::uint32_t>(after - before - shift), 1000u) << offset;
  }
}

TEST(Clock, sleep_waits_at_least_the_time_asked) {
  auto start = std::chrono::steady_clock::now();
  std::uint32_t ticks_before = GetTickCount();
  Sleep(30);
  // Both the host's steady clock and the device tick count must advance by at least the 30 ms
  // asked.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_GE(GetTickCount() - ticks_before, 30u);
}

}  // namespace
