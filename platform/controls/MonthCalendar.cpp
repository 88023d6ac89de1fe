// Serves the class "SysMonthCal32": MCM_GETCURSEL, MCM_SETCURSEL, MCM_GETMINREQRECT,
// MCM_SETCOLOR, MCM_GETCOLOR, MCM_SETTODAY, MCM_GETTODAY; the keys Left/Right (a day),
// Up/Down (a week), Page Up/Page Down (a month, the day cut to the month's length), Home/End
// (the month's first and last day); taps on the title's arrows (page the month), on a day (of
// the month or of the weeks around it, which pages) and on the today row; painting with the
// profile's locale. The selection keeps the time fields MCM_SETCURSEL gave it: the keys and
// the pen change only its date.
// Layout: the client area less a one-pixel border (WS_BORDER) holds nine rows of one height
// (the title, the day names, six weeks, the today row) and seven columns of one width,
// centred when the window is larger than MCM_GETMINREQRECT asks for. The day names are the
// locale's abbreviated ones, or their first letters where those would make the calendar wider
// than the screen.
// Not supported: more than one month, week numbers, ranges of days, day states, WM_NOTIFY
// notifications (the programs read the selection when they need it), WM_SETFONT.
#include "platform/controls/MonthCalendar.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/controls/CommonControls.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DateTimePicker.h"
#include "platform/device/Device.h"
#include "win32/controls.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace platform::controls {
namespace {

constexpr COLORREF today_mark = RGB(0xC8, 0x18, 0x18);
constexpr COLORREF border_colour = RGB(0x40, 0x40, 0x40);

constexpr int rows = 9;
constexpr int columns = 7;
constexpr int title_row = 0, names_row = 1, first_week_row = 2, today_row = 8;

struct Calendar {
  SYSTEMTIME selection{};
  int shown_year = first_year;
  int shown_month = 1;
  std::optional<Date> today;  // MCM_SETTODAY's; otherwise the clock's
  CalendarColours colours = default_calendar_colours();
  HWND picker = nullptr;  // while it serves as a picker's drop-down
  bool choose_on_release = false;
};

struct Calendars {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<Calendar>> by_window;
};

Calendars& calendars() {
  static auto* instance = new Calendars;
  return *instance;
}

std::shared_ptr<Calendar> find_calendar(HWND window) {
  Calendars& all = calendars();
  std::lock_guard lock(all.mutex);
  auto found = all.by_window.find(window);
  return found == all.by_window.end() ? nullptr : found->second;
}

// Made on the first message, as windows get none at creation; a window on its way out gets
// a state that is not kept.
std::shared_ptr<Calendar> calendar_of(HWND window) {
  if (std::shared_ptr<Calendar> found = find_calendar(window)) return found;
  auto made = std::make_shared<Calendar>();
  GetLocalTime(&made->selection);
  made->shown_year = made->selection.wYear;
  made->shown_month = made->selection.wMonth;
  if (!alive(window)) return made;
  Calendars& all = calendars();
  std::lock_guard lock(all.mutex);
  return all.by_window.emplace(window, std::move(made)).first->second;
}

void forget(HWND window) {
  std::shared_ptr<Calendar> gone;  // released outside the lock
  Calendars& all = calendars();
  std::lock_guard lock(all.mutex);
  auto found = all.by_window.find(window);
  if (found == all.by_window.end()) return;
  gone = std::move(found->second);
  all.by_window.erase(found);
}

Date today_of(const Calendar& calendar) { return calendar.today ? *calendar.today : today(); }

std::u16string today_label(const Date& date) {
  return u"Today: " + date_text(with_date(SYSTEMTIME{}, date), DATE_SHORTDATE);
}

// The locale's first day of the week, counted from Sunday.
int first_weekday() {
  std::u16string text = locale_text(LOCALE_IFIRSTDAYOFWEEK);
  int monday_based = !text.empty() && text[0] >= u'0' && text[0] <= u'6' ? text[0] - u'0' : 0;
  return (monday_based + 1) % 7;
}

std::u16string day_name(int sunday_based) {
  return locale_text(LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>((sunday_based + 6) % 7));
}

struct Metrics {
  int border = 0;
  int column = 0;
  int row = 0;
  bool letters = false;  // day names cut to their first letter
  int width() const { return columns * column + 2 * border; }
  int height() const { return rows * row + 2 * border; }
};

int divided_up(int value, int parts) { return (value + parts - 1) / parts; }

std::u16string shown_day_name(int sunday_based, bool letters) {
  std::u16string name = day_name(sunday_based);
  return letters ? name.substr(0, 1) : name;
}

// What the texts of the locale need at the controls' font. Day names wider than the screen
// allows shrink to their first letters.
Metrics metrics(HWND window) {
  MeasuringDc measuring;
  HDC dc = measuring.get();
  const int s = scale(), pad = 3 * s;
  int digits = 0;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit)
    digits = std::max(digits, text_width(dc, std::u16string(2, digit)));
  int title = 0;
  for (int month = 1; month <= 12; ++month)
    title = std::max(title, text_width(dc, date_text(with_date(SYSTEMTIME{}, {2000, month, 1}), DATE_YEARMONTH)));
  const int today = text_width(dc, today_label({2000, 12, 28}));
  Metrics out;
  out.border = (style_of(window) & WS_BORDER) ? 1 : 0;
  out.row = line_height(dc) + 4 * s;
  for (bool letters : {false, true}) {
    int widest = digits;
    for (int day = 0; day < 7; ++day) widest = std::max(widest, text_width(dc, shown_day_name(day, letters)));
    out.letters = letters;
    out.column = widest + 2 * pad;
    // The title lies between the arrows' columns.
    out.column = std::max(out.column, divided_up(title + 2 * pad, columns - 2));
    out.column = std::max(out.column, divided_up(today + 2 * pad, columns));
    if (out.width() <= device::profile().screen_width) break;
  }
  return out;
}

