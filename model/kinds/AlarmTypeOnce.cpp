/*
 * Matches a single calendar date held as year, month and day; load succeeds only for a date the
 * calendar has, and next_date gives that date at midnight rather than at from's time.
 */
#include "model/kinds/AlarmTypeOnce.h"

#include <optional>
#include <string>

#include "base/Text.h"
#include "model/Attributes.h"

AlarmTypeOnce::AlarmTypeOnce(int year, int month, int day) : year_(year), month_(month), day_(day) {}

bool AlarmTypeOnce::is_valid() const {
  os::DateTime date;
  return date.set_date(year_, month_, day_);
}

void AlarmTypeOnce::save(const os::XmlNode& node) const {
  write_text_attribute(node, u"type", u"once");
  write_text_attribute(node, u"additional",
                       decimal_text(year_) + u" " + decimal_text(month_) + u" " + decimal_text(day_));
}

bool AlarmTypeOnce::load(const os::XmlNode& node) {
  std::u16string text;
  if (read_text_attribute(node, u"additional", text)) {
    std::u16string_view rest = text;
    // Each number is parsed where the previous one ended; at the first failure the remaining
    // fields keep what they held, so on a fresh object "2007 x 9" gives 2007-1-1.
    for (int* field : {&year_, &month_, &day_}) {
      int value = 0;
      const std::optional<std::size_t> end = liba::parse_int(rest, value);
      if (!end) break;
      *field = value;
      rest.remove_prefix(*end);
    }
  }
  // Validity alone decides the result, so a missing attribute still succeeds with the date already
  // held.
  return is_valid();
}

bool AlarmTypeOnce::occurs_on(int year, int month, int day) const {
  return year == year_ && month == month_ && day == day_;
}

os::DateTime& AlarmTypeOnce::next_date(os::DateTime& out, const os::DateTime& from, bool after) const {
  // The empty value is midnight of its own date, so a date the calendar lacks leaves it
  // empty.
  os::DateTime date;
  // With after set, a date that is not later than from is emptied as well.
  if (!date.set_date(year_, month_, day_) || (after && !date.later(from))) date = os::DateTime();
  out = date;
  return out;
}

bool AlarmTypeOnce::equals(const AlarmType& other) const {
  if (other.kind() != kind()) return false;
  const auto& once = static_cast<const AlarmTypeOnce&>(other);
  return once.year_ == year_ && once.month_ == month_ && once.day_ == day_;
}

std::unique_ptr<AlarmType> AlarmTypeOnce::clone() const { return std::make_unique<AlarmTypeOnce>(*this); }
