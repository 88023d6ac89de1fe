// Serves: GetTimeFormatW, GetDateFormatW, GetLocaleInfoW, answering from the profile's locale
// (LocaleData). Locale ids: LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and 0, all the device's locale.
// Pictures: d dd ddd dddd M MM MMM MMMM y yy yyyy h hh H HH m mm s ss t tt and 'quoted' text; a date
// picture letter in a time format (and the reverse) is copied as it stands. Not supported: eras (g),
// calendars other than the Gregorian, DATE_USE_ALT_CALENDAR and the other rarely used flags, and
// locale types beyond those in win32/locale.h.
#include <string>
#include <vector>

#include "platform/locale/LocaleData.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace {

using platform::locale::LocaleData;

enum class Field { kLiteral, kDay, kMonth, kYear, kHour12, kHour24, kMinute, kSecond, kMarker };

struct Element {
  Field field;
  int count;            // repeat count of the picture letter
  std::u16string text;  // for literals
};

using Picture = std::vector<Element>;

Field field_of(char16_t letter, bool date) {
  if (date) {
    switch (letter) {
      case u'd':
        return Field::kDay;
      case u'M':
        return Field::kMonth;
      case u'y':
        return Field::kYear;
      default:
        return Field::kLiteral;
    }
  }
  switch (letter) {
    case u'h':
      return Field::kHour12;
    case u'H':
      return Field::kHour24;
    case u'm':
      return Field::kMinute;
    case u's':
      return Field::kSecond;
    case u't':
      return Field::kMarker;
    default:
      return Field::kLiteral;
  }
}

void add_literal(Picture& picture, std::u16string_view text) {
  if (picture.empty() || picture.back().field != Field::kLiteral) picture.push_back({Field::kLiteral, 0, {}});
  picture.back().text += text;
}

