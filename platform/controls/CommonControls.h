// What the month calendar and the date/time picker share: calendar arithmetic over the range a
// SYSTEMTIME converts to a file time in, the controls' font and the few shapes they draw.
#pragma once

#include <array>
#include <compare>
#include <string>
#include <string_view>

#include "win32/gdi.h"
#include "win32/window.h"

namespace platform::controls {

constexpr int first_year = 1601;
constexpr int last_year = 30827;

struct Date {
  int year = first_year;
  int month = 1;
  int day = 1;
  auto operator<=>(const Date&) const = default;
};

bool leap_year(int year);
int days_in_month(int year, int month);
bool valid_date(int year, int month, int day);
// The date in range and the time fields in theirs; the weekday is not looked at.
bool valid_system_time(const SYSTEMTIME& time);

// Days since 1 January 1601 (day 0), and back; dates outside the range come back clamped.
long day_number(const Date& date);
long last_day_number();
Date date_of_day(long number);
// 0 = Sunday, as in SYSTEMTIME.
int weekday(long number);
Date add_days(const Date& date, long days);
// The day is cut to the length of the month reached; the range clamps.
Date add_months(const Date& date, int months);

Date date_of(const SYSTEMTIME& time);
// The time with the date's fields and the matching weekday.
SYSTEMTIME with_date(SYSTEMTIME time, const Date& date);
// The device's local date.
Date today();

// Colours by MCSC_ index (MCSC_BACKGROUND .. MCSC_TRAILINGTEXT) and their defaults.
using CalendarColours = std::array<COLORREF, 6>;
CalendarColours default_calendar_colours();

// The profile's dpi as a multiple of 96: 1, or 2 at 192 dpi.
int scale();

// The controls' typeface (nine points at the profile's dpi), selected into a DC for the
// object's life.
class ControlFont final {
 public:
  explicit ControlFont(HDC dc);
  ~ControlFont();
  ControlFont(const ControlFont&) = delete;
  ControlFont& operator=(const ControlFont&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

// A memory DC with the controls' font, for measuring outside painting.
class MeasuringDc final {
 public:
  MeasuringDc();
  ~MeasuringDc();
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  ControlFont font_;
};

// A single line's width, and the height of a line, in the DC's font.
int text_width(HDC dc, std::u16string_view text);
int line_height(HDC dc);

void fill(HDC dc, const RECT& rect, COLORREF colour);
// A frame `thickness` pixels wide just inside the rectangle.
void frame(HDC dc, const RECT& rect, int thickness, COLORREF colour);
enum class Pointing { left, right, up, down };
// A solid triangle whose base is `size` pixels (made odd), centred on `centre`.
void triangle(HDC dc, POINT centre, int size, Pointing pointing, COLORREF colour);
// One transparent line, vertically centred, clipped to the rectangle.
void text(HDC dc, std::u16string_view text, const RECT& rect, UINT alignment, COLORREF colour);

// A text of the profile's locale (GetLocaleInfoW); empty when there is none.
std::u16string locale_text(LCTYPE type);
// GetDateFormatW or GetTimeFormatW into a string; empty on failure.
std::u16string date_text(const SYSTEMTIME& date, DWORD flags, const char16_t* picture = nullptr);
std::u16string time_text(const SYSTEMTIME& time, DWORD flags, const char16_t* picture = nullptr);

// The point of a mouse message's lParam.
POINT point_of(LPARAM lParam);
bool inside(const RECT& rect, POINT point);

// The window's style as it stands.
DWORD style_of(HWND window);
// The window exists and is not on its way out (its WM_DESTROY has not come).
bool alive(HWND window);

// The decimal digits of a number.
std::u16string number_text(int value);

}  // namespace platform::controls
