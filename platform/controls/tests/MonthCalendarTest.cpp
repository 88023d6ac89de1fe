// The month calendar as a child of a form: its messages, keys, taps, locale texts and
// colours, with its geometry taken from the size it asks for.
#include <gtest/gtest.h>

#include <functional>

#include "platform/controls/tests/CommonControlsTestSupport.h"

namespace {

using namespace controls_test;

// MonthCalendarTest adds nothing to ControlsFixture; each test builds its calendar with
// calendar_at.
class MonthCalendarTest : public ControlsFixture {};

TEST_F(MonthCalendarTest, set_cursel_keeps_a_valid_date_with_its_time_and_refuses_an_invalid_one) {
  HWND calendar = calendar_at(10, 10);
  struct Case {
    const char* name;
    SYSTEMTIME given;
    bool taken;
  } cases[] = {
      {"a leap day, with its time of day", system_time(2024, 2, 29, 13, 45, 10, 500), true},
      {"the last day of a year", system_time(2023, 12, 31), true},
      {"the first day of the range", system_time(1601, 1, 1), true},
      {"the last moment of the range", system_time(30827, 12, 31, 23, 59, 59, 999), true},
      {"29 February of a common year", system_time(2023, 2, 29), false},
      {"29 February of a century that is not a leap year", system_time(1900, 2, 29), false},
      {"31 April", system_time(2024, 4, 31), false},
      {"month 0", system_time(2024, 0, 10), false},
      {"month 13", system_time(2024, 13, 10), false},
      {"day 0", system_time(2024, 3, 0), false},
      {"day 32", system_time(2024, 1, 32), false},
      {"the year before the range", system_time(1600, 12, 31), false},
      {"the year after the range", system_time(30828, 1, 1), false},
      {"hour 24", system_time(2024, 3, 1, 24), false},
      {"minute 60", system_time(2024, 3, 1, 0, 60), false},
      {"second 60", system_time(2024, 3, 1, 0, 0, 60), false},
      {"a thousand milliseconds", system_time(2024, 3, 1, 0, 0, 0, 1000), false},
  };
  // Before each case this valid selection is set, so a refused date must leave exactly this value.
  const SYSTEMTIME before = system_time(2020, 6, 15, 8, 9, 10, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(select(calendar, before));
    SYSTEMTIME given = c.given;
    given.wDayOfWeek = 6;  // a wrong weekday is not taken over
    EXPECT_EQ(select(calendar, given), c.taken);
    EXPECT_EQ(describe(selection(calendar)), expected(c.taken ? c.given : before));
  }
  // With a null pointer, each of these messages returns FALSE.
  EXPECT_FALSE(SendMessageW(calendar, MCM_SETCURSEL, 0, 0));
  EXPECT_FALSE(SendMessageW(calendar, MCM_GETCURSEL, 0, 0));
  EXPECT_FALSE(SendMessageW(calendar, MCM_GETMINREQRECT, 0, 0));
  EXPECT_FALSE(SendMessageW(calendar, MCM_GETTODAY, 0, 0));
}

TEST_F(MonthCalendarTest, a_new_calendar_selects_now_and_today_follows_the_clock_until_set) {
  HWND calendar = calendar_at(10, 10);
  EXPECT_EQ(describe(selection(calendar)), expected(now()));
  auto today = [&] {
    SYSTEMTIME out{};
    EXPECT_TRUE(SendMessageW(calendar, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&out)));
    return describe(out);
  };
  // The fixture clock starts on 14 March 2024, and 14 hours later it reads the 15th, so it starts
  // at 10:00 or later.
  EXPECT_EQ(today(), expected(system_time(2024, 3, 14)));
  clock_.advance(14 * 3600 * 1000);  // past midnight
  EXPECT_EQ(today(), expected(system_time(2024, 3, 15)));
  EXPECT_EQ(describe(selection(calendar)), expected(now()));

  // Once set, today stays at 1 January 2000 while the clock runs on. An invalid date is refused
  // and keeps it.
  SYSTEMTIME set = system_time(2000, 1, 1, 9);
  EXPECT_TRUE(SendMessageW(calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&set)));
  clock_.advance(24 * 3600 * 1000);
  EXPECT_EQ(today(), expected(system_time(2000, 1, 1)));
  SYSTEMTIME invalid = system_time(2001, 2, 29);
  EXPECT_FALSE(SendMessageW(calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&invalid)));
  EXPECT_EQ(today(), expected(system_time(2000, 1, 1)));
  // A null pointer returns today to the clock, which after 14 + 24 hours reads 16 March.
  EXPECT_TRUE(SendMessageW(calendar, MCM_SETTODAY, 0, 0));
  EXPECT_EQ(today(), expected(system_time(2024, 3, 16)));
}

