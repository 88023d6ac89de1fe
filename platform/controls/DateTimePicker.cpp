// Serves the class "SysDateTimePick32" in its styles DTS_SHORTDATEFORMAT, DTS_LONGDATEFORMAT
// and DTS_TIMEFORMAT (DTS_UPDOWN shows a spin button in place of the drop button):
// DTM_GETSYSTEMTIME, DTM_SETSYSTEMTIME (GDT_VALID only), DTM_GETMONTHCAL, DTM_SETMCCOLOR,
// DTM_GETMCCOLOR, WM_GETTEXT and WM_GETTEXTLENGTH (the text shown).
// The value shows in the fields of the locale's picture (LOCALE_SSHORTDATE, LOCALE_SLONGDATE
// or LOCALE_STIMEFORMAT), each formatted by GetDateFormatW or GetTimeFormatW. Keys:
//   Left, Right    the previous or next field, wrapping
//   Up, Down       step the field in focus, wrapping within its range (the day is cut to the
//                  month's length; a 12-hour field keeps its half of the day)
//   digits         type into the field: it takes the number once it has all its digits, or
//                  when no further digit could keep it in range, and the next field takes the
//                  focus; a field left half typed takes what was typed when it is in range
//   Enter          drops the month calendar down (date pickers), or chooses its day
//   Escape, Back   close the calendar without a change
// While the calendar is down the picker keeps the focus and hands the calendar its arrow,
// page and Home/End keys. A date picker changes only the date of its value and a time picker
// only the time; both keep the rest as DTM_SETSYSTEMTIME gave it.
// Not supported: DTS_SHOWNONE (no empty value), DTS_APPCANPARSE, callback fields, custom
// format strings (DTM_SETFORMAT), WM_NOTIFY notifications, WM_SETFONT, editing the weekday.
#include "platform/controls/DateTimePicker.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/CommonControls.h"
#include "platform/controls/Controls.h"
#include "platform/controls/MonthCalendar.h"
#include "platform/device/Device.h"
#include "platform/window/WindowSystem.h"
#include "win32/controls.h"
#include "win32/kernel.h"
#include "win32/locale.h"
#include "win32/shell.h"

