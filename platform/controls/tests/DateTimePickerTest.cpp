// The date and time picker as a child of a form: its messages, the text it shows in the
// locale's format, field editing by keys, digits and the pen, and the calendar it drops down.
#include <gtest/gtest.h>

#include "platform/controls/tests/CommonControlsTestSupport.h"

namespace {

using namespace controls_test;

// These are short names for the format styles. A picker's text and its editable fields follow the
// style it is made with.
constexpr DWORD short_date = DTS_SHORTDATEFORMAT, long_date = DTS_LONGDATEFORMAT, time_format = DTS_TIMEFORMAT;

// ControlsFixture on a chosen profile, with the locale left at en-GB, plus the picker's pixel
// geometry worked out from the screen's scale.
class DateTimePickerTest : public ControlsFixture {
 protected:
  explicit DateTimePickerTest(const std::string& profile = "pocketpc-240x320") : ControlsFixture(profile) {}

  // This is a whole multiple of 96 dpi, by integer division: a 192 dpi screen gives 2 and a 96 dpi
  // screen gives 1.
  int scale() const { return platform::device::profile().screen_dpi / 96; }

  // One keyboard case. The picker is set to `from`, the keys are pressed in order while it has the
  // focus, and its value must then equal `to`.
  struct KeyCase {
    const char* name;
    SYSTEMTIME from;
    std::vector<UINT> keys;  // virtual keys; digits and letters type through WM_CHAR
    SYSTEMTIME to;
  };

  // A fresh picker for each case, so the field in focus starts at the first.
  void run_key_cases(DWORD style, const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(c.name);
      HWND picker = picker_at(style);
      // ASSERT_TRUE returns from run_key_cases, so a starting value the picker refuses also ends
      // every case after it.
      ASSERT_TRUE(set_value(picker, c.from));
      // The focus is what routes the key messages sent by press to this picker.
      SetFocus(picker);
      press_all(c.keys);
      // expected puts the weekday right through a FILETIME round trip, so `to` need not carry one.
      // On failure the shown text tells which field moved.
      EXPECT_EQ(describe(value(picker)), expected(c.to)) << window_text(picker);
      // Destroyed before the next case, so the form holds one picker at a time.
      DestroyWindow(picker);
    }
  }

  // A picker 20 pixels tall (scaled) at (x, y) of the form.
  HWND picker_at(DWORD style, int x = 5, int y = 10) {
    int s = scale();
    // At scale 2, a picker at the default (5, 10) spans 280 by 40 pixels.
    return child(DATETIMEPICK_CLASSW, WS_BORDER | style, {x, y, x + 140 * s, y + 20 * s});
  }

