/*
 * Runs the calendar form on each device profile: the keys move the chosen day and the left soft
 * key applies it, and cancel gives back the starting date.
 */
#include <gtest/gtest.h>

#include "platform/testing/support/Times.h"
#include "settings_app/options/FormCalendar.h"
#include "settings_app/options/tests/OptionsTestSupport.h"

namespace {

os::DateTime at(int year, int month, int day, int hour, int minute) {
  return os::DateTime(platform::testing::system_time(year, month, day, hour, minute, 0));
}

std::string day_of(const os::DateTime& date) {
  return std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day());
}

class FormCalendarTest : public options_test::OptionsFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  FormCalendarTest() : OptionsFixture(GetParam()) {}
};

TEST_P(FormCalendarTest, the_calendars_keys_move_the_day_and_the_left_soft_key_applies_it_keeping_the_time) {
  // 2024 is a leap year: two rights go from 28 Feb through 29 Feb to 1 Mar, and a down adds a
  // week, giving 8 Mar at 07:45.
  const os::DateTime start = at(2024, 2, 28, 7, 45);
  FormCalendar& form = open<FormCalendar>(start);
  options_test::run_modal(form, [] {
    for (UINT key : {VK_RIGHT, VK_RIGHT, VK_DOWN}) options_test::press(key);
    options_test::press(VK_F1);
  });
  EXPECT_EQ(day_of(form.get_date()), "2024-3-8");
  EXPECT_EQ(form.get_date().hour(), 7);
  EXPECT_EQ(form.get_date().minute(), 45);
}

TEST_P(FormCalendarTest, cancel_gives_back_the_starting_date_to_the_tick) {
  const os::DateTime start = at(2024, 2, 28, 7, 45);
  FormCalendar& form = open<FormCalendar>(start);
  // F2 is the cancel soft key, so nothing moved and the ticks must match exactly.
  options_test::run_modal(form, [] { options_test::press(VK_F2); });
  EXPECT_EQ(form.get_date().ticks(), start.ticks());
}

INSTANTIATE_TEST_SUITE_P(Profiles, FormCalendarTest,
                         ::testing::Values(options_test::kSmartphone, options_test::kPocket));

}  // namespace