TEST_F(MonthCalendarTest, colours_are_kept_by_index_and_an_unknown_index_is_refused) {
  HWND calendar = calendar_at(10, 10);
  auto colour = [&](WPARAM index) { return static_cast<COLORREF>(SendMessageW(calendar, MCM_GETCOLOR, index, 0)); };
  EXPECT_EQ(colour(MCSC_BACKGROUND), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(colour(MCSC_MONTHBK), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(colour(MCSC_TEXT), RGB(0, 0, 0));
  EXPECT_EQ(colour(MCSC_TITLETEXT), RGB(0xFF, 0xFF, 0xFF));
  COLORREF title = colour(MCSC_TITLEBK);
  EXPECT_GT(GetBValue(title), 0x60);
  EXPECT_LT(GetRValue(title), 0x40);
  EXPECT_LT(GetGValue(title), 0x40);
  COLORREF trailing = colour(MCSC_TRAILINGTEXT);
  EXPECT_TRUE(GetRValue(trailing) == GetGValue(trailing) && GetGValue(trailing) == GetBValue(trailing) &&
              GetRValue(trailing) > 0x40 && GetRValue(trailing) < 0xC0);

  // MCM_SETCOLOR returns the colour it replaced.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(calendar, MCM_SETCOLOR, MCSC_TITLEBK, RGB(1, 2, 3))), title);
  EXPECT_EQ(colour(MCSC_TITLEBK), RGB(1, 2, 3));
  // Index 6 is not one of the colour indices, so setting and reading it both give CLR_INVALID.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(calendar, MCM_SETCOLOR, 6, RGB(1, 2, 3))), CLR_INVALID);
  EXPECT_EQ(colour(6), CLR_INVALID);
}

TEST_F(MonthCalendarTest, the_minimum_size_holds_nine_rows_and_seven_columns_and_grows_with_dpi_and_border) {
  HWND bordered = calendar_at(0, 0);
  HWND plain = calendar_at(0, 0, 0);
  auto need = [](HWND calendar) {
    RECT rect{-1, -1, -1, -1};
    EXPECT_TRUE(SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    return rect;
  };
  RECT with_border = need(bordered), without = need(plain);
  // The border adds one pixel on each side, so 2 in each direction.
  EXPECT_EQ(with_border.right, without.right + 2);
  EXPECT_EQ(with_border.bottom, without.bottom + 2);
  EXPECT_EQ(without.right % 7, 0);
  EXPECT_EQ(without.bottom % 9, 0);
  // A row holds a line of the nine-point font with room around it, a column two digits or
  // a day name.
  EXPECT_GT(without.bottom / 9, 12);
  // Each column fits at least three characters of 6 pixels.
  EXPECT_GE(without.right / 7, 3 * 6);
  // 176 is the width of the narrowest profile, smartphone-176x220.
  EXPECT_LE(with_border.right, 176) << "fits the narrowest screen";

  // Doubling the dpi to 192 on a wider screen doubles both measures of the unbordered calendar.
  set_profile_value("screen_width", "480");
  set_profile_value("screen_dpi", "192");
  RECT doubled = need(plain);
  EXPECT_EQ(doubled.right, 2 * without.right);
  EXPECT_EQ(doubled.bottom, 2 * without.bottom);
}

TEST_F(MonthCalendarTest, on_a_screen_too_narrow_for_the_day_names_they_shrink_to_letters) {
  HWND calendar = calendar_at(0, 0);
  // Counts runs of the title background colour along the middle of row 1, the day names, from
  // column 0 to the end of column 6.
  auto name_glyphs = [&] {
    InvalidateRect(calendar, nullptr, FALSE);
    pump();
    Grid grid = grid_of(calendar);
    RECT names = grid.cell(1, 0);
    return ink_runs(calendar, (names.top + names.bottom) / 2, names.left, grid.cell(1, 6).right,
                    static_cast<COLORREF>(SendMessageW(calendar, MCM_GETCOLOR, MCSC_TITLEBK, 0)));
  };
  // Three letters in each of seven names give 21 runs. At width 150 only one letter is left per
  // name.
  EXPECT_EQ(name_glyphs(), 7 * 3);
  set_profile_value("screen_width", "150");
  RECT need{0, 0, 0, 0};
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  EXPECT_LE(need.right, 150);
  SetWindowPos(calendar, nullptr, 0, 0, need.right, need.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(name_glyphs(), 7);
}

// Home and End go to the month's first and last day. Page Down from 31 January lands on 29
// February, and the next Page Down on 29 March, because the day that was cut stays cut.
TEST_F(MonthCalendarTest, keys_move_the_selected_day_within_the_range_and_keep_its_time) {
  HWND calendar = calendar_at(10, 10);
  SetFocus(calendar);
  struct Case {
    const char* name;
    SYSTEMTIME from;
    std::vector<UINT> keys;
    SYSTEMTIME to;
  } cases[] = {
      {"right over a month's end", system_time(2024, 1, 31), {VK_RIGHT}, system_time(2024, 2, 1)},
      {"left over a year's start", system_time(2024, 1, 1), {VK_LEFT}, system_time(2023, 12, 31)},
      {"down a week over a leap day", system_time(2024, 2, 26), {VK_DOWN}, system_time(2024, 3, 4)},
      {"up a week", system_time(2024, 3, 4), {VK_UP, VK_UP}, system_time(2024, 2, 19)},
      {"page down cuts the day to a leap February, once",
       system_time(2024, 1, 31),
       {VK_NEXT, VK_NEXT},
       system_time(2024, 3, 29)},
      {"page up cuts the day to a common February", system_time(2023, 3, 31), {VK_PRIOR}, system_time(2023, 2, 28)},
      {"page down over a year's end", system_time(2024, 12, 15), {VK_NEXT}, system_time(2025, 1, 15)},
      {"home", system_time(2024, 2, 17), {VK_HOME}, system_time(2024, 2, 1)},
      {"end of a leap February", system_time(2024, 2, 17), {VK_END}, system_time(2024, 2, 29)},
      {"end of a common February", system_time(2023, 2, 17), {VK_END}, system_time(2023, 2, 28)},
      {"nothing before the first day", system_time(1601, 1, 1), {VK_LEFT, VK_UP, VK_PRIOR}, system_time(1601, 1, 1)},
      {"nothing after the last day",
       system_time(30827, 12, 31),
       {VK_RIGHT, VK_DOWN, VK_NEXT},
       system_time(30827, 12, 31)},
      {"a week down near the end stops at the last day",
       system_time(30827, 12, 28),
       {VK_DOWN},
       system_time(30827, 12, 31)},
      {"other keys leave it", system_time(2024, 5, 5), {VK_TAB, VK_RETURN, 'A'}, system_time(2024, 5, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SYSTEMTIME from = c.from, to = c.to;
    // The time fields are fixed to the same values on both sides, so every key must keep the time
    // of day.
    from.wHour = to.wHour = 21;
    from.wMinute = to.wMinute = 7;
    from.wSecond = to.wSecond = 5;
    from.wMilliseconds = to.wMilliseconds = 123;
    ASSERT_TRUE(select(calendar, from));
    press_all(c.keys);
    EXPECT_EQ(describe(selection(calendar)), expected(to));
  }
}

// The pen and the pixels on every kind of screen: the geometry comes from the size the
// calendar asks for.
class MonthCalendarScreenTest : public ControlsFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  // Passes the profile name of the current parameter to the fixture before the device is made.
  MonthCalendarScreenTest() : ControlsFixture(GetParam()) {}
  // Pixels per 96-dpi pixel: 192 dpi gives 2.
  int scale() const { return platform::device::profile().screen_dpi / 96; }
};

// 14 March 2024 is a Thursday; March's grid (weeks from Monday) starts on 26 February.
TEST_P(MonthCalendarScreenTest, taps_choose_days_page_months_and_choose_today) {
  HWND calendar = calendar_at(3, 4);
  Grid grid = grid_of(calendar);
  SetFocus(form_);
  auto day = [&](int week, int column) { return grid.day(week, column); };
  struct Case {
    const char* name;
    SYSTEMTIME from;
    std::function<void()> act;
    SYSTEMTIME to;
  } cases[] = {
      {"a day of the month", system_time(2024, 3, 14), [&] { tap(calendar, day(1, 0)); }, system_time(2024, 3, 4)},
      {"a day of the month before, which pages back", system_time(2024, 3, 14),
       [&] {
         // The first tap chooses 26 February and pages to February, whose grid starts on 29
         // January, and the second tap chooses that day.
         tap(calendar, day(0, 0));
         tap(calendar, day(0, 0));
       },
       system_time(2024, 1, 29)},
      {"a day of the month after", system_time(2024, 3, 14), [&] { tap(calendar, day(5, 6)); },
       system_time(2024, 4, 7)},
      {"the next arrow pages without choosing", system_time(2024, 3, 14), [&] { tap(calendar, grid.next_arrow()); },
       system_time(2024, 3, 14)},
      {"the next arrow, then a day of April", system_time(2024, 3, 14),
       [&] {
         // April 2024 begins on a Monday, so the first cell after paging is 1 April. January
         // likewise begins on 1 January.
         tap(calendar, grid.next_arrow());
         tap(calendar, day(0, 0));
       },
       system_time(2024, 4, 1)},
      {"the previous arrow twice, then a day of January", system_time(2024, 3, 14),
       [&] {
         tap(calendar, grid.previous_arrow());
         tap(calendar, grid.previous_arrow());
         tap(calendar, day(0, 0));
       },
       system_time(2024, 1, 1)},
      {"a key after paging shows the selection's month again", system_time(2024, 3, 14),
       [&] {
         // After paging to April, Right moves the selection to 15 March and shows March again, so
         // the tap on week 1, column 0 chooses 4 March.
         tap(calendar, grid.next_arrow());
         press(VK_RIGHT);
         tap(calendar, day(1, 0));
       },
       system_time(2024, 3, 4)},
      {"the today row", system_time(2020, 6, 15), [&] { tap(calendar, grid.today_row()); }, system_time(2024, 3, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SYSTEMTIME from = c.from, to = c.to;
    from.wHour = to.wHour = 8;
    from.wMinute = to.wMinute = 9;
    ASSERT_TRUE(select(calendar, from));
    SetFocus(form_);
    c.act();
    EXPECT_EQ(describe(selection(calendar)), expected(to));
    // Each case starts with the focus on the form, so the focus on the calendar must come from the
    // taps.
    EXPECT_EQ(GetFocus(), calendar) << "a tap gives it the focus";
  }

  // A set today replaces the clock for the today row, and the chosen date takes the time 8:09 of
  // the last selection.
  SYSTEMTIME set_today = system_time(2011, 11, 11);
  SendMessageW(calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&set_today));
  tap(calendar, grid.today_row());
  EXPECT_EQ(describe(selection(calendar)), expected(system_time(2011, 11, 11, 8, 9)));
}

TEST_P(MonthCalendarScreenTest, the_title_the_selected_day_and_the_days_take_the_colours_given) {
  const COLORREF red = RGB(0xFF, 0, 0), yellow = RGB(0xFF, 0xFF, 0), blue = RGB(0, 0, 0xFF),
                 magenta = RGB(0xFF, 0, 0xFF), black = RGB(0, 0, 0);
  HWND calendar = calendar_at(2, 10);  // room around it on the narrowest screen
  SendMessageW(calendar, MCM_SETCOLOR, MCSC_TITLEBK, red);
  SendMessageW(calendar, MCM_SETCOLOR, MCSC_MONTHBK, yellow);
  SendMessageW(calendar, MCM_SETCOLOR, MCSC_TITLETEXT, blue);
  SendMessageW(calendar, MCM_SETCOLOR, MCSC_TRAILINGTEXT, magenta);
  ASSERT_TRUE(select(calendar, system_time(2024, 3, 20)));
  pump();
  Grid grid = grid_of(calendar);
  const int s = scale();

  // One pixel inside the border is the title background.
  EXPECT_EQ(pixel(calendar, Grid::border + 1, Grid::border + 1), on_screen(red)) << "title background";
  EXPECT_GT(count_colour(calendar, grid.cell(0, 2), blue), 0) << "title text";

  RECT selected = grid.cell(2 + 3, 2);  // 20 March
  // Offsetting by the scale moves past the outer edge of the cell into the selected day's box.
  EXPECT_EQ(pixel(calendar, selected.left + s, selected.top + s), on_screen(red)) << "the selected day's box";
  EXPECT_EQ(pixel(calendar, selected.left, selected.top), on_screen(yellow)) << "around the box";
  EXPECT_GT(count_colour(calendar, selected, blue), 0) << "the selected day's number";

  RECT plain = grid.cell(2 + 3, 1);  // 19 March
  EXPECT_EQ(pixel(calendar, plain.left + s, plain.top + s), on_screen(yellow));
  EXPECT_GT(count_colour(calendar, plain, black), 0);
  EXPECT_EQ(count_colour(calendar, plain, magenta), 0);
  RECT trailing = grid.cell(2, 0);  // 26 February
  EXPECT_GT(count_colour(calendar, trailing, magenta), 0);
  EXPECT_EQ(count_colour(calendar, trailing, black), 0);

  RECT today = grid.cell(2 + 2, 3);  // 14 March
  int middle = (today.top + today.bottom) / 2;
  // Today's frame runs down the left edge of the cell, so its middle is not the plain background
  // there. The plain 19 March at the same offset is.
  EXPECT_NE(pixel(calendar, today.left + s, middle), on_screen(yellow)) << "today is framed";
  EXPECT_EQ(pixel(calendar, plain.left + s, (plain.top + plain.bottom) / 2), on_screen(yellow));

  // The form around it keeps its own colour: the calendar draws only inside itself.
  RECT outside = screen_rect(calendar);
  POINT origin{0, 0};
  ClientToScreen(form_, &origin);
  outside = {outside.left - origin.x, outside.top - origin.y, outside.right - origin.x, outside.bottom - origin.y};
  int mid_x = (outside.left + outside.right) / 2, mid_y = (outside.top + outside.bottom) / 2;
  for (POINT p : {POINT{outside.left - 1, mid_y}, POINT{outside.right, mid_y}, POINT{mid_x, outside.top - 1},
                  POINT{mid_x, outside.bottom}})
    EXPECT_EQ(pixel(form_, p.x, p.y), on_screen(form_colour)) << p.x << "," << p.y;
}

// Runs the screen tests on three profiles, including one at 480x640 that the scale helper covers.
INSTANTIATE_TEST_SUITE_P(Profiles, MonthCalendarScreenTest,
                         ::testing::Values("smartphone-176x220", "pocketpc-240x320", "pocketpc-480x640"));

TEST_F(MonthCalendarTest, texts_and_the_first_day_of_the_week_come_from_the_locale) {
  HWND calendar = calendar_at(10, 10);
  struct Case {
    const char* locale;
    int title_glyphs;  // "March 2024" / "March, 2024"
    int today_glyphs;  // "Today: 14/03/2024" / "Today: 3/14/2024"
    SYSTEMTIME first_cell;
  } cases[] = {
      {"en-GB", 9, 16, system_time(2024, 2, 26)},
      {"en-US", 10, 15, system_time(2024, 2, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    set_profile_value("locale", c.locale);
    // Each locale repaints the same date. en-GB weeks start on Monday and en-US weeks on Sunday,
    // which moves the first cell to 25 February.
    ASSERT_TRUE(select(calendar, system_time(2024, 3, 14)));
    InvalidateRect(calendar, nullptr, FALSE);
    pump();
    Grid grid = grid_of(calendar);
    RECT title = grid.cell(0, 1);
    EXPECT_EQ(ink_runs(calendar, (title.top + title.bottom) / 2, title.left, grid.cell(0, 5).right,
                       SendMessageW(calendar, MCM_GETCOLOR, MCSC_TITLETEXT, 0)),
              c.title_glyphs);
    RECT today = grid.cell(8, 0);
    EXPECT_EQ(ink_runs(calendar, (today.top + today.bottom) / 2, today.left, grid.cell(8, 6).right, RGB(0, 0, 0)),
              c.today_glyphs);
    tap(calendar, grid.day(0, 0));
    EXPECT_EQ(describe(selection(calendar)), expected(c.first_cell));
  }
}

TEST_F(MonthCalendarTest, a_subclass_sees_the_messages_first_and_hands_them_on) {
  HWND calendar = calendar_at(10, 10);
  Grid grid = grid_of(calendar);
  ASSERT_TRUE(select(calendar, system_time(2024, 3, 14)));
  // From here on the subclass sees messages before the calendar, and it keeps VK_RIGHT back.
  Spy::install(calendar, VK_RIGHT);
  tap(calendar, grid.day(1, 0));
  EXPECT_TRUE(Spy::saw(WM_LBUTTONDOWN));
  EXPECT_TRUE(Spy::saw(WM_SETFOCUS));
  EXPECT_EQ(describe(selection(calendar)), expected(system_time(2024, 3, 4)));
  EXPECT_TRUE(Spy::saw(MCM_GETCURSEL));
  // Right is kept back, so 4 March stays, while Left passes through and moves the selection to 3
  // March.
  press(VK_RIGHT);
  EXPECT_EQ(describe(selection(calendar)), expected(system_time(2024, 3, 4))) << "kept back by the subclass";
  press(VK_LEFT);
  EXPECT_EQ(describe(selection(calendar)), expected(system_time(2024, 3, 3)));
  // Restores the calendar's own procedure.
  SetWindowLongW(calendar, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Spy::original));
}

}  // namespace