struct Layout {
  Metrics metrics;
  int left = 0;
  int top = 0;

  RECT cell(int row, int column) const {
    int x = left + column * metrics.column, y = top + row * metrics.row;
    return {x, y, x + metrics.column, y + metrics.row};
  }
  RECT row(int row) const {
    int y = top + row * metrics.row;
    return {left, y, left + columns * metrics.column, y + metrics.row};
  }
};

Layout layout_of(HWND window) {
  Layout out;
  out.metrics = metrics(window);
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  const Metrics& m = out.metrics;
  out.left = m.border + std::max(0, (client.right - 2 * m.border - columns * m.column) / 2);
  out.top = m.border + std::max(0, (client.bottom - 2 * m.border - rows * m.row) / 2);
  return out;
}

// The day number in the first cell of the shown month's grid: the week that holds the 1st.
long grid_start(const Calendar& calendar) {
  long first = day_number({calendar.shown_year, calendar.shown_month, 1});
  return first - (weekday(first) - first_weekday() + 7) % 7;
}

enum class Hit { nothing, previous_month, next_month, day, today };

struct Target {
  Hit hit = Hit::nothing;
  long day = 0;
};

Target hit(HWND window, const Calendar& calendar, POINT point) {
  Layout layout = layout_of(window);
  if (inside(layout.cell(title_row, 0), point)) return {Hit::previous_month};
  if (inside(layout.cell(title_row, columns - 1), point)) return {Hit::next_month};
  if (inside(layout.row(today_row), point)) return {Hit::today};
  long start = grid_start(calendar);
  for (int week = 0; week < 6; ++week)
    for (int column = 0; column < columns; ++column) {
      long day = start + week * 7 + column;
      if (inside(layout.cell(first_week_row + week, column), point) && day >= 0 && day <= last_day_number())
        return {Hit::day, day};
    }
  return {};
}

void show_month(HWND window, Calendar& calendar, int year, int month) {
  calendar.shown_year = year;
  calendar.shown_month = month;
  InvalidateRect(window, nullptr, FALSE);
}

