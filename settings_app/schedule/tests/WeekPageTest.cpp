// The schedule's week page: the week and row of a shown date across month ends, the alarms of
// each day and where their marks are drawn on the time line, the week stepped by pen and by
// key, and a chosen row becoming the shown date and opening the day page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_app/schedule/PanelScheduleDay.h"
#include "settings_app/schedule/PanelScheduleWeek.h"
#include "settings_app/schedule/tests/ScheduleTestSupport.h"

namespace {

using namespace schedule_test;

// The Pocket PC preset drives the page by pen taps, and the Smartphone preset drives it by keys.
constexpr const char* kPocket = "pocketpc-240x320";
constexpr const char* kSmartphone = "smartphone-176x220";

// Fields are not zero-padded, so the third of March 2024 reads "2024-3-3"; every expected string
// below is written in this form.
std::string ymd(const os::DateTime& date) {
  return std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day());
}

// Row 0 is Monday and row 6 is Sunday. For example, 2024-2-29 is a Thursday, so its Monday is 2-26
// and its row is 3. 2025-1-1 is a Wednesday, so its Monday falls in the previous year on
// 2024-12-30 and its row is 2. The case at 23:59 on Sunday 3-3 checks that the last minute still
// belongs to that week.
TEST(ScheduleWeekPage, a_shown_date_selects_its_row_of_the_week_from_monday_across_month_ends) {
  struct Case {
    os::DateTime shown;
    std::string monday;
    int row;
  };
  const Case cases[] = {
      {at(2024, 2, 26, 10), "2024-2-26", 0},   {at(2024, 2, 29, 10), "2024-2-26", 3},
      {at(2024, 3, 1, 10), "2024-2-26", 4},    {at(2024, 3, 3, 23, 59), "2024-2-26", 6},
      {at(2025, 1, 1, 0, 0), "2024-12-30", 2}, {at(2024, 3, 31, 10), "2024-3-25", 6},
  };
  ScheduleFixture fixture(kPocket);
  FormSchedule& form = fixture.open({}, at(2024, 3, 13, 10));
  for (const Case& c : cases) {
    form.set_date(c.shown);
    // Going to the day page and back makes the week page show again, so each case is read from a
    // fresh showing and not from the week left by the case before.
    form.show_page(u"day");
    form.show_page(u"week");
    EXPECT_EQ(ymd(form.week_page().week_start()), c.monday) << ymd(c.shown);
    EXPECT_EQ(form.week_page().selected_row(), c.row) << ymd(c.shown);
    EXPECT_TRUE(form.get_date().equal(c.shown)) << "showing the week leaves the date alone";
  }
}

// The shown date 3-13 is a Wednesday, so the week runs from Monday 3-11. The daily alarm's
// exception empties index 2. Friday 3-15 at index 4 holds the daily 7:00 first, then both 18:30
// alarms in model order; the identical pair is kept as two entries. The weekday alarm created on
// 3-15 appears only on Friday.
TEST(ScheduleWeekPage, each_day_lists_the_times_of_its_alarms_in_model_order_twins_included) {
  ScheduleFixture fixture(kPocket);
  Alarm daily = alarm(AlarmType::kEveryday, at(2024, 1, 1), 7, 0);
  daily.add_exception(AlarmTypeOnce(2024, 3, 13));
  FormSchedule& form = fixture.open(
      {daily, alarm(AlarmType::kDayOfWeek, at(2024, 3, 15), 18, 30), alarm(AlarmType::kOnce, at(2024, 3, 15), 18, 30)},
      at(2024, 3, 13, 10));
  form.show_page(u"week");
  using Times = PanelScheduleWeek::DayTimes;
  const std::array<Times, 7> expected = {
      Times{{7, 0}}, Times{{7, 0}}, Times{}, Times{{7, 0}}, Times{{7, 0}, {18, 30}, {18, 30}},
      Times{{7, 0}}, Times{{7, 0}},
  };
  EXPECT_EQ(form.week_page().day_times(), expected);
}

