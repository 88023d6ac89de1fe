// Serves: InitCommonControlsEx (ICC_DATE_CLASSES: "SysMonthCal32" and "SysDateTimePick32"
// become built-in classes of the process; other class groups are accepted and register
// nothing, as the programs use none), and the calendar arithmetic, font and shapes that the
// two date controls share.
// Dates run from 1 January 1601 to 31 December 30827, the range a SYSTEMTIME converts to a
// file time in, in the proleptic Gregorian calendar the device's time calls use.
#include "platform/controls/CommonControls.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/device/Device.h"
#include "platform/window/WindowSystem.h"
#include "win32/controls.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace platform::controls {
namespace {

// Days before each month, with common years in row 0 and leap years in row 1. Entry 12 is the
// year's length, so starts[m] − starts[m − 1] is month m's length.
constexpr int month_starts[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                     {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// Days from 1 January of first_year to 1 January of `year`. The n/4 − n/100 + n/400 count matches
// the leap years passed because the range starts at 1601, just after a multiple of 400. Example:
// 1605 gives n = 4 and 1461 days.
long days_before_year(int year) {
  long n = year - first_year;
  return 365 * n + n / 4 - n / 100 + n / 400;
}

// A class of the device's own, unless the program took the name first.
bool register_built_in(const char16_t* name, WNDPROC procedure) {
  window::WindowSystem& system = window::WindowSystem::get();
  // An existing class counts as success only if it has this same procedure, as on a repeated call;
  // a program's own class with the name makes this fail.
  if (auto existing = system.find_class(name)) return existing->procedure == procedure;
  auto made = std::make_shared<window::WindowClass>();
  made->name = name;
  made->procedure = procedure;
  made->built_in = true;
  if (system.add_class(made)) return true;
  // Another thread registered it at the same moment.
  auto existing = system.find_class(name);
  return existing && existing->procedure == procedure;
}

}  // namespace

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 gives 0, which makes valid_date reject it.
int days_in_month(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const int* starts = month_starts[leap_year(year) ? 1 : 0];
  return starts[month] - starts[month - 1];
}

bool valid_date(int year, int month, int day) {
  return year >= first_year && year <= last_year && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

// The SYSTEMTIME fields are unsigned, so the time fields need only upper bounds.
bool valid_system_time(const SYSTEMTIME& time) {
  return valid_date(time.wYear, time.wMonth, time.wDay) && time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 &&
         time.wMilliseconds < 1000;
}

// Days since 1 January of first_year; the date must be valid. Example: 1 March 1604 is 1095 + 60 +
// 0 = 1155.
long day_number(const Date& date) {
  return days_before_year(date.year) + month_starts[leap_year(date.year) ? 1 : 0][date.month - 1] + date.day - 1;
}

long last_day_number() { return day_number({last_year, 12, 31}); }

Date date_of_day(long number) {
  // Out-of-range numbers clamp to the first or last supported day.
  number = std::clamp(number, 0L, last_day_number());
  // The year estimate uses 146097 days per 400 years, and the two loops below correct it by whole
  // years.
  int year = first_year + static_cast<int>(number * 400 / 146097);
  while (year < last_year && days_before_year(year + 1) <= number) ++year;
  while (days_before_year(year) > number) --year;
  int in_year = static_cast<int>(number - days_before_year(year));
  const int* starts = month_starts[leap_year(year) ? 1 : 0];
  int month = 1;
  while (month < 12 && starts[month] <= in_year) ++month;
  return {year, month, in_year - starts[month - 1] + 1};
}

int weekday(long number) {
  // 1 January 1601 was a Monday.
  return static_cast<int>(((number + 1) % 7 + 7) % 7);
}

Date add_days(const Date& date, long days) { return date_of_day(day_number(date) + days); }

// Counts months from year 0, clamps the count to the supported years, and then caps the day at the
// new month's length, so 31 January 2024 plus one month is 29 February.
Date add_months(const Date& date, int months) {
  long index = static_cast<long>(date.year) * 12 + (date.month - 1) + months;
  index = std::clamp(index, static_cast<long>(first_year) * 12, static_cast<long>(last_year) * 12 + 11);
  int year = static_cast<int>(index / 12), month = static_cast<int>(index % 12) + 1;
  return {year, month, std::min(date.day, days_in_month(year, month))};
}

Date date_of(const SYSTEMTIME& time) { return {time.wYear, time.wMonth, time.wDay}; }

// Keeps the time of day and recomputes wDayOfWeek from the new date.
SYSTEMTIME with_date(SYSTEMTIME time, const Date& date) {
  time.wYear = static_cast<WORD>(date.year);
  time.wMonth = static_cast<WORD>(date.month);
  time.wDay = static_cast<WORD>(date.day);
  time.wDayOfWeek = static_cast<WORD>(weekday(day_number(date)));
  return time;
}

Date today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return date_of(now);
}

CalendarColours default_calendar_colours() {
  CalendarColours colours{};
  colours[MCSC_BACKGROUND] = RGB(0xFF, 0xFF, 0xFF);
  colours[MCSC_TEXT] = RGB(0x00, 0x00, 0x00);
  colours[MCSC_TITLEBK] = RGB(0x10, 0x28, 0x80);
  colours[MCSC_TITLETEXT] = RGB(0xFF, 0xFF, 0xFF);
  colours[MCSC_MONTHBK] = RGB(0xFF, 0xFF, 0xFF);
  colours[MCSC_TRAILINGTEXT] = RGB(0x80, 0x80, 0x80);
  return colours;
}

// DPI rounded to a whole multiple of 96, at least 1: 96 gives 1, 143 gives 1 and 144 gives 2.
int scale() { return std::max(1, (device::profile().screen_dpi + 48) / 96); }

ControlFont::ControlFont(HDC dc) : dc_(dc) {
  LOGFONTW font{};
  // Nine points in pixels, rounded; 96 dpi gives 12. A negative lfHeight asks for character height
  // rather than cell height.
  font.lfHeight = -std::max(1, (device::profile().screen_dpi * 9 + 36) / 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view face = u"Tahoma";
  // The face name gets no terminator of its own; it relies on the zeroed LOGFONTW.
  std::copy(face.begin(), face.end(), font.lfFaceName);
  font_ = CreateFontIndirectW(&font);
  previous_ = SelectObject(dc, font_);
}

ControlFont::~ControlFont() {
  // The previous font is put back before the delete, because a font should not be deleted while a
  // DC still has it selected.
  if (previous_) SelectObject(dc_, previous_);
  DeleteObject(font_);
}

// font_ is built from dc_, so dc_ must be declared before font_ for dc_ to exist first.
MeasuringDc::MeasuringDc() : dc_(CreateCompatibleDC(nullptr)), font_(dc_) {}

MeasuringDc::~MeasuringDc() { DeleteDC(dc_); }

int text_width(HDC dc, std::u16string_view text) {
  if (text.empty()) return 0;
  RECT measured{0, 0, 1, 1};
  // DT_CALCRECT only measures; nothing is drawn.
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return measured.right - measured.left;
}

int line_height(HDC dc) {
  RECT measured{0, 0, 1, 1};
  DrawTextW(dc, u"0", 1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return measured.bottom - measured.top;
}

void fill(HDC dc, const RECT& rect, COLORREF colour) {
  // Empty or inverted rectangles are skipped, so callers may pass zero thickness or width.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void frame(HDC dc, const RECT& rect, int thickness, COLORREF colour) {
  // The top and bottom bars span the full width and the sides fill only between them, so no pixel
  // is painted twice.
  fill(dc, {rect.left, rect.top, rect.right, rect.top + thickness}, colour);
  fill(dc, {rect.left, rect.bottom - thickness, rect.right, rect.bottom}, colour);
  fill(dc, {rect.left, rect.top + thickness, rect.left + thickness, rect.bottom - thickness}, colour);
  fill(dc, {rect.right - thickness, rect.top + thickness, rect.right, rect.bottom - thickness}, colour);
}

void triangle(HDC dc, POINT centre, int size, Pointing pointing, COLORREF colour) {
  // An odd size gives a true centre column. Size 7 gives four rows of widths 1, 3, 5 and 7, at
  // offsets −2 to 1 from the centre.
  size |= 1;
  int depth = size / 2 + 1;
  for (int step = 0; step < depth; ++step) {
    // `step` counts from the point towards the base.
    int half = step;
    int offset = step - depth / 2;
    switch (pointing) {
      case Pointing::up:
        fill(dc, {centre.x - half, centre.y + offset, centre.x + half + 1, centre.y + offset + 1}, colour);
        break;
      case Pointing::down:
        fill(dc, {centre.x - half, centre.y - offset, centre.x + half + 1, centre.y - offset + 1}, colour);
        break;
      case Pointing::left:
        fill(dc, {centre.x + offset, centre.y - half, centre.x + offset + 1, centre.y + half + 1}, colour);
        break;
      case Pointing::right:
        fill(dc, {centre.x - offset, centre.y - half, centre.x - offset + 1, centre.y + half + 1}, colour);
        break;
    }
  }
}

void text(HDC dc, std::u16string_view text, const RECT& rect, UINT alignment, COLORREF colour) {
  if (text.empty() || rect.right <= rect.left) return;
  SetTextColor(dc, colour);
  // A transparent background lets the text lie over whatever fill was painted first.
  SetBkMode(dc, TRANSPARENT);
  RECT area = rect;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &area,
            alignment | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

std::u16string locale_text(LCTYPE type) {
  WCHAR buffer[128];
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  // The returned length counts the terminating null, which is dropped; a failure gives an empty
  // string.
  return length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length - 1)) : std::u16string();
}

std::u16string date_text(const SYSTEMTIME& date, DWORD flags, const char16_t* picture) {
  WCHAR buffer[128];
  int length = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &date, picture, buffer, 128);
  return length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length - 1)) : std::u16string();
}