void select(HWND window, Calendar& calendar, const Date& date) {
  calendar.selection = with_date(calendar.selection, date);
  show_month(window, calendar, date.year, date.month);
}

void page(HWND window, Calendar& calendar, int months) {
  Date shown = add_months({calendar.shown_year, calendar.shown_month, 1}, months);
  show_month(window, calendar, shown.year, shown.month);
}

bool key(HWND window, Calendar& calendar, UINT virtual_key) {
  Date date = date_of(calendar.selection);
  switch (virtual_key) {
    case VK_LEFT:
      date = add_days(date, -1);
      break;
    case VK_RIGHT:
      date = add_days(date, 1);
      break;
    case VK_UP:
      date = add_days(date, -7);
      break;
    case VK_DOWN:
      date = add_days(date, 7);
      break;
    case VK_PRIOR:
      date = add_months(date, -1);
      break;
    case VK_NEXT:
      date = add_months(date, 1);
      break;
    case VK_HOME:
      date.day = 1;
      break;
    case VK_END:
      date.day = days_in_month(date.year, date.month);
      break;
    default:
      return false;
  }
  select(window, calendar, date);
  return true;
}

// The drop-down's work is done: the picker hears of it once.
void end_drop_down(HWND window, Calendar& calendar, bool chosen) {
  HWND picker = calendar.picker;
  if (!picker) return;
  calendar.picker = nullptr;
  calendar.choose_on_release = false;
  date_time_picker::drop_down_ended(picker, window, chosen);
}

void press(HWND window, Calendar& calendar, POINT point) {
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  if (calendar.picker && !inside(client, point)) {
    end_drop_down(window, calendar, false);
    return;
  }
  if (!calendar.picker && GetFocus() != window) SetFocus(window);
  Target target = hit(window, calendar, point);
  switch (target.hit) {
    case Hit::previous_month:
      page(window, calendar, -1);
      break;
    case Hit::next_month:
      page(window, calendar, 1);
      break;
    case Hit::day:
      select(window, calendar, date_of_day(target.day));
      calendar.choose_on_release = calendar.picker != nullptr;
      break;
    case Hit::today:
      select(window, calendar, today_of(calendar));
      calendar.choose_on_release = calendar.picker != nullptr;
      break;
    case Hit::nothing:
      break;
  }
}

void release(HWND window, Calendar& calendar, POINT point) {
  if (!calendar.choose_on_release) return;
  calendar.choose_on_release = false;
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  // Lifted outside, the choice is taken back.
  if (inside(client, point)) end_drop_down(window, calendar, true);
}