namespace platform::controls {
namespace {

constexpr COLORREF field_back = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF field_text = RGB(0x00, 0x00, 0x00);
constexpr COLORREF disabled_text = RGB(0x90, 0x90, 0x90);
constexpr COLORREF highlight_back = RGB(0x10, 0x28, 0x80);
constexpr COLORREF highlight_text = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF border_colour = RGB(0x40, 0x40, 0x40);
constexpr COLORREF button_face = RGB(0xD8, 0xDC, 0xE4);
constexpr COLORREF button_pressed = RGB(0xA8, 0xB0, 0xC0);
constexpr COLORREF button_ink = RGB(0x00, 0x00, 0x00);

enum class Part { literal, day, weekday, month, year, short_year, hour12, hour24, minute, second, marker };

struct Element {
  Part part = Part::literal;
  std::u16string text;  // the picture letters of a field, the text of a literal
};

bool editable(Part part) { return part != Part::literal && part != Part::weekday; }
bool time_part(Part part) { return part >= Part::hour12; }

Part part_of(char16_t letter, int count, bool time) {
  if (time) {
    switch (letter) {
      case u'h':
        return Part::hour12;
      case u'H':
        return Part::hour24;
      case u'm':
        return Part::minute;
      case u's':
        return Part::second;
      case u't':
        return Part::marker;
      default:
        return Part::literal;
    }
  }
  switch (letter) {
    case u'd':
      return count >= 3 ? Part::weekday : Part::day;
    case u'M':
      return Part::month;
    case u'y':
      return count <= 2 ? Part::short_year : Part::year;
    default:
      return Part::literal;
  }
}

void add_literal(std::vector<Element>& elements, std::u16string_view text) {
  if (elements.empty() || elements.back().part != Part::literal) elements.push_back({Part::literal, {}});
  elements.back().text += text;
}

// The locale's picture as fields and the literal text between them; 'quoted' text is literal
// and '' is one quote.
std::vector<Element> parse(std::u16string_view picture, bool time) {
  std::vector<Element> elements;
  std::size_t i = 0;
  while (i < picture.size()) {
    char16_t c = picture[i];
    if (c == u'\'') {
      ++i;
      std::u16string quoted;
      if (i < picture.size() && picture[i] == u'\'') {
        quoted = u"'";
        ++i;
      } else {
        while (i < picture.size()) {
          if (picture[i] == u'\'') {
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
              quoted += u'\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          quoted += picture[i++];
        }
      }
      add_literal(elements, quoted);
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    Part part = part_of(c, static_cast<int>(run), time);
    if (part == Part::literal)
      add_literal(elements, picture.substr(i, run));
    else
      elements.push_back({part, std::u16string(picture.substr(i, run))});
    i += run;
  }
  return elements;
}

bool is_time_picker(DWORD style) { return (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }

std::vector<Element> elements_of(HWND window) {
  DWORD style = style_of(window);
  if (is_time_picker(style)) return parse(locale_text(LOCALE_STIMEFORMAT), true);
  return parse(locale_text(style & DTS_LONGDATEFORMAT ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE), false);
}

// ---- the fields' numbers ----

struct Range {
  int low;
  int high;
};

int days_of(const SYSTEMTIME& value) { return days_in_month(value.wYear, value.wMonth); }

Range range_of(Part part, const SYSTEMTIME& value) {
  switch (part) {
    case Part::day:
      return {1, days_of(value)};
    case Part::month:
      return {1, 12};
    case Part::year:
    case Part::short_year:
      return {first_year, last_year};
    case Part::hour12:
      return {1, 12};
    case Part::hour24:
      return {0, 23};
    case Part::minute:
    case Part::second:
      return {0, 59};
    case Part::marker:
      return {0, 1};
    default:
      return {0, 0};
  }
}

int get(Part part, const SYSTEMTIME& value) {
  switch (part) {
    case Part::day:
      return value.wDay;
    case Part::month:
      return value.wMonth;
    case Part::year:
    case Part::short_year:
      return value.wYear;
    case Part::hour12:
      return value.wHour % 12 == 0 ? 12 : value.wHour % 12;
    case Part::hour24:
      return value.wHour;
    case Part::minute:
      return value.wMinute;
    case Part::second:
      return value.wSecond;
    case Part::marker:
      return value.wHour >= 12 ? 1 : 0;
    default:
      return 0;
  }
}

// The number must lie in the part's range; a change of month or year cuts the day.
void set(Part part, SYSTEMTIME& value, int number) {
  auto word = [](int n) { return static_cast<WORD>(n); };
  switch (part) {
    case Part::day:
      value.wDay = word(number);
      break;
    case Part::month:
      value.wMonth = word(number);
      break;
    case Part::year:
    case Part::short_year:
      value.wYear = word(number);
      break;
    case Part::hour12:
      value.wHour = word(number % 12 + (value.wHour >= 12 ? 12 : 0));
      break;
    case Part::hour24:
      value.wHour = word(number);
      break;
    case Part::minute:
      value.wMinute = word(number);
      break;
    case Part::second:
      value.wSecond = word(number);
      break;
    case Part::marker:
      value.wHour = word(value.wHour % 12 + (number ? 12 : 0));
      break;
    default:
      break;
  }
  value.wDay = static_cast<WORD>(std::min<int>(value.wDay, days_of(value)));
  value = with_date(value, date_of(value));
}

void step(Part part, SYSTEMTIME& value, int delta) {
  Range range = range_of(part, value);
  int span = range.high - range.low + 1;
  int number = range.low + ((get(part, value) - range.low + delta) % span + span) % span;
  set(part, value, number);
}

// Typing: how many digits a field takes, and the largest number a typed entry can give.
int digits_of(Part part) { return part == Part::year ? 4 : 2; }

int typed_high(Part part) {
  switch (part) {
    case Part::day:
      return 31;
    case Part::year:
      return 9999;
    case Part::short_year:
      return 99;
    default:
      return range_of(part, SYSTEMTIME{}).high;
  }
}

// Puts a typed number into the field when it means something there; true when it did.
bool take_typed(Part part, SYSTEMTIME& value, int number) {
  switch (part) {
    case Part::day:
      if (number < 1) return false;
      set(part, value, std::min(number, days_of(value)));
      return true;
    case Part::short_year:
      // Two digits stand for a year from 1930 to 2029.
      set(part, value, number < 30 ? 2000 + number : 1900 + number);
      return true;
    default: {
      Range range = range_of(part, value);
      if (number < range.low || number > range.high) return false;
      set(part, value, number);
      return true;
    }
  }
}

// ---- the picker ----

struct Picker {
  SYSTEMTIME value{};
  std::size_t field = 0;  // the element in focus
  std::u16string typed;   // digits typed into it so far
  HWND calendar = nullptr;
  CalendarColours calendar_colours = default_calendar_colours();
};

struct Pickers {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<Picker>> by_window;
};

Pickers& pickers() {
  static auto* instance = new Pickers;
  return *instance;
}

std::shared_ptr<Picker> find_picker(HWND window) {
  Pickers& all = pickers();
  std::lock_guard lock(all.mutex);
  auto found = all.by_window.find(window);
  return found == all.by_window.end() ? nullptr : found->second;
}

// Made on the first message, as windows get none at creation; a window on its way out gets
// a state that is not kept.
std::shared_ptr<Picker> picker_of(HWND window) {
  if (std::shared_ptr<Picker> found = find_picker(window)) return found;
  auto made = std::make_shared<Picker>();
  GetLocalTime(&made->value);
  if (!alive(window)) return made;
  Pickers& all = pickers();
  std::lock_guard lock(all.mutex);
  return all.by_window.emplace(window, std::move(made)).first->second;
}

void forget(HWND window) {
  std::shared_ptr<Picker> gone;  // released outside the lock
  Pickers& all = pickers();
  std::lock_guard lock(all.mutex);
  auto found = all.by_window.find(window);
  if (found == all.by_window.end()) return;
  gone = std::move(found->second);
  all.by_window.erase(found);
}

// The element in focus: the one kept when it is still a field of the picture, else the first
// field.
std::size_t focused_field(const Picker& picker, const std::vector<Element>& elements) {
  if (picker.field < elements.size() && editable(elements[picker.field].part)) return picker.field;
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (editable(elements[i].part)) return i;
  return 0;
}

std::u16string element_text(const Element& element, const SYSTEMTIME& value) {
  if (element.part == Part::literal) return element.text;
  return time_part(element.part) ? time_text(value, 0, element.text.c_str())
                                 : date_text(value, 0, element.text.c_str());
}

// What each element shows: its field formatted, or the digits being typed into it.
std::vector<std::u16string> shown_texts(const Picker& picker, const std::vector<Element>& elements) {
  std::vector<std::u16string> texts;
  std::size_t focus = focused_field(picker, elements);
  for (std::size_t i = 0; i < elements.size(); ++i)
    texts.push_back(i == focus && !picker.typed.empty() ? picker.typed : element_text(elements[i], picker.value));
  return texts;
}

std::u16string shown_text(HWND window, const Picker& picker) {
  std::u16string text;
  for (const std::u16string& part : shown_texts(picker, elements_of(window))) text += part;
  return text;
}

void redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// A field left half typed takes what was typed, when that means something there.
void finish_typing(HWND window, Picker& picker) {
  if (picker.typed.empty()) return;
  std::vector<Element> elements = elements_of(window);
  std::size_t focus = focused_field(picker, elements);
  if (focus < elements.size() && editable(elements[focus].part))
    take_typed(elements[focus].part, picker.value, std::stoi(std::string(picker.typed.begin(), picker.typed.end())));
  picker.typed.clear();
  redraw(window);
}

void move_focus(HWND window, Picker& picker, int direction, bool wrap) {
  finish_typing(window, picker);
  std::vector<Element> elements = elements_of(window);
  std::size_t focus = focused_field(picker, elements);
  const long count = static_cast<long>(elements.size());
  for (long tried = 1; tried < count; ++tried) {
    long next = static_cast<long>(focus) + direction * tried;
    if (!wrap && (next < 0 || next >= count)) break;
    next = (next % count + count) % count;
    if (editable(elements[static_cast<std::size_t>(next)].part)) {
      picker.field = static_cast<std::size_t>(next);
      break;
    }
  }
  redraw(window);
}

void step_field(HWND window, Picker& picker, int delta) {
  finish_typing(window, picker);
  std::vector<Element> elements = elements_of(window);
  std::size_t focus = focused_field(picker, elements);
  if (focus >= elements.size() || !editable(elements[focus].part)) return;
  step(elements[focus].part, picker.value, delta);
  redraw(window);
}

void type_digit(HWND window, Picker& picker, char16_t digit) {
  std::vector<Element> elements = elements_of(window);
  std::size_t focus = focused_field(picker, elements);
  if (focus >= elements.size()) return;
  Part part = elements[focus].part;
  if (!editable(part) || part == Part::marker) return;
  picker.field = focus;
  picker.typed += digit;
  int number = std::stoi(std::string(picker.typed.begin(), picker.typed.end()));
  redraw(window);
  if (static_cast<int>(picker.typed.size()) < digits_of(part) && number * 10 <= typed_high(part)) return;
  finish_typing(window, picker);
  move_focus(window, picker, 1, false);
}

// The first letter of the locale's AM or PM text chooses that half of the day.
void type_letter(HWND window, Picker& picker, char16_t letter) {
  std::vector<Element> elements = elements_of(window);
  std::size_t focus = focused_field(picker, elements);
  if (focus >= elements.size() || elements[focus].part != Part::marker) return;
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  std::u16string am = locale_text(LOCALE_S1159), pm = locale_text(LOCALE_S2359);
  if (!am.empty() && upper(am[0]) == upper(letter))
    set(Part::marker, picker.value, 0);
  else if (!pm.empty() && upper(pm[0]) == upper(letter))
    set(Part::marker, picker.value, 1);
  else
    return;
  redraw(window);
}

// ---- layout and painting ----

enum class Button { none, drop, spin };

Button button_of(HWND window) {
  DWORD style = style_of(window);
  if (style & DTS_UPDOWN) return Button::spin;
  return is_time_picker(style) ? Button::none : Button::drop;
}

struct Layout {
  RECT client{0, 0, 0, 0};
  int border = 0;
  RECT text_area{0, 0, 0, 0};
  RECT button{0, 0, 0, 0};  // empty without one
  std::vector<RECT> spans;  // one per element
};

Layout layout_of(HWND window, HDC dc, const std::vector<std::u16string>& texts) {
  Layout out;
  const int s = scale();
  GetClientRect(window, &out.client);
  out.border = (style_of(window) & WS_BORDER) ? 1 : 0;
  RECT inner{out.client.left + out.border, out.client.top + out.border, out.client.right - out.border,
             out.client.bottom - out.border};
  out.text_area = inner;
  if (button_of(window) != Button::none) {
    int width = std::clamp(static_cast<int>(inner.bottom - inner.top), 12 * s, 18 * s);
    out.button = {std::max(inner.left, inner.right - width), inner.top, inner.right, inner.bottom};
    out.text_area.right = out.button.left;
  }
  int x = inner.left + 2 * s;
  for (const std::u16string& text : texts) {
    int width = text_width(dc, text);
    out.spans.push_back({x, inner.top, x + width, inner.bottom});
    x += width;
  }
  return out;
}

void paint(HWND window, const Picker& picker) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  ControlFont font(dc);
  const int s = scale();
  std::vector<Element> elements = elements_of(window);
  std::vector<std::u16string> texts = shown_texts(picker, elements);
  Layout layout = layout_of(window, dc, texts);
  fill(dc, layout.client, field_back);
  if (layout.border) frame(dc, layout.client, layout.border, border_colour);

  const bool enabled = (style_of(window) & WS_DISABLED) == 0;
  const bool focused = GetFocus() == window;
  const std::size_t focus = focused_field(picker, elements);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    RECT span = layout.spans[i];
    span.right = std::min(span.right, layout.text_area.right);
    COLORREF ink = enabled ? field_text : disabled_text;
    if (focused && i == focus && span.right > span.left) {
      fill(dc, {span.left, span.top + s, span.right, span.bottom - s}, highlight_back);
      ink = highlight_text;
    }
    text(dc, texts[i], span, DT_LEFT, ink);
  }

  const RECT& button = layout.button;
  if (button.right <= button.left) {
    EndPaint(window, &paint);
    return;
  }
  const bool dropped = picker.calendar != nullptr;
  fill(dc, button, dropped ? button_pressed : button_face);
  fill(dc, {button.left, button.top, button.left + s, button.bottom}, border_colour);
  const int middle_x = (button.left + s + button.right) / 2;
  const int size = std::max(5, (button.right - button.left) / 2);
  COLORREF ink = enabled ? button_ink : disabled_text;
  if (button_of(window) == Button::drop) {
    triangle(dc, {middle_x, (button.top + button.bottom) / 2}, size, Pointing::down, ink);
  } else {
    int middle_y = (button.top + button.bottom) / 2;
    fill(dc, {button.left, middle_y, button.right, middle_y + s}, border_colour);
    triangle(dc, {middle_x, (button.top + middle_y) / 2}, size, Pointing::up, ink);
    triangle(dc, {middle_x, (middle_y + button.bottom) / 2}, size, Pointing::down, ink);
  }
  EndPaint(window, &paint);
}

// ---- the drop-down calendar ----

void close_drop_down(HWND window, Picker& picker) {
  HWND calendar = picker.calendar;
  if (!calendar) return;
  picker.calendar = nullptr;
  if (GetCapture() == calendar) ReleaseCapture();
  DestroyWindow(calendar);
  redraw(window);
}

void take_calendar_day(Picker& picker) {
  SYSTEMTIME chosen{};
  if (SendMessageW(picker.calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&chosen)))
    picker.value = with_date(picker.value, date_of(chosen));
}

// Below the picker, or above it when the work area has no room below; when neither has room,
// over the picker as low as the work area lets it lie, so that nothing of it hides under the
// shell's bars (a calendar taller than the work area keeps its top in view). Inside the screen.
RECT drop_down_place(HWND window, const RECT& size) {
  RECT at{0, 0, 0, 0};
  GetWindowRect(window, &at);
  const device::Profile& profile = device::profile();
  RECT work = profile.work_area();
  int width = size.right - size.left, height = size.bottom - size.top;
  int x = std::clamp(static_cast<int>(at.left), 0, std::max(0, profile.screen_width - width));
  int y = at.bottom;
  if (y + height > work.bottom) {
    if (at.top - height >= work.top)
      y = at.top - height;
    else
      y = std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - height);
  }
  return {x, y, x + width, y + height};
}

void drop_down(HWND window, Picker& picker) {
  finish_typing(window, picker);
  if (picker.calendar) return;
  HWND calendar = CreateWindowExW(WS_EX_NOACTIVATE, MONTHCAL_CLASSW, u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, window,
                                  nullptr, nullptr, nullptr);
  if (!calendar) return;
  for (std::size_t index = 0; index < picker.calendar_colours.size(); ++index)
    SendMessageW(calendar, MCM_SETCOLOR, index, static_cast<LPARAM>(picker.calendar_colours[index]));
  SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&picker.value));
  RECT size{0, 0, 0, 0};
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&size));
  RECT place = drop_down_place(window, size);
  SetWindowPos(calendar, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  month_calendar::serve_as_drop_down(calendar, window);
  picker.calendar = calendar;
  ShowWindow(calendar, SW_SHOW);
  SetCapture(calendar);
  redraw(window);
}