std::u16string time_text(const SYSTEMTIME& time, DWORD flags, const char16_t* picture) {
  WCHAR buffer[128];
  int length = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, picture, buffer, 128);
  return length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length - 1)) : std::u16string();
}

POINT point_of(LPARAM lParam) {
  // Sign-extends each 16-bit half, so points left of or above the window come out negative.
  return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

bool inside(const RECT& rect, POINT point) {
  // Half-open: the right and bottom edges are outside.
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

DWORD style_of(HWND window) {
  std::shared_ptr<window::Window> found = window::WindowSystem::get().find_window(window);
  return found ? found->style.load() : 0;
}

bool alive(HWND window) {
  window::WindowSystem& system = window::WindowSystem::get();
  std::shared_ptr<window::Window> found = system.find_window(window);
  if (!found) return false;
  // destroying is read under the window system's mutex.
  std::lock_guard lock(system.mutex());
  return !found->destroying;
}

std::u16string number_text(int value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace platform::controls

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // dwSize must match exactly.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (init->dwICC & ICC_DATE_CLASSES) {
    using namespace platform::controls;
    // The calendar is registered first, so if the picker fails the calendar class stays
    // registered.
    if (!register_built_in(MONTHCAL_CLASSW, month_calendar_procedure) ||
        !register_built_in(DATETIMEPICK_CLASSW, date_time_picker_procedure)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return FALSE;
    }
  }
  return TRUE;
}