void paint(HWND window, const Calendar& calendar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  ControlFont font(dc);
  const Layout layout = layout_of(window);
  const CalendarColours& colour = calendar.colours;
  const int s = scale();
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  fill(dc, client, colour[MCSC_BACKGROUND]);
  if (layout.metrics.border) frame(dc, client, layout.metrics.border, border_colour);

  fill(dc, layout.row(title_row), colour[MCSC_TITLEBK]);
  RECT title = layout.cell(title_row, 1);
  title.right = layout.cell(title_row, columns - 2).right;
  SYSTEMTIME shown = with_date(SYSTEMTIME{}, {calendar.shown_year, calendar.shown_month, 1});
  text(dc, date_text(shown, DATE_YEARMONTH), title, DT_CENTER, colour[MCSC_TITLETEXT]);
  const int arrow = std::max(5, layout.metrics.row / 2);
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  triangle(dc, centre(layout.cell(title_row, 0)), arrow, Pointing::left, colour[MCSC_TITLETEXT]);
  triangle(dc, centre(layout.cell(title_row, columns - 1)), arrow, Pointing::right, colour[MCSC_TITLETEXT]);

  RECT names = layout.row(names_row);
  fill(dc, names, colour[MCSC_MONTHBK]);
  const int first = first_weekday();
  for (int column = 0; column < columns; ++column)
    text(dc, shown_day_name((first + column) % 7, layout.metrics.letters), layout.cell(names_row, column), DT_CENTER,
         colour[MCSC_TITLEBK]);
  fill(dc, {names.left + s, names.bottom - s, names.right - s, names.bottom}, colour[MCSC_TITLEBK]);

  RECT weeks = layout.row(first_week_row);
  weeks.bottom = layout.row(today_row).top;
  fill(dc, weeks, colour[MCSC_MONTHBK]);
  const long start = grid_start(calendar);
  const long selected = day_number(date_of(calendar.selection));
  const long today = day_number(today_of(calendar));
  for (int week = 0; week < 6; ++week)
    for (int column = 0; column < columns; ++column) {
      long day = start + week * 7 + column;
      if (day < 0 || day > last_day_number()) continue;
      Date date = date_of_day(day);
      bool in_month = date.month == calendar.shown_month;
      RECT cell = layout.cell(first_week_row + week, column);
      RECT box{cell.left + s, cell.top + s, cell.right - s, cell.bottom - s};
      COLORREF ink = in_month ? colour[MCSC_TEXT] : colour[MCSC_TRAILINGTEXT];
      if (in_month && day == selected) {
        fill(dc, box, colour[MCSC_TITLEBK]);
        ink = colour[MCSC_TITLETEXT];
      }
      if (in_month && day == today) frame(dc, box, s, today_mark);
      text(dc, number_text(date.day), cell, DT_CENTER, ink);
    }

  fill(dc, layout.row(today_row), colour[MCSC_MONTHBK]);
  text(dc, today_label(today_of(calendar)), layout.row(today_row), DT_CENTER, colour[MCSC_TEXT]);
  EndPaint(window, &paint);
}

LRESULT handle(HWND window, Calendar& calendar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case MCM_GETCURSEL: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return FALSE;
      *out = with_date(calendar.selection, date_of(calendar.selection));
      return TRUE;
    }
    case MCM_SETCURSEL: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (!in || !valid_system_time(*in)) return FALSE;
      calendar.selection = *in;
      select(window, calendar, date_of(*in));
      return TRUE;
    }
    case MCM_GETMINREQRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out) return FALSE;
      Metrics m = metrics(window);
      *out = RECT{0, 0, m.width(), m.height()};
      return TRUE;
    }
    case MCM_SETCOLOR:
    case MCM_GETCOLOR: {
      if (wParam >= calendar.colours.size()) return static_cast<LRESULT>(CLR_INVALID);
      COLORREF previous = calendar.colours[wParam];
      if (message == MCM_SETCOLOR) {
        calendar.colours[wParam] = static_cast<COLORREF>(lParam);
        InvalidateRect(window, nullptr, FALSE);
      }
      return static_cast<LRESULT>(previous);
    }
    case MCM_SETTODAY: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (in && !valid_date(in->wYear, in->wMonth, in->wDay)) return FALSE;
      calendar.today = in ? std::optional<Date>(date_of(*in)) : std::nullopt;
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    }
    case MCM_GETTODAY: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return FALSE;
      *out = with_date(SYSTEMTIME{}, today_of(calendar));
      return TRUE;
    }
    case WM_KEYDOWN:
      if (key(window, calendar, static_cast<UINT>(wParam))) return 0;
      break;
    case WM_LBUTTONDOWN:
      press(window, calendar, point_of(lParam));
      return 0;
    case WM_LBUTTONUP:
      release(window, calendar, point_of(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window) end_drop_down(window, calendar, false);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(window, calendar);
      return 0;
    case WM_DESTROY:
      end_drop_down(window, calendar, false);
      forget(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT month_calendar_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Held for the whole call: what the message sets off may destroy the window.
  std::shared_ptr<Calendar> calendar = calendar_of(window);
  return handle(window, *calendar, message, wParam, lParam);
}

namespace month_calendar {

void serve_as_drop_down(HWND calendar, HWND picker) { calendar_of(calendar)->picker = picker; }

}  // namespace month_calendar

}  // namespace platform::controls