Picture parse_picture(std::u16string_view format, bool date) {
  Picture picture;
  std::size_t i = 0;
  while (i < format.size()) {
    char16_t c = format[i];
    if (c == u'\'') {
      // 'text' is copied as it is; '' gives one quote, inside or outside quoted text.
      ++i;
      if (i < format.size() && format[i] == u'\'') {
        add_literal(picture, u"'");
        ++i;
        continue;
      }
      std::u16string quoted;
      while (i < format.size()) {
        if (format[i] == u'\'') {
          if (i + 1 < format.size() && format[i + 1] == u'\'') {
            quoted += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        quoted += format[i++];
      }
      add_literal(picture, quoted);
      continue;
    }
    Field field = field_of(c, date);
    if (field == Field::kLiteral) {
      add_literal(picture, format.substr(i, 1));
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    picture.push_back({field, static_cast<int>(run), {}});
    i += run;
  }
  return picture;
}

// Drops every element of the field together with the separator that joins it to the field before
// it ("HH:mm:ss" without seconds is "HH:mm"), or to the one after when it comes first.
void remove_field(Picture& picture, Field field) {
  for (std::size_t i = 0; i < picture.size();) {
    if (picture[i].field != field) {
      ++i;
      continue;
    }
    std::size_t first = i;
    std::size_t last = i + 1;
    if (i > 0 && picture[i - 1].field == Field::kLiteral) {
      if (i > 1)
        first = i - 1;
      else if (last < picture.size() && picture[last].field == Field::kLiteral)
        ++last;
    } else if (i == 0 && last < picture.size() && picture[last].field == Field::kLiteral) {
      ++last;
    }
    picture.erase(picture.begin() + static_cast<std::ptrdiff_t>(first),
                  picture.begin() + static_cast<std::ptrdiff_t>(last));
    i = first;
  }
}

void append_number(std::u16string& out, unsigned value, int min_digits) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  while (static_cast<int>(digits.size()) < min_digits) digits.insert(digits.begin(), u'0');
  out += digits;
}

std::u16string render(const Picture& picture, const SYSTEMTIME& time, const LocaleData& locale) {
  std::u16string out;
  for (const Element& element : picture) {
    int n = element.count;
    switch (element.field) {
      case Field::kLiteral:
        out += element.text;
        break;
      case Field::kDay:
        if (n <= 2)
          append_number(out, time.wDay, n);
        else {
          // SYSTEMTIME counts from Sunday, the locale's names from Monday.
          std::size_t index = (time.wDayOfWeek + 6u) % 7u;
          out += n == 3 ? locale.abbreviated_day_names[index] : locale.day_names[index];
        }
        break;
      case Field::kMonth:
        if (n <= 2)
          append_number(out, time.wMonth, n);
        else
          out += n == 3 ? locale.abbreviated_month_names[time.wMonth - 1] : locale.month_names[time.wMonth - 1];
        break;
      case Field::kYear:
        if (n <= 2)
          append_number(out, time.wYear % 100u, n);
        else
          append_number(out, time.wYear, 4);
        break;
      case Field::kHour12:
        append_number(out, time.wHour % 12u == 0 ? 12u : time.wHour % 12u, n > 1 ? 2 : 1);
        break;
      case Field::kHour24:
        append_number(out, time.wHour, n > 1 ? 2 : 1);
        break;
      case Field::kMinute:
        append_number(out, time.wMinute, n > 1 ? 2 : 1);
        break;
      case Field::kSecond:
        append_number(out, time.wSecond, n > 1 ? 2 : 1);
        break;
      case Field::kMarker: {
        std::u16string_view marker = time.wHour < 12 ? locale.am : locale.pm;
        out += n == 1 ? marker.substr(0, 1) : marker;
        break;
      }
    }
  }
  return out;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The Win32 contract of every text-returning call: the length with its terminator; size 0 asks
// for that length; a buffer too small fails and is left as it was.
int deliver(std::u16string_view text, LPWSTR buffer, int size) {
  if (size < 0 || (size > 0 && !buffer)) return fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  text.copy(buffer, text.size());
  buffer[text.size()] = u'\0';
  return needed;
}

bool known_locale(LCID locale) {
  return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0;
}

std::u16string_view format_or(LPCWSTR format, std::u16string_view fallback) {
  return format ? std::u16string_view(format) : fallback;
}

}  // namespace

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size) {
  if (!known_locale(locale)) return fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME now{};
  if (!time) {
    GetLocalTime(&now);
    time = &now;
  }
  if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59 || time->wMilliseconds > 999)
    return fail(ERROR_INVALID_PARAMETER);
  const LocaleData& data = platform::locale::device_locale();
  Picture picture = parse_picture(format_or(format, data.time_format), false);
  if (flags & TIME_FORCE24HOURFORMAT) {
    for (Element& element : picture)
      if (element.field == Field::kHour12) element.field = Field::kHour24;
  }
  if (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) remove_field(picture, Field::kMarker);
  if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) remove_field(picture, Field::kSecond);
  if (flags & TIME_NOMINUTESORSECONDS) remove_field(picture, Field::kMinute);
  return deliver(render(picture, *time, data), buffer, size);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size) {
  if (!known_locale(locale)) return fail(ERROR_INVALID_PARAMETER);
  DWORD kinds = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
  if ((kinds & (kinds - 1)) != 0 || (format && kinds != 0)) return fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME day{};
  if (date) {
    day.wYear = date->wYear;
    day.wMonth = date->wMonth;
    day.wDay = date->wDay;
  } else {
    GetLocalTime(&day);
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  }
  // The round trip validates the date and yields its weekday; the caller's wDayOfWeek is not trusted.
  FILETIME ticks{};
  if (!SystemTimeToFileTime(&day, &ticks) || !FileTimeToSystemTime(&ticks, &day)) return fail(ERROR_INVALID_PARAMETER);
  const LocaleData& data = platform::locale::device_locale();
  std::u16string_view fallback = kinds == DATE_LONGDATE    ? data.long_date
                                 : kinds == DATE_YEARMONTH ? data.year_month
                                                           : data.short_date;
  Picture picture = parse_picture(format_or(format, fallback), true);
  return deliver(render(picture, day, data), buffer, size);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  if (!known_locale(locale)) return fail(ERROR_INVALID_PARAMETER);
  const LocaleData& info = platform::locale::device_locale();
  std::u16string_view text;
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7)
    text = info.day_names[type - LOCALE_SDAYNAME1];
  else if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
    text = info.abbreviated_day_names[type - LOCALE_SABBREVDAYNAME1];
  else if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
    text = info.month_names[type - LOCALE_SMONTHNAME1];
  else if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
    text = info.abbreviated_month_names[type - LOCALE_SABBREVMONTHNAME1];
  else if (type == LOCALE_SSHORTDATE)
    text = info.short_date;
  else if (type == LOCALE_SLONGDATE)
    text = info.long_date;
  else if (type == LOCALE_S1159)
    text = info.am;
  else if (type == LOCALE_S2359)
    text = info.pm;
  else if (type == LOCALE_STIMEFORMAT)
    text = info.time_format;
  else if (type == LOCALE_SYEARMONTH)
    text = info.year_month;
  else if (type == LOCALE_IFIRSTDAYOFWEEK)
    text = info.first_day_of_week;
  else
    return fail(ERROR_INVALID_PARAMETER);
  return deliver(text, data, size);
}
