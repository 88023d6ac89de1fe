/*
 * Tests run_application_at_time and run_application_at_wakeup against a temporary device, reading
 * the notification store back after each call. The fixture points the module path at the clock's
 * install path, so "%app_full_name%" expands to kClock, and puts it back when the test ends. A
 * later time registration replaces the earlier one, a missing moment clears it, repeated wake-up
 * registrations leave a single entry, and a path with a wildcard fails with nothing stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/Module.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/TempDevice.h"
#include "scheduling/StartRegistration.h"
#include "win32/notify.h"

namespace {

using platform::notify::Registrations;

const std::u16string kClock = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

os::DateTime at(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  // Fields in SYSTEMTIME order: year, month, day of week (left 0), day, hour, minute, then zero
  // seconds and milliseconds.
  return os::DateTime(SYSTEMTIME{year, month, 0, day, hour, minute, 0, 0});
}

class StartRegistration : public ::testing::Test {
 protected:
  StartRegistration() { platform::kernel::set_module_path_for_testing(kClock); }
  // Clears the test path so no later test expands "%app_full_name%" to kClock.
  ~StartRegistration() override { platform::kernel::set_module_path_for_testing(std::nullopt); }

  // A failed read fails the test but still returns an empty Registrations, so the comparison that
  // follows also fails.
  static Registrations stored() {
    Registrations registrations;
    EXPECT_TRUE(platform::notify::read(registrations));
    return registrations;
  }

  platform::testing::TempDevice device_;
};

TEST_F(StartRegistration, the_next_start_is_registered_for_the_expanded_program_and_cleared_with_no_moment) {
  const os::DateTime first = at(2030, 12, 12, 7, 0);
  const os::DateTime second = at(2030, 12, 13, 6, 45);
  EXPECT_TRUE(run_application_at_time(u"%app_full_name%", first));
  EXPECT_TRUE(run_application_at_time(u"%app_full_name%", second));
  // The first member holds the time registrations and the second the wake-up ones; only the second
  // moment survives.
  EXPECT_EQ(stored(), (Registrations{{{kClock, second.ticks()}}, {}}));
  EXPECT_TRUE(run_application_at_time(u"%app_full_name%", std::nullopt));
  EXPECT_EQ(stored(), Registrations{});
}

TEST_F(StartRegistration, registering_the_wake_up_again_and_again_leaves_exactly_one) {
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(run_application_at_wakeup(u"%app_full_name%", true));
  // Three rounds, one stored wake-up entry.
  EXPECT_EQ(stored(), (Registrations{{}, {{kClock, NOTIFICATION_EVENT_WAKEUP}}}));
}

TEST_F(StartRegistration, the_close_sequence_clears_both_registrations) {
  ASSERT_TRUE(run_application_at_wakeup(u"%app_full_name%", true));
  ASSERT_TRUE(run_application_at_time(u"%app_full_name%", at(2030, 12, 12, 7, 0)));
  EXPECT_TRUE(run_application_at_wakeup(u"%app_full_name%", false));
  EXPECT_TRUE(run_application_at_time(u"%app_full_name%", std::nullopt));
  EXPECT_EQ(stored(), Registrations{});
}

TEST_F(StartRegistration, a_path_the_device_cannot_hold_is_reported_as_a_failure) {
  // The '*' makes the expanded path one the device cannot hold, so even clearing the wake-up
  // reports failure.
  platform::kernel::set_module_path_for_testing(u"\\Program Files\\Bell*wick.exe");
  EXPECT_FALSE(run_application_at_time(u"%app_full_name%", at(2030, 12, 12, 7, 0)));
  EXPECT_FALSE(run_application_at_wakeup(u"%app_full_name%", true));
  EXPECT_FALSE(run_application_at_wakeup(u"%app_full_name%", false));
  EXPECT_EQ(stored(), Registrations{});
}

}  // namespace