  // The text starts two pixels (scaled) inside the border, and every character of the test
  // font is half its nine-point height wide.
  RECT characters(HWND picker, int first, int count) const {
    // The leading 1 is the border. At scale 2 the advance is 12, so character 3 starts at 1 + 4 +
    // 36 = 41. The rectangle spans rows 1 to bottom - 1, inside the border.
    int s = scale(), advance = 6 * s, left = 1 + 2 * s + first * advance;
    return {left, 1, left + count * advance, client_rect(picker).bottom - 1};
  }
  POINT character(HWND picker, int index) const {
    // The centre of one character cell, where a tap lands on that character.
    RECT r = characters(picker, index, 1);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Inside the drop or spin button at the right; the upper or lower half.
  POINT button(HWND picker, bool upper = true) const {
    RECT client = client_rect(picker);
    int s = scale();
    // At scale 2, with a client 38 pixels tall, this is x = right - 8 and y = 9 for the upper half
    // or 28 for the lower.
    return {client.right - 4 * s, upper ? client.bottom / 4 : client.bottom * 3 / 4};
  }
};

TEST_F(DateTimePickerTest, set_system_time_takes_only_a_valid_value_and_get_answers_it) {
  // Every format style refuses the same bad values; a refused value leaves the earlier one in
  // place.
  for (DWORD style : {short_date, long_date, time_format}) {
    SCOPED_TRACE(style);
    HWND picker = picker_at(style);
    // A value unlike any case, so a case wrongly taken shows in the answer.
    const SYSTEMTIME before = system_time(2020, 6, 15, 8, 9, 10, 11);
    struct Case {
      const char* name;
      SYSTEMTIME given;
      LRESULT flag;
      bool taken;
    } cases[] = {
        {"a leap day with its time", system_time(2024, 2, 29, 23, 59, 58, 999), GDT_VALID, true},
        {"the first day of the range", system_time(1601, 1, 1), GDT_VALID, true},
        {"the last day of the range", system_time(30827, 12, 31), GDT_VALID, true},
        {"29 February of a common year", system_time(2023, 2, 29), GDT_VALID, false},
        {"the year before the range", system_time(1600, 1, 1), GDT_VALID, false},
        {"month 13", system_time(2024, 13, 1), GDT_VALID, false},
        {"hour 24", system_time(2024, 1, 1, 24), GDT_VALID, false},
        {"no value: the picker always has one", system_time(2024, 1, 1), GDT_NONE, false},
        {"an unknown flag", system_time(2024, 1, 1), 7, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Reset before every case, so a refused case is judged against `before`, not against the
      // case before it.
      ASSERT_TRUE(set_value(picker, before));
      SYSTEMTIME given = c.given;
      // The weekday is set to Saturday whatever the date. It does not decide whether the value is
      // taken, and the answer carries the weekday of the date itself, as expected computes it.
      given.wDayOfWeek = 6;
      EXPECT_EQ(set_value(picker, given, c.flag), c.taken);
      EXPECT_EQ(describe(value(picker)), expected(c.taken ? c.given : before));
    }
    // A null pointer is refused by set, and get answers GDT_ERROR.
    EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, 0));
    EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
    // No calendar exists until one is dropped down.
    EXPECT_EQ(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0), 0) << "nothing dropped down";
    // The picker keeps colours for its calendar even while none is dropped down.
    auto colour = [&](WPARAM index) { return static_cast<COLORREF>(SendMessageW(picker, DTM_GETMCCOLOR, index, 0)); };
    EXPECT_EQ(colour(MCSC_MONTHBK), RGB(0xFF, 0xFF, 0xFF)) << "the calendar's own defaults";
    COLORREF title = colour(MCSC_TITLEBK);
    // Setting a colour answers the colour it replaces.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(picker, DTM_SETMCCOLOR, MCSC_TITLEBK, RGB(1, 2, 3))), title);
    EXPECT_EQ(colour(MCSC_TITLEBK), RGB(1, 2, 3));
    // Index 6 lies past the MCSC indices 0 to 5.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(picker, DTM_SETMCCOLOR, 6, 0)), CLR_INVALID);
    DestroyWindow(picker);
  }
}

// The fixture's virtual clock fixes the moment, so a new picker's value and its 24-hour en-GB text
// are known in advance.
TEST_F(DateTimePickerTest, a_new_picker_holds_now) {
  HWND picker = picker_at(time_format);
  EXPECT_EQ(describe(value(picker)), expected(now()));
  EXPECT_EQ(window_text(picker), "10:20:30");
}

