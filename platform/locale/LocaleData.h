// The locales a device profile can name ("locale" key): formats, names and calendar settings
// that the locale calls answer from. Texts are UTF-16, ready to hand out.
#pragma once

#include <array>
#include <string_view>

namespace platform::locale {

struct LocaleData {
  std::string_view name;
  std::u16string_view time_format;
  std::u16string_view short_date;
  std::u16string_view long_date;
  std::u16string_view year_month;
  std::u16string_view first_day_of_week;  // "0" = Monday .. "6" = Sunday
  std::u16string_view am;
  std::u16string_view pm;
  std::array<std::u16string_view, 7> day_names;  // Monday first
  std::array<std::u16string_view, 7> abbreviated_day_names;
  std::array<std::u16string_view, 12> month_names;  // January first
  std::array<std::u16string_view, 12> abbreviated_month_names;
};

// The locale of that name (ASCII case ignored); an unknown name gives the default, en-GB.
const LocaleData& locale_data(std::string_view name);
// The locale of the current device's profile.
const LocaleData& device_locale();

}  // namespace platform::locale
