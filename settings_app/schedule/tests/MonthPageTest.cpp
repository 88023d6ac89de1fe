// The schedule's month page: the grid of a month (first weekday, days, weeks) and the cell of
// each day, the days that have alarms, the arrows crossing into the neighbouring months, the
// month stepped by its buttons, and a chosen day opening the day page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_app/schedule/PanelScheduleDay.h"
#include "settings_app/schedule/PanelScheduleMonth.h"
#include "settings_app/schedule/tests/ScheduleTestSupport.h"

namespace {

using namespace schedule_test;

constexpr const char* kPocket = "pocketpc-240x320";
constexpr const char* kSmartphone = "smartphone-176x220";

std::string ymd(const os::DateTime& date) {
  return std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day());
}

std::string cell_text(const liba::Point& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

TEST(ScheduleMonthPage, a_month_has_its_weeks_as_columns_and_every_day_selects_its_own_cell) {
  struct Case {
    int year, month;
    int first_weekday, days, weeks;
  };
  const Case cases[] = {
      {2024, 2, 3, 29, 5},   // leap February, from Thursday
      {2008, 2, 4, 29, 5},   // leap February, from Friday
      {2021, 2, 0, 28, 4},   // four whole weeks
      {2024, 12, 6, 31, 6},  // from Sunday: a sixth column
      {2024, 3, 4, 31, 5},
  };
  ScheduleFixture fixture(kPocket);
  FormSchedule& form = fixture.open({}, at(2024, 3, 13, 10));
  PanelScheduleMonth::MonthCalendar& calendar = form.month_page().calendar();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    form.set_date(at(c.year, c.month, 1, 10));
    form.month_page().update(true);
    EXPECT_EQ(calendar.first_weekday(), c.first_weekday);
    EXPECT_EQ(calendar.days(), c.days);
    EXPECT_EQ(calendar.weeks(), c.weeks);
    EXPECT_EQ(calendar.column_count(), c.weeks + 1);
    for (int day = 1; day <= c.days; ++day) {
      form.set_date(at(c.year, c.month, day, 10));
      form.month_page().update(false);
      const liba::Point cell = calendar.get_position();
      ASSERT_TRUE(calendar.is_valid_cell(cell.x, cell.y)) << day;
      EXPECT_EQ(calendar.day_of_cell(cell.x, cell.y), day);
      EXPECT_EQ(cell.y, at(c.year, c.month, day).day_of_week()) << day;
    }
  }
}

TEST(ScheduleMonthPage, days_count_their_alarms_and_an_exception_day_counts_none) {
  ScheduleFixture fixture(kPocket);
  Alarm daily = alarm(AlarmType::kEveryday, at(2024, 1, 1), 7, 0);
  daily.add_exception(AlarmTypeOnce(2024, 3, 13));
  FormSchedule& form = fixture.open(
      {daily, alarm(AlarmType::kOnce, at(2024, 3, 20), 8, 0), alarm(AlarmType::kOnce, at(2024, 4, 13), 8, 0)},
      at(2024, 3, 13, 10));
  form.show_page(u"month");
  const std::vector<int>& counts = form.month_page().calendar().counts();
  ASSERT_EQ(counts.size(), 31u);
  EXPECT_EQ(counts[11], 1);
  EXPECT_EQ(counts[12], 0);
  EXPECT_EQ(counts[19], 2);
}