TEST_F(DateTimePickerTest, the_value_shows_in_the_locales_format_for_each_style) {
  struct Case {
    const char* locale;
    DWORD style;
    const char* text;
  } cases[] = {
      {"en-GB", short_date, "14/03/2024"},
      {"en-GB", long_date, "14 March 2024"},
      {"en-GB", time_format, "13:05:09"},
      {"en-US", short_date, "3/14/2024"},
      {"en-US", long_date, "Thursday, March 14, 2024"},
      {"en-US", time_format, "1:05:09 PM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.text);
    // This appends a locale line and points the device at its root again. The picker made next
    // must read the new locale.
    set_profile_value("locale", c.locale);
    HWND picker = picker_at(c.style);
    // The hour 13 shows as 13 in en-GB and as 1 PM in en-US. Both locales pad the minute and
    // second with a zero.
    ASSERT_TRUE(set_value(picker, system_time(2024, 3, 14, 13, 5, 9)));
    EXPECT_EQ(window_text(picker), c.text);
    // The texts are all ASCII, so the UTF-16 length equals the byte length.
    EXPECT_EQ(SendMessageW(picker, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(std::string(c.text).size()));
    DestroyWindow(picker);
  }
}

using PickerKeys = DateTimePickerTest;

// dd/MM/yyyy; the time of day rides along untouched.
TEST_F(PickerKeys, date_fields_step_wrap_and_take_typed_digits) {
  // Every case carries 13:05:09.250. A date step that disturbed the time would fail the
  // comparison.
  auto at = [](int y, int m, int d) { return system_time(y, m, d, 13, 5, 9, 250); };
  // Worked cases. From 31 January, a month step gives February, and the day is cut to 29 in 2024.
  // The digits 4 then 2 each fill a field at once, because no day 40+ or month 20+ exists, so the
  // date becomes 4 February. The year 1234 lies before 1601 and is refused.
  std::vector<KeyCase> cases = {
      {"up wraps the day", at(2024, 1, 31), {VK_UP}, at(2024, 1, 1)},
      {"down wraps the day", at(2024, 1, 1), {VK_DOWN}, at(2024, 1, 31)},
      {"the day wraps within a leap February", at(2024, 2, 29), {VK_UP}, at(2024, 2, 1)},
      {"a month change cuts the day", at(2024, 1, 31), {VK_RIGHT, VK_UP}, at(2024, 2, 29)},
      {"the month wraps without touching the year", at(2024, 12, 10), {VK_RIGHT, VK_UP}, at(2024, 1, 10)},
      {"a year change cuts a leap day", at(2024, 2, 29), {VK_RIGHT, VK_RIGHT, VK_DOWN}, at(2023, 2, 28)},
      {"left from the first field wraps to the year", at(2024, 2, 10), {VK_LEFT, VK_UP}, at(2025, 2, 10)},
      {"right from the last field wraps to the day",
       at(2024, 2, 10),
       {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_UP},
       at(2024, 2, 11)},
      {"digits fill each field in turn", at(2024, 3, 14), {'2', '5', '1', '2', '2', '0', '2', '5'}, at(2025, 12, 25)},
      {"a digit no second one could follow is taken at once", at(2024, 3, 14), {'4', '2'}, at(2024, 2, 4)},
      {"a typed day beyond the month is cut", at(2024, 2, 10), {'3', '1'}, at(2024, 2, 29)},
      {"a half typed field takes its digit when left", at(2024, 3, 14), {'1', VK_RIGHT}, at(2024, 3, 1)},
      {"a half typed field takes its digit before a step", at(2024, 3, 14), {'2', VK_UP}, at(2024, 3, 3)},
      {"day zero is not taken", at(2024, 3, 14), {'0', '0'}, at(2024, 3, 14)},
      {"a year before the range is not taken", at(2024, 3, 14), {VK_LEFT, '1', '2', '3', '4'}, at(2024, 3, 14)},
  };
  run_key_cases(short_date, cases);
}

TEST_F(PickerKeys, time_fields_step_wrap_and_take_typed_digits_in_24_hours) {
  // The date stays 14 March 2024 in every case.
  auto at = [](int h, int m, int s) { return system_time(2024, 3, 14, h, m, s, 250); };
  // Worked case '3', '5', '9'. The hour 3 is taken at once, since 3x is past 23. Then 5 waits for
  // a second digit, and 59 becomes the minute.
  std::vector<KeyCase> cases = {
      {"the hour wraps without touching the date", at(23, 30, 0), {VK_UP}, at(0, 30, 0)},
      {"down wraps the minute", at(10, 0, 5), {VK_RIGHT, VK_DOWN}, at(10, 59, 5)},
      {"left wraps to the seconds", at(10, 0, 59), {VK_LEFT, VK_UP}, at(10, 0, 0)},
      {"digits fill hour, minute and second", at(10, 20, 30), {'0', '7', '4', '5', '9'}, at(7, 45, 9)},
      {"an hour no second digit could follow", at(10, 20, 30), {'3', '5', '9'}, at(3, 59, 30)},
      {"an hour beyond the day is not taken", at(10, 20, 30), {'2', '7'}, at(10, 20, 30)},
  };
  run_key_cases(time_format, cases);
}

// h:mm:ss tt
TEST_F(PickerKeys, a_12_hour_field_keeps_its_half_of_the_day_and_the_marker_switches_it) {
  // en-US shows hour, minute, second and marker. Left from the hour wraps to the marker.
  set_profile_value("locale", "en-US");
  auto at = [](int h, int m) { return system_time(2024, 3, 14, h, m, 0); };
  // The hour steps through 12 to 11 inside its half of the day: 11 AM up gives 12 AM (hour 0).
  // Typing 7 in the afternoon keeps PM, giving 19. The 7 is taken at once, since no 12-hour hour
  // is 7x.
  std::vector<KeyCase> cases = {
      {"11 AM up is 12 AM", at(11, 15), {VK_UP}, at(0, 15)},
      {"11 PM up is 12 PM", at(23, 15), {VK_UP}, at(12, 15)},
      {"12 AM down is 11 AM", at(0, 15), {VK_DOWN}, at(11, 15)},
      {"the marker steps to PM", at(9, 0), {VK_LEFT, VK_UP}, at(21, 0)},
      {"P types PM", at(9, 0), {VK_LEFT, 'P'}, at(21, 0)},
      {"A types AM", at(21, 0), {VK_LEFT, 'A'}, at(9, 0)},
      {"other letters leave it", at(21, 0), {VK_LEFT, 'X'}, at(21, 0)},
      {"12 typed in the afternoon is noon", at(15, 0), {'1', '2'}, at(12, 0)},
      {"7 typed in the afternoon is 7 PM", at(15, 0), {'7'}, at(19, 0)},
  };
  run_key_cases(time_format, cases);
}

// The pen, the pixels and the drop-down on every kind of screen.
class PickerScreenTest : public DateTimePickerTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // GetParam is the profile name, so each screen gets its own device.
  PickerScreenTest() : DateTimePickerTest(GetParam()) {}

  int black_pixels(HWND picker, int first, int count) {
    return count_colour(picker, characters(picker, first, count), RGB(0, 0, 0));
  }
};

// 14/03/2024: the day is characters 0-1, the month 3-4, the year 6-9.
TEST_P(PickerScreenTest, the_field_in_focus_shows_inverted_while_the_picker_has_the_focus) {
  HWND picker = picker_at(short_date);
  ASSERT_TRUE(set_value(picker, system_time(2024, 3, 14)));
  SetFocus(form_);
  pump();
  // Without the focus nothing is inverted: the day and the month both show black ink.
  EXPECT_GT(black_pixels(picker, 0, 2), 0);
  EXPECT_GT(black_pixels(picker, 3, 2), 0);

  // Character 1 is the day's second digit, so the tap focuses the day field.
  tap(picker, character(picker, 1));
  EXPECT_EQ(GetFocus(), picker) << "a tap gives it the focus";
  // Inverted means no black text pixel and some white ink.
  EXPECT_EQ(black_pixels(picker, 0, 2), 0) << "the day is inverted";
  EXPECT_GT(count_colour(picker, characters(picker, 0, 2), RGB(0xFF, 0xFF, 0xFF)), 0);
  EXPECT_GT(black_pixels(picker, 3, 2), 0);

  press(VK_RIGHT);
  EXPECT_GT(black_pixels(picker, 0, 2), 0);
  EXPECT_EQ(black_pixels(picker, 3, 2), 0) << "the month is inverted";

  // Character 8 lies in the year, so Up steps 2024 to 2025.
  tap(picker, character(picker, 8));
  press(VK_UP);
  EXPECT_EQ(describe(value(picker)), expected(system_time(2025, 3, 14))) << "the tapped year took the step";
  EXPECT_EQ(black_pixels(picker, 6, 4), 0);

  // Character 2 is the separator after the day. The year stays in focus, so Up takes it from 2025
  // to 2026.
  tap(picker, character(picker, 2));
  press(VK_UP);
  EXPECT_EQ(describe(value(picker)), expected(system_time(2026, 3, 14))) << "a tap on a separator keeps the field";

  SetFocus(form_);
  pump();
  EXPECT_GT(black_pixels(picker, 6, 4), 0) << "no inversion without the focus";

  // The form around it keeps its own colour.
  RECT at = screen_rect(picker);
  POINT origin{0, 0};
  ClientToScreen(form_, &origin);
  // The picker's screen rectangle, moved into form client coordinates.
  int left = at.left - origin.x, top = at.top - origin.y, right = at.right - origin.x, bottom = at.bottom - origin.y;
  // One pixel past each edge. The right and bottom values are exclusive, so they already lie
  // outside the picker.
  for (POINT p : {POINT{left - 1, (top + bottom) / 2}, POINT{right, (top + bottom) / 2},
                  POINT{(left + right) / 2, top - 1}, POINT{(left + right) / 2, bottom}})
    EXPECT_EQ(pixel(form_, p.x, p.y), on_screen(form_colour)) << p.x << "," << p.y;
}

TEST_P(PickerScreenTest, the_drop_button_drops_a_calendar_below_that_keys_and_taps_operate) {
  HWND picker = picker_at(short_date);
  const SYSTEMTIME start = system_time(2024, 3, 14, 6, 30, 0);
  ASSERT_TRUE(set_value(picker, start));
  // Set before dropping, so the calendar must arrive with this colour.
  SendMessageW(picker, DTM_SETMCCOLOR, MCSC_TITLEBK, RGB(0x12, 0x34, 0x56));
  // DTM_GETMONTHCAL answers null whenever no calendar is down.
  auto calendar_of = [&] { return reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0)); };

  tap(picker, button(picker));
  HWND calendar = calendar_of();
  ASSERT_NE(calendar, nullptr);
  EXPECT_TRUE(IsWindowVisible(calendar));
  WCHAR name[32] = {};
  GetClassNameW(calendar, name, 32);
  EXPECT_EQ(std::u16string(name), u"SysMonthCal32");
  // The calendar lies directly under the picker, with its left edge aligned, at its minimum size.
  RECT below = screen_rect(calendar), at = screen_rect(picker), need{0, 0, 0, 0};
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  EXPECT_EQ(below.top, at.bottom);
  EXPECT_EQ(below.left, at.left);
  EXPECT_EQ(below.right - below.left, need.right);
  EXPECT_EQ(below.bottom - below.top, need.bottom);
  EXPECT_EQ(describe(selection(calendar)), expected(start));
  EXPECT_EQ(SendMessageW(calendar, MCM_GETCOLOR, MCSC_TITLEBK, 0), static_cast<LRESULT>(RGB(0x12, 0x34, 0x56)));
  // A colour set while the calendar is down reaches the live calendar too.
  SendMessageW(picker, DTM_SETMCCOLOR, MCSC_MONTHBK, RGB(0x65, 0x43, 0x21));
  EXPECT_EQ(SendMessageW(calendar, MCM_GETCOLOR, MCSC_MONTHBK, 0), static_cast<LRESULT>(RGB(0x65, 0x43, 0x21)));
  // The drop-down never takes the focus or activation away from the picker's form.
  EXPECT_EQ(GetFocus(), picker) << "the picker keeps the focus";
  EXPECT_EQ(GetActiveWindow(), form_);

  // Keys reach the calendar through the picker; Enter takes its day.
  press_all({VK_RIGHT, VK_DOWN});
  // Right moves the selection one day and Down one week: 14, then 15, then 22 March. The time 6:30
  // rides along.
  EXPECT_EQ(describe(selection(calendar)), expected(system_time(2024, 3, 22, 6, 30)));
  EXPECT_EQ(describe(value(picker)), expected(start)) << "nothing chosen yet";
  press(VK_RETURN);
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 22, 6, 30)));
  // After a choice the calendar is destroyed and the pen capture released.
  EXPECT_EQ(calendar_of(), nullptr);
  EXPECT_FALSE(IsWindow(calendar));
  EXPECT_EQ(GetCapture(), nullptr);

  // Enter drops it too; Escape, or Back as a Smartphone's shell hands it over, closes it
  // without a change.
  for (UINT closing : {VK_ESCAPE, VK_BACK}) {
    SCOPED_TRACE(closing);
    // Enter, with no calendar down, drops one down.
    press(VK_RETURN);
    calendar = calendar_of();
    ASSERT_NE(calendar, nullptr);
    // Page Down moves the calendar's selection, but a closing key leaves the picker at 22 March.
    press_all({VK_NEXT, closing});
    EXPECT_EQ(calendar_of(), nullptr);
    EXPECT_FALSE(IsWindow(calendar));
    EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 22, 6, 30)));
  }

  // A tap on a day chooses it; the arrows page first.
  tap(picker, button(picker));
  calendar = calendar_of();
  ASSERT_NE(calendar, nullptr);
  // The grid from the minimum size also serves the calendars dropped later, which have the same
  // size.
  Grid grid = grid_of(calendar);
  // The next-month arrow pages to April without closing the calendar.
  tap(calendar, grid.next_arrow());
  ASSERT_EQ(calendar_of(), calendar) << "paging keeps it open";
  // Week 1, column 2 is 1 + 7 + 2 = 10 April.
  tap(calendar, grid.day(1, 2));  // April's grid starts on Monday 1 April
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 4, 10, 6, 30)));
  EXPECT_EQ(calendar_of(), nullptr);

  // The today row chooses today.
  tap(picker, button(picker));
  // Today is the clock's 14 March. The picker keeps its own time of day, 6:30.
  tap(calendar_of(), grid.today_row());
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 14, 6, 30)));

  // A tap outside, a second tap on the button, or the focus going elsewhere close it alone.
  struct Dismissal {
    const char* name;
    std::function<void()> act;
  } dismissals[] = {
      {"a tap outside",
       [&] {
         // x = 2 is left of the picker, which starts at x = 5. The point therefore misses both the
         // picker and the calendar below it.
         tap(form_, {2, client_rect(form_).bottom - 2});
       }},
      {"the button again", [&] { tap(picker, button(picker)); }},
      {"the focus moving away", [&] { SetFocus(form_); }},
  };
  for (const Dismissal& d : dismissals) {
    SCOPED_TRACE(d.name);
    tap(picker, button(picker));
    calendar = calendar_of();
    ASSERT_NE(calendar, nullptr);
    // Right moves the selection to 15 March. Dismissing must leave the value at 14 March.
    press(VK_RIGHT);
    d.act();
    pump();
    EXPECT_EQ(calendar_of(), nullptr);
    EXPECT_FALSE(IsWindow(calendar));
    EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 14, 6, 30)));
  }

  // Going with its picker.
  tap(picker, button(picker));
  calendar = calendar_of();
  ASSERT_NE(calendar, nullptr);
  // The calendar is a top-level window, yet it goes with the picker and releases the pen capture.
  DestroyWindow(picker);
  EXPECT_FALSE(IsWindow(calendar));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_P(PickerScreenTest, near_the_bottom_the_calendar_drops_up_and_the_form_may_go_while_it_is_down) {
  RECT client = client_rect(form_);
  int s = scale();
  // 22 scaled pixels above the client bottom: the picker is 20 tall, leaving 2 pixels of room
  // below.
  HWND picker = picker_at(short_date, 5, client.bottom - 22 * s);
  tap(picker, button(picker));
  HWND calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(calendar, nullptr);
  // The calendar drops up, with its bottom meeting the picker's top.
  EXPECT_EQ(screen_rect(calendar).bottom, screen_rect(picker).top);
  DestroyWindow(form_);
  // Destroying the form takes the picker and the calendar with it. form_ is set to null, so
  // TearDown's DestroyWindow gets null.
  form_ = nullptr;
  pump();
  EXPECT_FALSE(IsWindow(calendar));
  EXPECT_FALSE(IsWindow(picker));
}