bool calendar_key(UINT virtual_key) {
  switch (virtual_key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      return true;
    default:
      return false;
  }
}

bool key(HWND window, Picker& picker, UINT virtual_key, LPARAM lParam) {
  if (picker.calendar) {
    if (virtual_key == VK_RETURN) {
      take_calendar_day(picker);
      close_drop_down(window, picker);
      return true;
    }
    // Back is what a Smartphone's shell hands a picker whose calendar is down.
    if (virtual_key == VK_ESCAPE || virtual_key == VK_BACK) {
      close_drop_down(window, picker);
      return true;
    }
    if (calendar_key(virtual_key)) {
      SendMessageW(picker.calendar, WM_KEYDOWN, virtual_key, lParam);
      return true;
    }
    return false;
  }
  switch (virtual_key) {
    case VK_LEFT:
      move_focus(window, picker, -1, true);
      return true;
    case VK_RIGHT:
      move_focus(window, picker, 1, true);
      return true;
    case VK_UP:
      step_field(window, picker, 1);
      return true;
    case VK_DOWN:
      step_field(window, picker, -1);
      return true;
    case VK_RETURN:
      if (button_of(window) != Button::drop) return false;
      drop_down(window, picker);
      return true;
    default:
      return false;
  }
}

void press(HWND window, Picker& picker, POINT point) {
  if (GetFocus() != window) SetFocus(window);
  MeasuringDc measuring;
  std::vector<Element> elements = elements_of(window);
  Layout layout = layout_of(window, measuring.get(), shown_texts(picker, elements));
  if (inside(layout.button, point)) {
    if (button_of(window) == Button::drop) {
      if (picker.calendar)
        close_drop_down(window, picker);
      else
        drop_down(window, picker);
    } else {
      step_field(window, picker, point.y < (layout.button.top + layout.button.bottom) / 2 ? 1 : -1);
    }
    return;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!editable(elements[i].part) || !inside(layout.spans[i], point)) continue;
    finish_typing(window, picker);
    picker.field = i;
    redraw(window);
    return;
  }
}

