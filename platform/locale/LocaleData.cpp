/*
 * Holds a fixed table of two locales' formats, names and calendar settings, and looks an entry up
 * by name. The lookup ignores ASCII case and falls back to the first entry. device_locale feeds
 * the device profile's locale string into that lookup. Both locales share the English day and
 * month arrays. Every returned reference points into static storage, so it stays valid for the
 * whole program.
 */
#include "platform/locale/LocaleData.h"

#include "platform/device/Device.h"

namespace platform::locale {
namespace {

constexpr std::array<std::u16string_view, 7> kEnglishDays = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                             u"Friday", u"Saturday", u"Sunday"};
constexpr std::array<std::u16string_view, 7> kEnglishShortDays = {u"Mon", u"Tue", u"Wed", u"Thu",
                                                                  u"Fri", u"Sat", u"Sun"};
constexpr std::array<std::u16string_view, 12> kEnglishMonths = {u"January",   u"February", u"March",    u"April",
                                                                u"May",       u"June",     u"July",     u"August",
                                                                u"September", u"October",  u"November", u"December"};
constexpr std::array<std::u16string_view, 12> kEnglishShortMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                                     u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Entry order matters: kLocales[0] is the fallback for any unknown name, so en-GB must stay first.
// Fields follow LocaleData's declaration order; for example, en-US's "6" is its first day of the
// week.
constexpr LocaleData kLocales[] = {
    {"en-GB", u"HH:mm:ss", u"dd/MM/yyyy", u"dd MMMM yyyy", u"MMMM yyyy", u"0", u"AM", u"PM", kEnglishDays,
     kEnglishShortDays, kEnglishMonths, kEnglishShortMonths},
    {"en-US", u"h:mm:ss tt", u"M/d/yyyy", u"dddd, MMMM dd, yyyy", u"MMMM, yyyy", u"6", u"AM", u"PM", kEnglishDays,
     kEnglishShortDays, kEnglishMonths, kEnglishShortMonths},
};

}  // namespace

const LocaleData& locale_data(std::string_view name) {
  // Only ASCII A-Z are lowered; all other bytes, including UTF-8 bytes, must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const LocaleData& data : kLocales) {
    // Sizes are compared first, so the loop never indexes past either name. For example, "EN-us"
    // against "en-US" has size 5 for both, and every lowered pair matches, so en-US is returned.
    bool same = data.name.size() == name.size();
    for (std::size_t i = 0; same && i < name.size(); ++i) same = lower(data.name[i]) == lower(name[i]);
    if (same) return data;
  }
  // An empty or unknown name lands here and gets en-GB.
  return kLocales[0];
}

// Reads the profile on every call, so a changed profile takes effect at the next call.
const LocaleData& device_locale() { return locale_data(device::profile().locale); }

}  // namespace platform::locale