TEST(ScheduleMonthPage, the_arrows_step_through_the_days_and_cross_into_the_neighbouring_months) {
  // March 2024 starts on a Friday: five week columns, 31 in (5, 6); February has five columns too.
  struct Case {
    liba::Point from;
    UINT key;
    int month_shown;
    liba::Point to;
    std::string date;
  };
  const Case cases[] = {
      {{5, 2}, VK_RIGHT, 3, {1, 3}, "2024-2-29"},  // last column, a row below: a dimmed day
      {{5, 6}, VK_RIGHT, 4, {1, 0}, "2024-4-1"},   // the very last cell
      {{1, 0}, VK_LEFT, 2, {5, 6}, "2024-3-3"},    // the very first cell: February's last, a March day
      {{1, 3}, VK_LEFT, 3, {5, 2}, "2024-3-27"},   // first column, a row above
      {{3, 6}, VK_DOWN, 3, {4, 0}, "2024-3-18"},   // Sunday to Monday
      {{5, 6}, VK_DOWN, 4, {1, 0}, "2024-4-1"},    // past the last column
      {{2, 0}, VK_UP, 3, {1, 6}, "2024-3-3"},      // Monday to Sunday
      {{1, 0}, VK_UP, 2, {5, 6}, "2024-3-3"},      // before the first column
      {{2, 2}, VK_RIGHT, 3, {3, 2}, "2024-3-13"},  // inside: the grid's own move
  };
  ScheduleFixture fixture(kSmartphone);
  FormSchedule& form = fixture.open({}, at(2024, 3, 13, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(cell_text(c.from) + " key " + std::to_string(c.key));
    form.set_date(at(2024, 3, 13, 10));
    form.show_page(u"day");
    form.show_page(u"month");
    PanelScheduleMonth::MonthCalendar& calendar = form.month_page().calendar();
    calendar.set_position(c.from.x, c.from.y);
    ScheduleFixture::press(c.key);
    EXPECT_EQ(form.month_page().shown_month().month(), c.month_shown);
    EXPECT_EQ(cell_text(calendar.get_position()), cell_text(c.to));
    EXPECT_EQ(ymd(form.get_date()), c.date);
  }
}

TEST(ScheduleMonthPage, another_month_by_its_buttons_leaves_no_cell_selected_until_a_day_is_chosen) {
  for (const char* preset : {kPocket, kSmartphone}) {
    SCOPED_TRACE(preset);
    const bool pocket = std::string(preset) == kPocket;
    ScheduleFixture fixture(preset);
    FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 4, 10), 7, 0)}, at(2024, 3, 13, 10));
    form.show_page(u"month");
    PanelScheduleMonth& month = form.month_page();
    if (pocket)
      fixture.tap(ScheduleFixture::centre(*month.inner().find_control(u"btnNext")));
    else
      month.on_click_broadcast(month.inner().find_control(u"btnNext"), {});
    EXPECT_EQ(month.shown_month().month(), 4);
    EXPECT_EQ(cell_text(month.calendar().get_position()), "-1,-1");
    EXPECT_EQ(ymd(form.get_date()), "2024-3-13");

    // 10 April 2024 is the Wednesday of the second week. By pen a tap chooses and opens; by
    // key the arrows choose and the action key opens.
    PanelScheduleMonth::MonthCalendar& calendar = month.calendar();
    if (pocket) {
      fixture.tap(ScheduleFixture::centre_of_cell(calendar, 2, 2));
    } else {
      ScheduleFixture::press(VK_DOWN);
      EXPECT_EQ(ymd(form.get_date()), "2024-4-1");
      for (int step = 0; step < 9; ++step) ScheduleFixture::press(VK_DOWN);
      EXPECT_TRUE(month.own_visible());
      ScheduleFixture::press(VK_RETURN);
    }
    EXPECT_EQ(ymd(form.get_date()), "2024-4-10");
    EXPECT_TRUE(form.day_page().own_visible());
    EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
  }
}

TEST(ScheduleMonthPage, the_column_of_day_names_cannot_be_chosen) {
  ScheduleFixture fixture(kPocket);
  FormSchedule& form = fixture.open({}, at(2024, 3, 13, 10));
  form.show_page(u"month");
  PanelScheduleMonth::MonthCalendar& calendar = form.month_page().calendar();
  fixture.tap(ScheduleFixture::centre_of_cell(calendar, 0, 4));
  EXPECT_EQ(cell_text(calendar.get_position()), "3,2");
  EXPECT_EQ(ymd(form.get_date()), "2024-3-13");
  EXPECT_TRUE(form.month_page().own_visible());
}

}  // namespace
