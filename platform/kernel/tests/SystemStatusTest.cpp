/*
 * Tests the system status calls. GlobalMemoryStatus takes its sizes from profile keys and falls
 * back on bad values. GetDiskFreeSpaceExW reports the host file system under the device folder.
 * SystemIdleTimerReset calls are recorded against a virtual clock.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/SystemStatus.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/kernel.h"

namespace {

constexpr DWORD mebibyte = 1u << 20;

TEST(SystemStatusTest, memory_sizes_come_from_the_profile_and_fall_back_on_bad_values) {
  struct Case {
    std::string keys;
    DWORD total_mb;
    DWORD free_mb;
    DWORD load;
  };
  // Defaults are 64 MiB total and 24 MiB free. The load is the used share in whole percent, cut
  // down: (64 - 24) * 100 / 64 = 62.5 gives 62, and (128 - 32) * 100 / 128 gives 75.
  const Case cases[] = {
      {"", 64, 24, 62},
      {"ram_total_mb = 128\nram_free_mb = 32\n", 128, 32, 75},
      {"ram_total_mb = 32\nram_free_mb = 48\n", 32, 32, 0},  // never more free than there is
      {"ram_total_mb = lots\nram_free_mb = -3\n", 64, 24, 62},
      {"ram_total_mb = 5000\nram_free_mb = 12x\n", 64, 24, 62},
  };
  // Words, negatives, trailing letters and 5000 MiB each fall back to the default. 5000 MiB is
  // 5,242,880,000 bytes, beyond a DWORD.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    platform::testing::TempDevice device;
    // Appended keys take effect only after reload_profile.
    std::ofstream(device.root() / "profile.ini", std::ios::app) << c.keys;
    platform::device::reload_profile();
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    // The call fills dwLength itself, although the caller left it zero.
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(status.dwTotalPhys, c.total_mb * mebibyte);
    EXPECT_EQ(status.dwAvailPhys, c.free_mb * mebibyte);
    EXPECT_EQ(status.dwMemoryLoad, c.load);
    // The virtual size stays 32 MiB whatever the profile holds.
    EXPECT_EQ(status.dwTotalVirtual, 32 * mebibyte);
  }
}

TEST(SystemStatusTest, disk_space_is_that_of_the_host_file_system_under_the_device_folder) {
  platform::testing::TempDevice device("pocketpc-240x320");
  struct statvfs host {};
  ASSERT_EQ(statvfs((device.fs() / "Storage Card").c_str(), &host), 0);
  // The total in bytes is the fragment size times the block count that statvfs reports.
  const ULONGLONG total = static_cast<ULONGLONG>(host.f_frsize) * host.f_blocks;
  // Names match without regard to case, a trailing backslash is accepted, and the root and a null
  // name reach the same file system.
  for (LPCWSTR folder : {u"\\Storage Card", u"\\storage card\\", u"\\", static_cast<LPCWSTR>(nullptr)}) {
    ULARGE_INTEGER available{}, size{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(folder, &available, &size, &free));
    EXPECT_EQ(size.QuadPart, total);
    EXPECT_GT(free.QuadPart, 0u);
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, size.QuadPart);
  }
  ULARGE_INTEGER size{};
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\Storage Card", nullptr, &size, nullptr)) << "every output may be left out";
  EXPECT_EQ(size.QuadPart, total);

  std::ofstream(device.fs() / "file.txt") << "x";
  // A missing folder, a file in place of a folder, a path climbing above the root and a name with
  // a colon each fail with ERROR_PATH_NOT_FOUND.
  for (LPCWSTR missing : {u"\\No Card", u"\\file.txt", u"\\..\\..", u"\\a:b"}) {
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExW(missing, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  }
}

TEST(SystemStatusTest, each_idle_timer_reset_is_counted_with_its_time) {
  platform::testing::TempDevice device;
  // The second argument is the starting tick count: after advancing by 5000, the last reset is
  // reported at 4000 + 5000 = 9000.
  platform::testing::VirtualClock clock(SYSTEMTIME{2007, 3, 1, 5, 6, 0, 0, 0}, 4000);
  // Clears both the count and the last time, so the test starts from no resets.
  platform::kernel::reset_idle_timer_record();
  EXPECT_EQ(platform::kernel::idle_timer_resets(), 0u);
  EXPECT_EQ(platform::kernel::last_idle_timer_reset(), std::nullopt);
  SystemIdleTimerReset();
  clock.advance(5000);
  SystemIdleTimerReset();
  EXPECT_EQ(platform::kernel::idle_timer_resets(), 2u);
  EXPECT_EQ(platform::kernel::last_idle_timer_reset(), 9000u);
  platform::kernel::reset_idle_timer_record();
  EXPECT_EQ(platform::kernel::idle_timer_resets(), 0u);
}

}  // namespace
