/*
 * Maps the skin's "type" strings to label kinds and formats a moment as text for each kind. The
 * constructor reads "type", and load reads it again after the base load. set_time then formats
 * each moment it is given.
 */
#include "clock/face/DateTimeLabel.h"

#include <array>

namespace {

struct KindName {
  std::u16string_view type;
  int kind;
};

// TIME has no entry, so date_time_kind returns it both for an unknown string and for an empty one.
constexpr std::array<KindName, 5> kKinds{{
    {u"date_mini", DateTimeLabel::DATE_MINI},
    {u"date_full", DateTimeLabel::DATE_FULL},
    {u"date_short", DateTimeLabel::DATE_SHORT},
    {u"date_noyear", DateTimeLabel::DATE_NOYEAR},
    {u"time_full", DateTimeLabel::TIME_FULL},
}};

}  // namespace

int date_time_kind(std::u16string_view type) {
  for (const KindName& entry : kKinds)
    if (entry.type == type) return entry.kind;
  // This is the value used when no entry matches exactly.
  return DateTimeLabel::TIME;
}

std::u16string date_time_text(int kind, const os::DateTime& moment) {
  switch (kind) {
    case DateTimeLabel::DATE_MINI:
      return moment.date_text(false, false, true);
    case DateTimeLabel::DATE_FULL:
      return moment.date_text(true, true, true);
    case DateTimeLabel::DATE_SHORT:
      return moment.date_text(false, true, true);
    case DateTimeLabel::DATE_NOYEAR:
      return moment.date_text(true, true, false);
    case DateTimeLabel::TIME_FULL:
      return moment.time_text(true);
    // Any kind outside 0–4 is formatted like TIME.
    default:
      return moment.time_text(false);
  }
}

DateTimeLabel::DateTimeLabel(skinner::Container& container, std::u16string_view name, skinner::Mode kind,
                             skinner::ControlButton* background)
    : ButtonWithBackground(container, name, kind, background) {
  set_focusable(false);
  read_kind();
}

void DateTimeLabel::set_time(const os::DateTime& now) { set_text(date_time_text(kind_, now)); }

void DateTimeLabel::load() {
  ButtonWithBackground::load();
  // Reading the kind after the base load uses the properties the base has just reloaded.
  read_kind();
}

void DateTimeLabel::read_kind() { kind_ = date_time_kind(read_string(u"type", u"")); }