// Both alarms fall on Tuesday 3-12, which is row 1 of the week starting 3-11. Column 1 of the time
// line holds the marks.
TEST(ScheduleWeekPage, marks_of_midnight_and_one_minute_before_sit_at_the_two_ends_of_the_time_line) {
  ScheduleFixture fixture(kPocket);
  FormSchedule& form =
      fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 12), 0, 0), alarm(AlarmType::kOnce, at(2024, 3, 12), 23, 59)},
                   at(2024, 3, 14, 10));
  form.show_page(u"week");
  PanelScheduleWeek::TimeLine& line = form.week_page().time_line();
  // The sampled row below runs exactly kLineWidth pixels, so the expected string is only
  // meaningful if the cell is that wide.
  ASSERT_EQ(line.cell_size(1, 1).x, kLineWidth);
  const std::unique_ptr<skin_test::Target> shot = controls_test::grab(form);
  const liba::Point cell = line.cell_position(1, 1);
  // Marks are 8 pixels high and centred in the cell. The sample is taken one pixel below their
  // top, so it lies inside a mark rather than on its edge.
  const int top = cell.y + (line.cell_size(1, 1).y - 8) / 2;
  std::string row;
  for (int x = cell.x; x < cell.x + kLineWidth; ++x) row += shot->at(x, top + 1) == controls_test::kBlack ? 'K' : '-';
  // Half a mark in from the left edge; the last minute's mark starts 94 * 1439 / 1440 further.
  EXPECT_EQ(row, std::string(3, '-') + std::string(6, 'K') + std::string(87, '-') + std::string(4, 'K'));
}

TEST(ScheduleWeekPage, next_and_previous_step_a_week_by_pen_and_by_key_and_leave_the_date_unselected) {
  for (const char* preset : {kPocket, kSmartphone}) {
    SCOPED_TRACE(preset);
    const bool pocket = std::string(preset) == kPocket;
    ScheduleFixture fixture(preset);
    FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 21), 7, 0)}, at(2024, 3, 13, 10));
    form.show_page(u"week");
    PanelScheduleWeek& week = form.week_page();
    skinner::Control& next = *week.inner().find_control(u"btnNext");
    skinner::Control& previous = *week.inner().find_control(u"btnPrev");
    if (pocket)
      fixture.tap(ScheduleFixture::centre(next));
    else
      ScheduleFixture::press(VK_RIGHT);
    // Stepping from the week of 3-11 lands on 3-18. Index 3 of that week is Thursday 3-21, which
    // holds the single alarm.
    EXPECT_EQ(ymd(week.week_start()), "2024-3-18");
    EXPECT_EQ(week.selected_row(), -1);
    EXPECT_EQ(week.day_times()[3].size(), 1u);
    EXPECT_EQ(ymd(form.get_date()), "2024-3-13");

    if (pocket) {
      fixture.tap(ScheduleFixture::centre(previous));
      fixture.tap(ScheduleFixture::centre(previous));
    } else {
      ScheduleFixture::press(VK_LEFT);
      ScheduleFixture::press(VK_LEFT);
    }
    // Two steps back from 3-18 land on 3-4.
    EXPECT_EQ(ymd(week.week_start()), "2024-3-4");
    EXPECT_EQ(week.selected_row(), -1);
  }
}

TEST(ScheduleWeekPage, a_chosen_row_becomes_the_shown_date_and_activating_it_opens_that_day) {
  // By pen a tap chooses and opens at once; by key Down chooses and the action key opens.
  for (const char* preset : {kPocket, kSmartphone}) {
    SCOPED_TRACE(preset);
    ScheduleFixture fixture(preset);
    FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 21), 7, 0)}, at(2024, 3, 13, 10));
    form.show_page(u"week");
    PanelScheduleWeek& week = form.week_page();
    if (std::string(preset) == kPocket) {
      fixture.tap(ScheduleFixture::centre(*week.inner().find_control(u"btnNext")));
      PanelScheduleWeek::TimeLine& line = week.time_line();
      const liba::Point cell = line.cell_position(0, 3);
      // The tap lands 2 pixels into column 0 at half the row's height, which is row 3, Thursday
      // 3-21.
      fixture.tap({cell.x + 2, cell.y + line.cell_size(0, 3).y / 2});
    } else {
      ScheduleFixture::press(VK_RIGHT);
      // After stepping, no row is selected, so the first Down selects row 0 and the fourth reaches
      // row 3, Thursday 3-21.
      for (int step = 0; step < 4; ++step) ScheduleFixture::press(VK_DOWN);
      // The date already follows the chosen row before Return, while the week page is still
      // showing.
      EXPECT_EQ(ymd(form.get_date()), "2024-3-21");
      EXPECT_TRUE(week.own_visible());
      ScheduleFixture::press(VK_RETURN);
    }
    EXPECT_EQ(ymd(form.get_date()), "2024-3-21");
    EXPECT_TRUE(form.day_page().own_visible());
    EXPECT_FALSE(week.own_visible());
    // The day page lists the one alarm of 3-21, which is the model's first.
    EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
  }
}

}  // namespace