TEST_P(PickerScreenTest, with_no_room_below_or_above_the_calendar_lies_over_the_picker_inside_the_work_area) {
  RECT need{0, 0, 0, 0};
  {
    // A throwaway calendar gives the drop-down's height on this screen.
    HWND measured = calendar_at(0, 0);
    SendMessageW(measured, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    DestroyWindow(measured);
  }
  const RECT work = platform::device::profile().work_area();
  const int s = scale(), picker_height = 20 * s, height = need.bottom;
  // Half way down the form: too near the bottom for the calendar below and too near the top
  // for it above, where the calendar is more than half as tall as the rest of the work area.
  const int y = (work.bottom - work.top - picker_height) / 2;
  // With the picker centred, each side has about (H - p) / 2 of room. When 2·height + p ≤ H, one
  // side fits the calendar, so the case does not arise.
  if (2 * height + picker_height <= work.bottom - work.top) GTEST_SKIP() << "the calendar fits below or above";
  HWND picker = picker_at(short_date, 5, y);
  tap(picker, button(picker));
  HWND calendar = reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(calendar, nullptr);
  const RECT placed = screen_rect(calendar);
  EXPECT_EQ(placed.bottom - placed.top, height) << "at its own size";
  // With no room either side, the calendar is pushed up until its bottom meets the work area's
  // bottom.
  EXPECT_EQ(placed.bottom, work.bottom) << "down to the soft-key or menu bar, not under it";
  EXPECT_GE(placed.top, work.top);
  EXPECT_EQ(placed.left, screen_rect(picker).left);
}

TEST_P(PickerScreenTest, a_time_picker_has_a_spin_button_and_no_calendar) {
  HWND picker = picker_at(time_format);
  ASSERT_TRUE(set_value(picker, system_time(2024, 3, 14, 10, 20, 30)));
  // In "10:20:30", character 4 is the minute's second digit, so the minute field takes the spin.
  tap(picker, character(picker, 4));  // the minutes
  tap(picker, button(picker, true));
  // Two taps on the upper half take the minute from 20 to 22; one on the lower half takes it back
  // to 21.
  tap(picker, button(picker, true));
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 14, 10, 22, 30)));
  tap(picker, button(picker, false));
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 14, 10, 21, 30)));
  // Enter drops no calendar from a time picker.
  press(VK_RETURN);
  EXPECT_EQ(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PickerScreenTest,
                         ::testing::Values("smartphone-176x220", "pocketpc-240x320", "pocketpc-480x640"));