LRESULT handle(HWND window, Picker& picker, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      *out = with_date(picker.value, date_of(picker.value));
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (static_cast<LRESULT>(wParam) != GDT_VALID || !in || !valid_system_time(*in)) return FALSE;
      picker.typed.clear();
      picker.value = with_date(*in, date_of(*in));
      if (picker.calendar) SendMessageW(picker.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&picker.value));
      redraw(window);
      return TRUE;
    }
    case DTM_GETMONTHCAL:
      return reinterpret_cast<LRESULT>(picker.calendar);
    case DTM_SETMCCOLOR:
    case DTM_GETMCCOLOR: {
      if (wParam >= picker.calendar_colours.size()) return static_cast<LRESULT>(CLR_INVALID);
      COLORREF previous = picker.calendar_colours[wParam];
      if (message == DTM_SETMCCOLOR) {
        picker.calendar_colours[wParam] = static_cast<COLORREF>(lParam);
        if (picker.calendar) SendMessageW(picker.calendar, MCM_SETCOLOR, wParam, lParam);
      }
      return static_cast<LRESULT>(previous);
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      std::u16string text = shown_text(window, picker);
      std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), count, buffer);
      buffer[count] = u'\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(shown_text(window, picker).size());
    case WM_KEYDOWN:
      if (key(window, picker, static_cast<UINT>(wParam), lParam)) return 0;
      break;
    case WM_CHAR: {
      if (picker.calendar) return 0;
      auto typed = static_cast<char16_t>(wParam);
      if (typed >= u'0' && typed <= u'9')
        type_digit(window, picker, typed);
      else
        type_letter(window, picker, typed);
      return 0;
    }
    case WM_LBUTTONDOWN:
      press(window, picker, point_of(lParam));
      return 0;
    case WM_SETFOCUS:
      redraw(window);
      return 0;
    case WM_KILLFOCUS:
      finish_typing(window, picker);
      close_drop_down(window, picker);
      redraw(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(window, picker);
      return 0;
    case WM_DESTROY:
      close_drop_down(window, picker);
      forget(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LRESULT date_time_picker_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Held for the whole call: what the message sets off may destroy the window.
  std::shared_ptr<Picker> picker = picker_of(window);
  return handle(window, *picker, message, wParam, lParam);
}

namespace date_time_picker {

void drop_down_ended(HWND picker_window, HWND calendar, bool chosen) {
  std::shared_ptr<Picker> picker = find_picker(picker_window);
  if (!picker || !calendar || picker->calendar != calendar) return;
  if (chosen) take_calendar_day(*picker);
  close_drop_down(picker_window, *picker);
}

}  // namespace date_time_picker

}  // namespace platform::controls