TEST_F(DateTimePickerTest, a_subclass_sees_the_messages_first_and_hands_them_on) {
  HWND picker = picker_at(time_format);
  ASSERT_TRUE(set_value(picker, system_time(2024, 3, 14, 10, 20, 30)));
  // The spy keeps back only Up. It is installed after set_value, so it records only later
  // messages.
  Spy::install(picker, VK_UP);
  // Character 0 is the hour field.
  tap(picker, character(picker, 0));
  EXPECT_TRUE(Spy::saw(WM_LBUTTONDOWN));
  EXPECT_TRUE(Spy::saw(WM_SETFOCUS));
  // Tab only shows that key-downs reach the spy.
  press(VK_TAB);
  EXPECT_TRUE(Spy::saw(WM_KEYDOWN));
  press(VK_UP);
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 14, 10, 20, 30))) << "kept back by the subclass";
  press(VK_DOWN);
  // Down is not kept back, so the hour steps from 10 to 9.
  EXPECT_EQ(describe(value(picker)), expected(system_time(2024, 3, 14, 9, 20, 30)));
  // value sends DTM_GETSYSTEMTIME through the window procedure, so the spy records control
  // messages too.
  EXPECT_TRUE(Spy::saw(DTM_GETSYSTEMTIME));
  // Puts the picker's own procedure back before TearDown destroys the form.
  SetWindowLongW(picker, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Spy::original));
}

}  // namespace
